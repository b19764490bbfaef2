#pragma once
// A small SQLite file made for one test, and a connection to it.
#include "platform/db/Connection.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace dbtest {

class ScratchDb {
public:
    // The tables that make a file a catalogue the driver opens, added unless the schema has
    // them; a user table without a Login column lets every login in.
    static constexpr const char *catalogueTables =
        "create table if not exists _objects (id INTEGER PRIMARY KEY);"
        "create table if not exists _users (id INTEGER PRIMARY KEY);";

    // Made in WAL mode unless asked for the engine's default journal; a catalogue unless
    // asked for a foreign file.
    explicit ScratchDb(const char *schema = "", bool wal = true, bool catalogue = true)
    {
        m_path = m_dir.filePath(QStringLiteral("t.db"));
        sqlite3 *db = nullptr;
        sqlite3_open(m_path.toUtf8().constData(), &db);
        char *error = nullptr;
        sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        if (wal)
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
            qWarning("schema: %s", error);
            sqlite3_free(error);
        }
        if (catalogue)
            sqlite3_exec(db, catalogueTables, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QString connectionString(const QString &user = QStringLiteral("Admin"),
                             const QString &password = QString()) const
    {
        return QStringLiteral("Provider=SQLite;User ID=%1;Password=%2;Data Source=%3;")
            .arg(user, password, m_path);
    }
    std::unique_ptr<db::Connection> connect() const
    {
        auto connection = std::make_unique<db::Connection>();
        connection->setConnectionString(connectionString());
        connection->open();
        return connection;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace dbtest
