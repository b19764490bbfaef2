#pragma once
// What goes wrong with a catalogue in use: a damaged page in a table's b-tree, and a second
// connection holding the write lock.
#include "TestDatabase.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

// Overwrites the root page of the table's (or index's) b-tree in the catalogue file with
// garbage. The connection first moves everything into the file and afterwards drops its
// cached pages, so its next read of the table meets the damage.
inline void damageTable(db::Connection &connection, const QString &path, const QString &table)
{
    connection.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 pageSize = scalar(connection, QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 root = scalar(connection, QStringLiteral("select rootpage from sqlite_master "
                                                          "where type in ('table', 'index') "
                                                          "and name = '%1'")
                                               .arg(table))
                            .toLongLong();
    QFile file(path);
    if (root < 2 || !file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize) ||
        file.write(QByteArray(pageSize, '\xA5')) != pageSize)
        throw std::runtime_error("cannot damage the table's page");
    file.close();
    connection.execute(QStringLiteral("PRAGMA shrink_memory"));
}

// A second connection to the file in an open write transaction for its lifetime.
class WriteLock {
public:
    explicit WriteLock(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(m_db, "BEGIN IMMEDIATE; UPDATE _users SET Login = Login;", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    ~WriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace testsupport
