#pragma once
// A fresh copy of the catalogue template in a temporary folder, for one test.
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace db {
class Connection;
}

namespace testsupport {

class PgDatabase;

// On the server run of the suites (testEngineIsServer) the copy is a database of the test
// cluster made from its server catalogue; path() is then empty.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    bool onServer() const { return m_server != nullptr; }
    // Connection string of this copy's provider.
    QString connectionString() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<PgDatabase> m_server;
};

// The first column of the first row of a statement (no parameters), or an invalid value.
QVariant scalar(db::Connection &connection, const QString &sql);

// Absolute path of a file in the source tree (db/ scripts, fixtures).
QString sourcePath(const QString &relative);

} // namespace testsupport
