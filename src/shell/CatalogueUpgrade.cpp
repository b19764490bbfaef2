#include "CatalogueUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace {

QStringList columnsOf(db::Connection &connection, const QString &table)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select name from pragma_table_info(:t)"));
    query.setParam(QStringLiteral("t"), table);
    query.open();
    QStringList names;
    for (query.first(); !query.eof(); query.next())
        names << query.fieldByName(QStringLiteral("name")).asString();
    return names;
}

struct AddedColumn {
    const char *table;
    const char *column;
    const char *definition;
};

// Columns added since the first catalogues were written, oldest first.
constexpr AddedColumn AddedColumns[] = {
    {"_Right_Objects", "RFI", "RFI INTEGER NULL"},
};

} // namespace

int CatalogueUpgrade::Apply(db::Connection &connection)
{
    if (connection.provider().compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) != 0)
        return 0;
    int changes = 0;
    db::Transaction transaction(connection);
    for (const AddedColumn &added : AddedColumns) {
        const QString table = QString::fromLatin1(added.table);
        const QStringList columns = columnsOf(connection, table);
        // A table this file never had is none of our business (a bare file, a test fixture).
        if (columns.isEmpty() ||
            columns.contains(QString::fromLatin1(added.column), Qt::CaseInsensitive))
            continue;
        connection.execute(QStringLiteral("alter table [%1] add column %2")
                               .arg(table, QString::fromLatin1(added.definition)));
        ++changes;
    }
    transaction.commit();
    return changes;
}
