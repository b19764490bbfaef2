#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;

// Copies of an SQLite catalogue made while it is in use (the engine's online backup), and
// putting one back. A copy is written under a temporary name beside its target and renamed
// only once it is complete and checked, so no half-written file ever carries the target's
// name and an existing good file is never replaced by a broken one.

// Pages done and pages in all; returning false cancels (nothing is left behind then).
using BackupProgress = std::function<bool(int done, int total)>;

// The copy of the connection's database; false when cancelled. Throws DbError with the
// reason (not an SQLite connection, target folder not writable, disk full...).
bool BackupDatabase(Connection &connection, const QString &target,
                    const BackupProgress &progress = {});
// The same from a catalogue file, through a read-only connection of its own (for a copy
// made on another thread while the program works on the file).
bool BackupFile(const QString &source, const QString &target, const BackupProgress &progress = {});

// Throws DbError with the reason unless `path` is an intact catalogue: an SQLite file that
// passes the engine's integrity check and holds the catalogue's own tables.
void CheckCatalogueCopy(const QString &path);

// The catalogue file of an SQLite connection ("Data Source"); empty for another engine.
QString DatabaseFile(const Connection &connection);

// Puts `copy` in place of the connection's file and reopens the connection. The copy is
// checked first; the current file is kept beside it under a new name, which is returned.
// When the copy cannot be put in place the current file stays (or is put back) and the
// connection is reopened on it; the reason is thrown.
QString RestoreDatabase(Connection &connection, const QString &copy);

// The automatic copies of one catalogue in `folder`, named <base>-yyyy-MM-dd.db.
struct AutoBackupPlan {
    QString target;       // today's copy to write; empty when it exists already
    QStringList obsolete; // older copies beyond the `keep` newest (counting today's)
};
AutoBackupPlan PlanAutoBackup(const QString &folder, const QString &base, const QDate &today,
                              int keep);

} // namespace db
