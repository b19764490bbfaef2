#pragma once
// A small database made for one test from a schema in the catalogue's dialect: an SQLite
// file, or on the suites' server run a database of the test cluster with the server's
// column types, the schema reaching it through the program's translation.
#include "../platform/DbFixture.h"
#include "PgCluster.h"

#include <memory>
#include <optional>

namespace filtertest {

class ScratchDatabase {
public:
    explicit ScratchDatabase(const QByteArray &schema)
    {
        if (!testsupport::testEngineIsServer()) {
            m_file.emplace(schema.constData());
            return;
        }
        testsupport::PgCluster *cluster = testsupport::PgCluster::instance();
        if (!cluster)
            throw std::runtime_error(testsupport::PgCluster::failure().toStdString());
        m_server = std::make_unique<testsupport::PgDatabase>(cluster);
        auto connection = m_server->connect();
        testsupport::runServerScript(*connection,
                                     testsupport::serverSchemaFile(QStringLiteral("types.sql")));
        connection->execute(QString::fromUtf8(schema));
    }

    std::unique_ptr<db::Connection> connect() const
    {
        return m_server ? m_server->connect() : m_file->connect();
    }

private:
    std::optional<dbtest::ScratchDb> m_file;
    std::unique_ptr<testsupport::PgDatabase> m_server;
};

} // namespace filtertest
