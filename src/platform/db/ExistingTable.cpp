/*
 * Looks a table up in the catalogue by name without regard to letter case and answers the name as
 * stored, reading information_schema for the current schema's base tables on a server and
 * sqlite_master on the file engine.
 */
#include "ExistingTable.h"

#include "Connection.h"
#include "Query.h"

namespace db {

QString existingTable(Connection &connection, const QString &name)
{
    Query query(&connection);
    query.setSql(connection.isServer()
                     ? QStringLiteral("select table_name from information_schema.tables where "
                                      "table_schema = current_schema() and table_type = "
                                      "'BASE TABLE' and lower(table_name) = lower(:name)")
                     : QStringLiteral("select name from sqlite_master where type = 'table' and "
                                      "name = :name collate nocase"));
    query.setParam(QStringLiteral("name"), name);
    query.open();
    return query.isEmpty() ? QString() : query.field(0).asString();
}

} // namespace db
