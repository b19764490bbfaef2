#pragma once
// A small database made for one test, and a connection to it: an SQLite file, or on the
// server run of the suite an empty database of the test cluster with the server's types and
// keys.
#include "PgCluster.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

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
        if (testsupport::testEngineIsServer()) {
            makeOnServer(schema, catalogue);
            return;
        }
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
    // On the server the operating-system user's, whatever user is asked for.
    QString connectionString(const QString &user = QStringLiteral("Admin"),
                             const QString &password = QString()) const
    {
        if (m_server)
            return m_server->connectionString();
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

    // On the server a scratch table's columns answer in lower case. A catalogue keeps their
    // spelling in _column_names; this keeps them there as the schema spells them.
    void keepSpellings(const char *schema) const
    {
        if (!testsupport::testEngineIsServer())
            return;
        const QString text = QString::fromUtf8(schema);
        auto connection = connect();
        connection->execute(QStringLiteral("create table _column_names (table_name varchar(255), "
                                           "name varchar(255))"));
        db::Query columns(connection.get());
        columns.setSql(
            QStringLiteral("select table_name, column_name from information_schema.columns "
                           "where table_schema = 'public'"));
        columns.open();
        db::Query insert(connection.get());
        insert.setSql(
            QStringLiteral("insert into _column_names (table_name, name) values (:t, :n)"));
        for (columns.first(); !columns.eof(); columns.next()) {
            const QString name = columns.field(1).asString();
            const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                              QStringLiteral("\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = word.match(text);
            if (!match.hasMatch())
                continue;
            insert.setParam(QStringLiteral("t"), columns.field(0).asString());
            insert.setParam(QStringLiteral("n"), match.captured());
            insert.execSql();
        }
    }

private:
    void makeOnServer(const char *schema, bool catalogue)
    {
        testsupport::PgCluster *cluster = testsupport::PgCluster::instance();
        if (!cluster)
            throw std::runtime_error(testsupport::PgCluster::failure().toStdString());
        m_server = std::make_unique<testsupport::PgDatabase>(cluster);
        auto connection = m_server->connect();
        for (const char *part : {"types.sql", "keys.sql"})
            testsupport::runServerScript(*connection,
                                         testsupport::serverSchemaFile(QString::fromLatin1(part)));
        // The Jet DDL as the program sends it, translated by the driver.
        if (*schema)
            connection->execute(QString::fromUtf8(schema));
        if (catalogue)
            connection->execute(QString::fromUtf8(catalogueTables));
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<testsupport::PgDatabase> m_server;
};

} // namespace dbtest
