#pragma once
// File permissions as an ordinary user meets them. The superuser writes any file whatever its
// permissions, so under root the work runs in a forked child that hands the given paths to an
// unprivileged id and gives up its privileges; what it returns comes back through a pipe.
// Under any other user the work runs in this process.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

inline QByteArray runUnprivileged(const QStringList &paths, const std::function<QByteArray()> &work)
{
    if (::geteuid() != 0)
        return work();
    constexpr uid_t nobody = 65534;
    for (const QString &path : paths)
        if (::chown(QFile::encodeName(path).constData(), nobody, nobody) != 0)
            return "chown failed: " + path.toUtf8();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        QByteArray out = "could not give up the privileges";
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0)
            out = ::geteuid() == 0 ? QByteArray("still root") : work();
        const ssize_t written = ::write(pipeEnds[1], out.constData(), size_t(out.size()));
        ::_exit(written == out.size() ? 0 : 1); // nothing of the parent's is torn down twice
    }
    ::close(pipeEnds[1]);
    QByteArray result;
    char buffer[512];
    for (ssize_t n; child > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    for (const QString &path : paths)
        [[maybe_unused]] const int owned = ::chown(QFile::encodeName(path).constData(), 0, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the unprivileged run did not finish: " + result;
    return result;
}

} // namespace testsupport
