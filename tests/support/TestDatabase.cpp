/*
 * Builds one test's database. On the server run it is a new database in the shared test cluster;
 * otherwise it is a copy of the catalogue template inside the object's temporary folder.
 * connectionString points at whichever one the constructor made. scalar runs a statement that
 * takes no parameters and reads back a single value.
 */
#include "TestDatabase.h"
#include "PgCluster.h"
#include "platform/db/Query.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {

TestDatabase::TestDatabase()
{
    // Without a cluster there is nothing to create. Throwing reports the cluster's own failure
    // text and stops the test.
    if (testEngineIsServer()) {
        PgCluster *cluster = PgCluster::instance();
        if (!cluster)
            throw std::runtime_error(PgCluster::failure().toStdString());
        m_server = std::make_unique<PgDatabase>(cluster, true);
        return;
    }
    // The copy lives in m_dir, a temporary folder, so it goes away together with this object.
    m_path = m_dir.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(QStringLiteral(LUMBREL_TEST_DB), m_path))
        throw std::runtime_error("cannot copy the test catalogue template");
    // The copy can keep the template's permissions, so the owner is given read and write access
    // here before any test writes to it.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::connectionString() const
{
    if (m_server)
        return m_server->connectionString();
    // Without a server database, the copy's file path becomes the SQLite data source.
    return QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(m_path);
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(LUMBREL_SOURCE_DIR "/") + relative;
}

QVariant scalar(db::Connection &connection, const QString &sql)
{
    db::Query query(&connection);
    query.setParamCheck(false);
    query.setSql(sql);
    query.open();
    // A statement that returns no rows gives an invalid QVariant rather than failing.
    return query.isEmpty() ? QVariant() : query.field(0).value();
}

} // namespace testsupport
