#include "History.h"

#include "platform/db/Connection.h"
#include "platform/db/ExistingTable.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace {

QString quoteIdentifier(const QString &name)
{
    // Doubles each embedded double quote and wraps the name in double quotes, so a"b becomes
    // "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

void CopyToHistory(db::Connection &connection, qint32 objectId, qint64 rowId)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select Name from _objects where id = :id"));
    query.setParam(QStringLiteral("id"), objectId);
    query.open();
    // No catalogue object has that id, so there is nothing to copy.
    if (query.isEmpty())
        return;
    const QString name = query.field(0).asString().trimmed();
    query.close();
    if (name.isEmpty())
        return;
    const QString table = db::existingTable(connection, name);
    const QString history = db::existingTable(connection, name + QStringLiteral("_history"));
    // The resolved names, not the catalogue's own text, are the ones quoted into the insert.
    if (table.isEmpty() || history.isEmpty())
        return;

    query.setSql(connection.isServer()
                     ? QStringLiteral("select column_name from information_schema.columns where "
                                      "table_schema = current_schema() and table_name = :table "
                                      "order by ordinal_position")
                     : QStringLiteral("select name from pragma_table_info(:table) order by cid"));
    query.setParam(QStringLiteral("table"), table);
    query.open();
    QStringList columns;
    // Columns arrive in their table order, and each name is quoted as it is read.
    for (query.first(); !query.eof(); query.next())
        columns.append(quoteIdentifier(query.field(0).asString()));
    query.close();
    // The same list names both the target and the source columns. Any extra twin columns are left
    // out of the insert.
    const QString list = columns.join(QStringLiteral(", "));

    db::Query insert(&connection);
    insert.setSql(QStringLiteral("insert into ") + quoteIdentifier(history) + QStringLiteral(" (") +
                  list + QStringLiteral(") select ") + list + QStringLiteral(" from ") +
                  quoteIdentifier(table) + QStringLiteral(" where id = :id"));
    insert.setParam(QStringLiteral("id"), rowId);
    insert.execSql();
}
