// Start of the program over a catalogue of N books (20 categories, 1,000 people, 0.3 N open
// lendings): from process start to the first painted books grid (offscreen), and until the
// start's work is done, with the peak memory of the process; against the sqlite3 shell
// printing the books journal's statement to /dev/null in the same run. The catalogue is
// built once into bench-cache/ beside the build's other folders and reused.
// Usage: bench_start [N] [runs]
#include "BenchSupport.h"
#include "platform/settings/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Builds once, or reuses, a cached catalogue of n books, and prepares a temporary home whose
// settings keep no automatic copies. It then starts the program repeatedly with a probe variable
// and the offscreen platform. start() spawns the program, reads every line it prints, and takes
// peak memory and processor time from wait4. It also turns the printed monotonic stamps into
// milliseconds since the spawn. An untimed first start supplies the books statement for the
// sqlite3 shell; each later run times the shell and one start, and the medians and ratios are
// printed.
extern char **environ;

namespace {

QTextStream out(stdout);

// The stamps the program prints are subtracted from a reading of this clock, so both must come
// from CLOCK_MONOTONIC.
long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Returns false after printing and freeing SQLite's error message, which stops the && chain in
// fill.
bool exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    out << "catalogue build failed: " << error << Qt::endl;
    sqlite3_free(error);
    return false;
}

// Names mix upper and lower case and a few alphabets so that ranking folds case for real.
bool fill(const QString &path, int n)
{
    // The chain stops at the first failing statement; the file is closed either way.
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QString seq =
        QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq "
                       "WHERE x < %1) ");
    // Synchronous writes are off to speed the build, which only becomes the cache after a rename.
    // ID_Category stays in 1..20. There are n * 3 / 10 lendings, 300,000 for a million books. Each
    // goes to person x % 1000 + 1, was lent 1 to 30 days before now and is due 14 days after
    // lending. No DateFact is set, so every lending is open.
    const bool ok =
        exec(db, QStringLiteral("PRAGMA synchronous = OFF; BEGIN;")) &&
        exec(db, seq.arg(20) + QStringLiteral("INSERT INTO hl_Category (id, Name) SELECT x, "
                                              "CASE x % 3 WHEN 0 THEN 'Раздел ' WHEN 1 THEN "
                                              "'раздел ' ELSE 'Section ' END || x FROM seq")) &&
        exec(db, seq.arg(1000) + QStringLiteral("INSERT INTO hl_People (id, FIO, Adress) SELECT "
                                                "x, 'Читатель ' || x, 'Улица ' || (x % 70) "
                                                "FROM seq")) &&
        exec(db, seq.arg(n) +
                     QStringLiteral(
                         "INSERT INTO hl_Books (id, ID_Category, Name, Autor, Publishers) "
                         "SELECT x, (x * 7) % 20 + 1, CASE x % 5 WHEN 0 THEN 'Книга ' WHEN 1 "
                         "THEN 'книга ' WHEN 2 THEN 'Том ' WHEN 3 THEN 'Book ' ELSE 'ТОМ ' END "
                         "|| ((x * 7919) % 900001), 'Автор ' || (x * 31 % 5000), "
                         "'Издательство ' || (x % 300) FROM seq")) &&
        exec(db, seq.arg(n * 3 / 10) +
                     QStringLiteral("INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, "
                                    "DatePlan) SELECT 2533, (x * 3) % %1 + 1, x % 1000 + 1, "
                                    "julianday('now', 'localtime') - 2415018.5 - 1 - x % 30, "
                                    "julianday('now', 'localtime') - 2415018.5 + 14 - x % 30 "
                                    "FROM seq")
                         .arg(n)) &&
        exec(db, QStringLiteral("COMMIT; ANALYZE;"));
    sqlite3_close(db);
    return ok;
}

// Each number stays -1 when the spawn fails or the program does not print the matching line; sql
// then stays empty.
struct Run {
    double paintedMs = -1, settledMs = -1, peakMb = -1, paintedPeakMb = -1;
    double cpuMs = -1; // user + system time of the whole run, less disturbed by other load
    QString sql;
};

