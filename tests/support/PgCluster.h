#pragma once
// The throwaway PostgreSQL cluster of the tests. Under ctest the cluster fixture has started
// it and LUMBREL_PG_ENV names the file that describes it; a test executable started by hand
// starts one of its own through the same script and stops it when it ends. Each test works
// in a database of its own, dropped afterwards.
#include "platform/db/Connection.h"

#include <QString>
#include <memory>

namespace testsupport {

class PgCluster {
public:
    // The running cluster, or null with the reason in skipReason (the server programs are
    // not installed) or in failure (they are, but the cluster did not start).
    static PgCluster *instance();
    static QString skipReason();
    static QString failure();

    QString socketFolder() const { return m_socket; }
    QString port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The database holding the server catalogue; empty when the cluster has none.
    QString catalogueTemplate() const { return m_template; }

    // "Provider=PostgreSQL;Data Source=<socket folder>:<port>;Initial Catalog=<db>;..." as
    // the operating-system user (peer authentication).
    QString socketConnectionString(const QString &database) const;
    // Through 127.0.0.1 with the superuser's login and password.
    QString tcpConnectionString(const QString &database, const QString &user,
                                const QString &password) const;

    // Runs statements as the superuser in the given database (postgres by default).
    void admin(const QString &sql, const QString &database = QStringLiteral("postgres")) const;

private:
    QString m_socket, m_port, m_user, m_password, m_template;
};

// Whether the suites run on the server (LUMBREL_TEST_ENGINE=PostgreSQL, set by the _pg entries
// of ctest) instead of the embedded file.
bool testEngineIsServer();
// The exit code of a test executable that had nothing to run on (ctest counts it skipped).
constexpr int SkipExitCode = 77;

// A fresh database for one test, dropped when it goes: empty, or a copy of the cluster's
// server catalogue.
class PgDatabase {
public:
    explicit PgDatabase(PgCluster *cluster, bool catalogue = false);
    ~PgDatabase();
    PgDatabase(const PgDatabase &) = delete;
    PgDatabase &operator=(const PgDatabase &) = delete;

    QString name() const { return m_name; }
    QString connectionString() const { return m_cluster->socketConnectionString(m_name); }
    std::unique_ptr<db::Connection> connect() const;

private:
    PgCluster *m_cluster;
    QString m_name;
};

// Runs an SQL script as the server reads it (no Jet translation), statement by statement.
void runServerScript(db::Connection &connection, const QString &sql);
// The server schema's files db/server/<name>.
QString serverSchemaFile(const QString &name);

} // namespace testsupport

// Skips the test when the server programs are absent; fails it when they are there but the
// cluster is not.
#define LUMBREL_REQUIRE_PG(cluster)                                                                \
    testsupport::PgCluster *cluster = testsupport::PgCluster::instance();                          \
    do {                                                                                           \
        if (!cluster) {                                                                            \
            if (!testsupport::PgCluster::skipReason().isEmpty())                                   \
                QSKIP(qPrintable(testsupport::PgCluster::skipReason()));                           \
            QFAIL(qPrintable(testsupport::PgCluster::failure()));                                  \
        }                                                                                          \
    } while (false)

// Skips the rest of the test on the server run of a suite: for what only the embedded file
// has (its pages, its journal, its own functions, the file itself). For a whole class, put
// it in init(): a skip in initTestCase leaves the next classes of the executable running
// nothing.
#define LUMBREL_EMBEDDED_ONLY(reason)                                                              \
    do {                                                                                           \
        if (testsupport::testEngineIsServer())                                                     \
            QSKIP(reason);                                                                         \
    } while (false)
