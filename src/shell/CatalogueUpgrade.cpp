#include "CatalogueUpgrade.h"
#include "home/Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"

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

struct IndexColumns {
    const char *name;
    const char *table;
    const char *columns;
};

// Indexes whose columns changed since the first catalogues, as the schema declares them now.
// The holder column of the item journals reads every item's latest lending in period and its
// borrower; with these columns it needs the index entries only.
constexpr IndexColumns WidenedIndexes[] = {
    {"ix_hl_Out_Cat", "hl_Out", "Cat, Object_ID, DateFact, Del, DateOut"},
    {"ix_hl_Out_Object_ID", "hl_Out", "Object_ID, Cat, People_ID"},
};

QString indexColumns(db::Connection &connection, const QString &name)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select name from pragma_index_info(:n) order by seqno"));
    query.setParam(QStringLiteral("n"), name);
    query.open();
    QStringList names;
    for (query.first(); !query.eof(); query.next())
        names << query.fieldByName(QStringLiteral("name")).asString();
    return names.join(QStringLiteral(", "));
}

int widenIndexes(db::Connection &connection)
{
    int changes = 0;
    for (const IndexColumns &index : WidenedIndexes) {
        const QString name = QString::fromLatin1(index.name);
        const QString table = QString::fromLatin1(index.table);
        const QString columns = QString::fromLatin1(index.columns);
        if (columnsOf(connection, table).isEmpty() ||
            indexColumns(connection, name).compare(columns, Qt::CaseInsensitive) == 0)
            continue;
        connection.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        connection.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, columns));
        ++changes;
    }
    return changes;
}

bool hasIndex(db::Connection &connection, const QString &name)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select 1 from sqlite_master where type = 'index' and name = :n"));
    query.setParam(QStringLiteral("n"), name);
    query.open();
    return !query.isEmpty();
}

// Catalogues written before the index may already hold an item out twice; the index cannot
// be built over them. Such a catalogue still opens: the user is told which items they are,
// and the index is built at the first login after the surplus rows are closed.
int addOpenLendingIndex(db::Connection &connection, QString &warning)
{
    if (columnsOf(connection, QStringLiteral("hl_Out")).isEmpty() ||
        hasIndex(connection, home::OpenLendingIndexName()))
        return 0;
    const QList<home::DoubleLending> doubles = home::DoubleLendings(connection);
    if (!doubles.isEmpty()) {
        warning = home::DoubleLendingsMessage(doubles);
        return 0;
    }
    connection.execute(home::OpenLendingIndexSql());
    return 1;
}

} // namespace

int CatalogueUpgrade::Apply(db::Connection &connection)
{
    if (connection.provider().compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) != 0)
        return 0;
    int changes = 0;
    QString warning;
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
    changes += widenIndexes(connection);
    changes += addOpenLendingIndex(connection, warning);
    transaction.commit();
    // Told after the commit, so that nobody waits for the catalogue while the box is open.
    if (!warning.isEmpty())
        ShowWarning(warning);
    return changes;
}