// One start of the program, its standard output read line by line.
Run start(const QString &program, const QString &database, const QString &home)
{
    Run run;
    // The child's standard output goes to the pipe's write end and the read end is closed in the
    // child, so the parent sees end of file once both sides have closed the write end.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Qt's offscreen notices would bury the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray exe = QFile::encodeName(program);
    const QByteArray connection =
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
            .arg(database)
            .toUtf8();
    std::vector<QByteArray> env;
    // HOME, XDG_CONFIG_HOME and QT_QPA_PLATFORM are dropped from the inherited environment and set
    // anew, so the program reads the bench's settings and draws offscreen; every other variable
    // passes through.
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_CONFIG_HOME=") &&
            !entry.startsWith("QT_QPA_PLATFORM="))
            env.push_back(entry);
    }
    env.push_back("HOME=" + QFile::encodeName(home));
    env.push_back("XDG_CONFIG_HOME=" + QFile::encodeName(home + QStringLiteral("/.config")));
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LUMBREL_START_PROBE=1");
    std::vector<char *> envp;
    // envp points into env's buffers, so env must outlive the spawn.
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The connection string is the program's only argument.
    char *argv[] = {const_cast<char *>(exe.constData()), const_cast<char *>(connection.data()),
                    nullptr};
    pid_t pid = 0;
    // The start stamp is taken just before the spawn, so process creation falls inside every
    // measured span.
    const long long begin = monotonicNs();
    const int spawned = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without closing the parent's write end, read would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        out << "cannot start " << program << Qt::endl;
        return run;
    }
    QByteArray text;
    char buffer[65536];
    for (;;) {
        // Interrupted reads are retried; end of file or any other error ends the reading.
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and returns its resource usage; ru_maxrss is taken as kilobytes.
    wait4(pid, &status, 0, &usage);
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // Lines read "painted <ns> <kb>", "settled <ns>" and "sql <percent-encoded text>". A painted
    // stamp 850,000,000 ns after begin becomes 850 ms, and 512000 kb becomes 500 MB.
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("painted ")) {
            const QList<QByteArray> parts = line.split(' ');
            run.paintedMs = double(parts.value(1).toLongLong() - begin) / 1e6;
            run.paintedPeakMb = double(parts.value(2).toLong()) / 1024.0;
        } else if (line.startsWith("settled "))
            run.settledMs = double(line.mid(8).toLongLong() - begin) / 1e6;
        else if (line.startsWith("sql "))
            run.sql = QUrl::fromPercentEncoding(line.mid(4));
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = args.size() > 1 ? args.at(1).toInt() : 1000000;
    // runs is at least 1 and defaults to 2; n defaults to a million.
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 2;
    const QString bin = app.applicationDirPath() + QStringLiteral("/..");
    const QString program = bin + QStringLiteral("/lumbrel");
    if (!QFileInfo(program).isExecutable()) {
        out << "no program at " << program << " (build it first)" << Qt::endl;
        return 1;
    }
    QDir().mkpath(bin + QStringLiteral("/bench-cache"));
    // The cache is named by n, e.g. start-1000000.db, so each size is built only once.
    const QString database =
        QDir::cleanPath(bin + QStringLiteral("/bench-cache/start-%1.db").arg(n));
    if (!QFile::exists(database)) {
        QElapsedTimer timer;
        timer.start();
        // Building into .part and renaming only after fill succeeds keeps a half-built file from
        // being reused as the cache.
        const QString part = database + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(bin + QStringLiteral("/tests/Data.template.db"), part)) {
            out << "no catalogue template (build the tests first)" << Qt::endl;
            return 1;
        }
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        if (!fill(part, n) || !QFile::rename(part, database))
            return 1;
        out << "catalogue with " << n << " books built in " << timer.elapsed() << " ms" << Qt::endl;
    }

    QTemporaryDir home;
    // The day's automatic copy of the catalogue would start within the measured span: the
    // program's settings in the bench's home keep no automatic copies ("Keep" = 0).
    {
        // XDG_CONFIG_HOME points at the temporary home only while the setting is written, then it
        // is restored or unset, so the bench's own environment is left as it was.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
        RegistryStore store;
        if (store.openKey(QStringLiteral("\\Software\\Veltar\\Backup"), true))
            store.writeInteger(QStringLiteral("Keep"), 0);
        store.closeKey();
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }
    // The first start warms the file cache and tells the statement; it is not counted.
    const Run warm = start(program, database, home.path());
    // A start without a painted stamp or a statement leaves nothing to compare.
    if (warm.paintedMs < 0 || warm.sql.isEmpty()) {
        out << "the program did not paint the books grid" << Qt::endl;
        return 1;
    }
    QString shellSql = warm.sql;
    shellSql.replace(QStringLiteral("Now()"),
                     QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
    std::vector<double> painted, settled, peak, paintedPeak, shell, cpu, shellCpu;
    // Each run times the shell first and then one start, so drifting machine load falls on both.
    for (int i = 0; i < runs; ++i) {
        double shellCpuMs = -1;
        shell.push_back(bench::shellMs(database, shellSql, out, &shellCpuMs));
        shellCpu.push_back(shellCpuMs);
        const Run run = start(program, database, home.path());
        painted.push_back(run.paintedMs);
        settled.push_back(run.settledMs);
        peak.push_back(run.peakMb);
        paintedPeak.push_back(run.paintedPeakMb);
        cpu.push_back(run.cpuMs);
    }
    const double sh = bench::median(shell);
    const double p = bench::median(painted);
    const double s = bench::median(settled);
    out << "books: " << n << ", runs: " << runs << " (medians)" << Qt::endl;
    out << "sqlite3 shell, the books journal's statement to /dev/null: " << sh << " ms" << Qt::endl;
    // The ratios are over the shell's median: 1200 ms against 400 ms prints 3.
    out << "start to first painted books grid: " << p << " ms; ratio " << p / sh << Qt::endl;
    out << "start to the start's work done:    " << s << " ms; ratio " << s / sh << Qt::endl;
    out << "processor time (user + system): shell " << bench::median(shellCpu)
        << " ms, whole start " << bench::median(cpu) << " ms; ratio "
        << bench::median(cpu) / bench::median(shellCpu) << Qt::endl;
    out << "peak memory: " << bench::median(peak) << " MB (" << bench::median(paintedPeak)
        << " MB when the grid was first painted)" << Qt::endl;
    return 0;
}
