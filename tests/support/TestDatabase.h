#pragma once
// A fresh copy of the catalogue template in a temporary folder, for one test.
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace db {
class Connection;
}

namespace testsupport {

class TestDatabase {
public:
    TestDatabase();
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // Connection string of the embedded provider for this copy.
    QString connectionString() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The first column of the first row of a statement (no parameters), or an invalid value.
QVariant scalar(db::Connection &connection, const QString &sql);

// Absolute path of a file in the source tree (db/ scripts, fixtures).
QString sourcePath(const QString &relative);

} // namespace testsupport
