#pragma once
// Small pieces every benchmark uses: a lap timer, a median, and the sqlite3 shell as the
// reference that ratios are taken against.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace bench {

// Seconds since the timer last started; restarts it for the next lap.
inline double seconds(QElapsedTimer &timer)
{
    const double s = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return s;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds the sqlite3 shell takes to run sql on the file, output thrown away; -1 when
// the shell fails (its error goes to log). cpuMs, when given, receives the shell's user +
// system time.
inline double shellMs(const QString &path, const QString &sql, QTextStream &log,
                      double *cpuMs = nullptr)
{
    const auto childCpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double cpuBefore = childCpuMs();
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/null"));
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("sqlite3"), {path, sql});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        log << "sqlite3 shell failed: " << process.readAllStandardError() << Qt::endl;
        return -1;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (cpuMs)
        *cpuMs = childCpuMs() - cpuBefore;
    return elapsed;
}

} // namespace bench
