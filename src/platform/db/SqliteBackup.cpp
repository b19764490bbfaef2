/*
 * Copies an SQLite catalogue with the engine's online backup into a .part file beside the target,
 * checks it, and renames it over the target. It also puts a checked copy back in place of an open
 * catalogue. copyPages copies pages both from an open connection and from a file opened read-only.
 * CheckCatalogueCopy is the check run both before that rename and before a restore. PlanAutoBackup
 * only decides which dated copy to write and which old ones to delete, leaving the copying and
 * removing to its caller.
 */
#include "SqliteBackup.h"

#include "Connection.h"
#include "DbError.h"
#include "Driver.h"
#include "SqliteDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace db {

namespace {

QString engineMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A connection that closes itself.
struct Handle {
    sqlite3 *db = nullptr;
    // sqlite3_close_v2 accepts a null handle, so a Handle that never opened is harmless. A failed
    // open may still return a connection, which gives the error message and is closed here.
    ~Handle() { sqlite3_close_v2(db); }
};

void openHandle(Handle &handle, const QString &path, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle.db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(
            (handle.db ? engineMessage(handle.db) : QString::fromUtf8(sqlite3_errstr(rc))) +
            QStringLiteral(": ") + path);
    // Waits up to 10 seconds on a locked database before an operation fails as busy.
    sqlite3_busy_timeout(handle.db, 10000);
}

void removeWithSideFiles(const QString &path)
{
    // The empty suffix removes the file itself; the others are the engine's side files.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void renameOver(const QString &from, const QString &to)
{
    // rename(2) replaces the target in one step: there is never a moment without it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("Не удалось переименовать %1 в %2: %3")
                          .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

bool copyPages(sqlite3 *source, const QString &target, const BackupProgress &progress)
{
    const QString part = target + QStringLiteral(".part");
    // Any .part left by an earlier failed run is removed, so the backup writes into a fresh file.
    removeWithSideFiles(part);
    bool done = false;
    try {
        {
            Handle dest;
            openHandle(dest, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source, "main");
            if (!backup)
                throw DbError(engineMessage(dest.db) + QStringLiteral(": ") + part);
            int rc = SQLITE_OK;
            bool cancelled = false;
            while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                // Copies up to 4096 pages per step. On BUSY or LOCKED it sleeps 20 ms and tries
                // again, reporting progress after every step.
                rc = sqlite3_backup_step(backup, 4096);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(20);
                const int total = sqlite3_backup_pagecount(backup);
                if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
                    cancelled = true;
                    break;
                }
            }
            sqlite3_backup_finish(backup);
            if (cancelled) {
                removeWithSideFiles(part);
                return false;
            }
            if (rc != SQLITE_DONE)
                throw DbError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + part);
            // The copy stands alone: no write-ahead log beside it.
            char *error = nullptr;
            if (sqlite3_exec(dest.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error) !=
                SQLITE_OK) {
                const QString message = QString::fromUtf8(error ? error : "");
                sqlite3_free(error);
                throw DbError(message + QStringLiteral(": ") + part);
            }
        }
        // Renaming only after this check keeps a damaged copy from replacing the target.
        CheckCatalogueCopy(part);
        // A copy holds what the catalogue holds (logins' password hashes too): its owner's only.
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        renameOver(part, target);
        done = true;
    } catch (...) {
        removeWithSideFiles(part);
        throw;
    }
    return done;
}

} // namespace

QString DatabaseFile(const Connection &connection)
{
    if (connection.provider().compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) != 0)
        return {};
    return ConnectionParams::parse(connection.connectionString())
        .value(QStringLiteral("Data Source"));
}

bool BackupDatabase(Connection &connection, const QString &target, const BackupProgress &progress)
{
    // Only the SQLite driver exposes the engine handle that the online backup reads from.
    auto *driver = dynamic_cast<SqliteDriver *>(connection.driver());
    if (!driver || !driver->handle())
        throw DbError(QStringLiteral("Резервная копия делается только для открытого файла SQLite"));
    return copyPages(driver->handle(), target, progress);
}

bool BackupFile(const QString &source, const QString &target, const BackupProgress &progress)
{
    Handle handle;
    openHandle(handle, source, SQLITE_OPEN_READONLY);
    return copyPages(handle.db, target, progress);
}

void CheckCatalogueCopy(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Файл не найден или не читается: ") + path);
    // An SQLite file starts with the 16-byte header "SQLite format 3" and its terminating zero.
    // Checking it first gives a plainer error than the engine would.
    if (file.read(16) != QByteArray("SQLite format 3", 16))
        throw DbError(QStringLiteral("file is not a database: ") + path);
    file.close();
    Handle handle;
    openHandle(handle, path, SQLITE_OPEN_READONLY);
    sqlite3_stmt *stmt = nullptr;
    QStringList problems;
    // integrity_check(20) reports at most 20 problems; an intact file gives the single row ok.
    if (sqlite3_prepare_v2(handle.db, "PRAGMA integrity_check(20)", -1, &stmt, nullptr) !=
        SQLITE_OK)
        throw DbError(engineMessage(handle.db) + QStringLiteral(": ") + path);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(engineMessage(handle.db) + QStringLiteral(": ") + path);
    if (problems != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("Копия повреждена (%1): %2")
                          .arg(problems.join(QStringLiteral("; ")), path));
    int tables = 0;
    // A failed query leaves tables at 0, which is reported as not a catalogue.
    if (sqlite3_prepare_v2(handle.db,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                           "AND lower(name) IN ('_objects', '_users')",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        tables = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (tables != 2)
        throw DbError(QStringLiteral("file is not a catalogue: ") + path);
}

QString RestoreDatabase(Connection &connection, const QString &copy)
{
    const QString path = DatabaseFile(connection);
    if (path.isEmpty())
        throw DbError(QStringLiteral("Восстановление возможно только для файла SQLite"));
    // Canonical paths make a symlink or a relative form of the open file compare equal to it.
    if (QFileInfo(copy).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        throw DbError(QStringLiteral("Это и есть открытый каталог: ") + copy);
    CheckCatalogueCopy(copy);

    // The copy is first written beside the catalogue, so that a full disk stops us before
    // the catalogue is touched.
    const QString part = path + QStringLiteral(".restore");
    removeWithSideFiles(part);
    if (!QFile::copy(copy, part)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("Не удалось скопировать %1 в %2").arg(copy, part));
    }
    // The suffix is the current time to the second, so each restore keeps its own file aside.
    const QString aside = path + QStringLiteral(".before-restore-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    connection.close(); // writes the log back into the file
    try {
        // When the current file cannot be moved aside it is still in place, so only the copy is
        // dropped and the connection is reopened.
        renameOver(path, aside);
    } catch (...) {
        QFile::remove(part);
        connection.open();
        throw;
    }
    try {
        renameOver(part, path);
        connection.open();
    } catch (...) {
        // The new file and any side files it gained are removed, and the kept file is renamed
        // back. If that rename throws, its error replaces the first one.
        removeWithSideFiles(path);
        QFile::remove(part);
        renameOver(aside, path);
        connection.open();
        throw;
    }
    return aside;
}

AutoBackupPlan PlanAutoBackup(const QString &folder, const QString &base, const QDate &today,
                              int keep)
{
    // The greedy first group takes everything before the last dash and date, so a name like
    // base-extra-date.db, which the glob also lists, fails the comparison with base.
    static const QRegularExpression dated(QStringLiteral("^(.*)-(\\d{4}-\\d{2}-\\d{2})\\.db$"));
    QStringList copies; // file names of this catalogue's copies, oldest first
    // Name order is date order because the dates are written yyyy-MM-dd.
    const QStringList names =
        QDir(folder).entryList({base + QStringLiteral("-*.db")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = dated.match(name);
        if (match.hasMatch() && match.captured(1) == base &&
            QDate::fromString(match.captured(2), Qt::ISODate).isValid())
            copies << name;
    }
    const QString todays =
        base + QLatin1Char('-') + today.toString(Qt::ISODate) + QStringLiteral(".db");
    AutoBackupPlan plan;
    if (!copies.contains(todays)) {
        plan.target = QDir(folder).filePath(todays);
        copies << todays;
        copies.sort();
    }
    // Example: with keep 3, four older copies and none for today, today's name is added, making
    // five, and the two oldest become obsolete. Today's copy is never listed, and keep below 1
    // counts as 1.
    keep = qMax(1, keep);
    for (int i = 0; i + keep < copies.size(); ++i)
        if (copies[i] != todays)
            plan.obsolete << QDir(folder).filePath(copies[i]);
    return plan;
}

} // namespace db
