/*
 * Handles the trash: rows of the listed tables that carry a deletion mark, which can be restored
 * or removed for good. OpenTrash unions one select per TrashTables entry into a single list, and
 * TrashRowOf turns a list row back into a table and id. RestoreRows and PurgeRows both run in
 * db::runAtomically and accept only table names found in TrashTables. PurgePlan checks the
 * references table for rows that still point at a row to be removed, and PurgeRows runs that check
 * again inside its own transaction before deleting pictures and rows.
 */
#include "Trash.h"

#include "Lending.h"
#include "platform/db/Atomic.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QHash>
#include <memory>

namespace home {

namespace {

// Who points at a row of a table: the referencing table, its column, and an extra condition
// over the referencing row (the item kind of a lending row).
struct Reference {
    // The table whose rows are pointed at; a row of it cannot be purged while a referrer row
    // points at it.
    const char *table;
    const char *referrer;
    const char *column;
    // An SQL fragment pasted into the where clause; "1 = 1" adds nothing.
    const char *condition;
    const char *what; // told to the user
};

// Lending rows point at items by Object_ID, with the item kind in Cat, so each item table checks
// only the rows of its own kind. People, categories, types and statuses are checked through their
// id columns.
const Reference references[] = {
    {"hl_Books", "hl_Out", "Object_ID", "Cat = 2533", "строки журнала выдачи"},
    {"hl_Video", "hl_Out", "Object_ID", "Cat = 2534", "строки журнала выдачи"},
    {"hl_Audio", "hl_Out", "Object_ID", "Cat = 2535", "строки журнала выдачи"},
    {"hl_Other", "hl_Out", "Object_ID", "Cat = 2536", "строки журнала выдачи"},
    {"hl_People", "hl_Out", "People_ID", "1 = 1", "строки журнала выдачи"},
    {"hl_Category", "hl_Books", "ID_Category", "1 = 1", "книги"},
    {"hl_TypeAudio", "hl_Audio", "ID_TypeAudio", "1 = 1", "записи аудио"},
    {"hl_TypeVideo", "hl_Video", "ID_TypeVideo", "1 = 1", "записи видео"},
    {"hl_TypeOther", "hl_Other", "ID_TypeOther", "1 = 1", "другие вещи"},
    {"hl_Status", "hl_People", "Status", "1 = 1", "люди"},
    {"hl_CategoryAudio", "hl_Audio", "category_id", "1 = 1", "записи аудио"},
    {"hl_CategoryVideo", "hl_Video", "Category_id", "1 = 1", "записи видео"},
};

// The comparison ignores case. The pointer returned points into the static list, so it stays valid
// for the program's life.
const TrashTable *findTable(const QString &name)
{
    for (const TrashTable &table : TrashTables())
        if (table.table.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

// Only the listed tables are ever named in a statement.
const TrashTable &checkedTable(const QString &name)
{
    // The throw aborts the surrounding work. Callers paste the returned entry's own table name
    // into SQL, never the name they were given.
    const TrashTable *table = findTable(name);
    if (!table)
        throw db::DbError(QStringLiteral("Таблица не относится к корзине: ") + name);
    return *table;
}

// The table's LocalName from _objects. _Images has its own fallback caption, and any other table
// without a caption shows its bare name.
QString tableCaption(db::Connection &connection, const QString &table)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select LocalName from _objects where Name = :name"));
    query.setParam(QStringLiteral("name"), table);
    query.open();
    if (!query.isEmpty() && !query.field(0).asString().isEmpty())
        return query.field(0).asString();
    if (table == QLatin1String("_Images"))
        return QStringLiteral("Изображения");
    return table;
}

// Probes for a Parent_ID column with a statement that matches no rows; any DbError counts as the
// column being absent.
bool hasParentColumn(db::Connection &connection, const QString &table)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select Parent_ID from %1 where 1 = 0").arg(table));
    try {
        query.open();
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

// 0 when the table has no _objects row.
qint32 tableObjectId(db::Connection &connection, const QString &table)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select id from _objects where Name = :name"));
    query.setParam(QStringLiteral("name"), table);
    query.open();
    return query.isEmpty() ? 0 : qint32(query.field(0).asInteger());
}

// The pictures attached to one row of a table, for `verb` ("select count(*)", "delete").
std::unique_ptr<db::Query> picturesOf(db::Connection &connection, const QString &verb,
                                      const TrashTable &table, qint64 id)
{
    // Pictures are matched by the table's object id and the row id; the caller owns the query and
    // runs it with open or execSql as the verb needs.
    auto query = std::make_unique<db::Query>(&connection);
    query->setSql(verb + QStringLiteral(" from _Images where table_id = :table and line_id = :id"));
    query->setParam(QStringLiteral("table"), tableObjectId(connection, table.table));
    query->setParam(QStringLiteral("id"), id);
    return query;
}

template <class Work> int inTransaction(db::Connection &connection, Work work)
{
    return db::runAtomically(connection, work);
}

} // namespace

// The caption expressions refer to the alias t that OpenTrash and PurgePlan give the table. The
// list's order fixes each table's index in OpenTrash's key.
const QList<TrashTable> &TrashTables()
{
    static const QList<TrashTable> tables = {
        {QStringLiteral("hl_Books"), QStringLiteral("Name")},
        {QStringLiteral("hl_Audio"), QStringLiteral("Solution")},
        {QStringLiteral("hl_Video"), QStringLiteral("Solution")},
        {QStringLiteral("hl_Other"), QStringLiteral("Name")},
        {QStringLiteral("hl_People"), QStringLiteral("FIO")},
        {QStringLiteral("hl_Out"),
         QStringLiteral("(select FIO from hl_People where id = t.People_ID) || ': ' || "
                        "coalesce(case t.Cat "
                        "when 2533 then (select Name from hl_Books where id = t.Object_ID) "
                        "when 2534 then (select Solution from hl_Video where id = t.Object_ID) "
                        "when 2535 then (select Solution from hl_Audio where id = t.Object_ID) "
                        "when 2536 then (select Name from hl_Other where id = t.Object_ID) "
                        "end, '')")},
        {QStringLiteral("hl_Category"), QStringLiteral("Name")},
        {QStringLiteral("hl_TypeAudio"), QStringLiteral("Name")},
        {QStringLiteral("hl_TypeVideo"), QStringLiteral("Name")},
        {QStringLiteral("hl_TypeOther"), QStringLiteral("Name")},
        {QStringLiteral("hl_Status"), QStringLiteral("Name")},
        {QStringLiteral("hl_CategoryAudio"), QStringLiteral("Name")},
        {QStringLiteral("hl_CategoryVideo"), QStringLiteral("Name")},
        {QStringLiteral("_Images"), QStringLiteral("coalesce(Description, '') || ' (' || "
                                                   "coalesce(Extension, '') || ')'")},
    };
    return tables;
}

void OpenTrash(db::Query &query)
{
    // The captions are read once per table so the statement stays one union.
    db::Connection &connection = *query.connection();
    QStringList parts;
    int index = 0;
    for (const TrashTable &table : TrashTables()) {
        // Quotes are doubled because the caption is placed inside a '...' literal in the
        // statement.
        const QString caption =
            tableCaption(connection, table.table).replace(QLatin1Char('\''), QStringLiteral("''"));
        // The key is the table's list index times 100000000 plus the row id, so hl_Audio, index 1,
        // row 17 gives 100000017. It stays unique while ids are below 100000000.
        parts << QStringLiteral("select %1 * 100000000 + t.id as id, '%2' as TableName, "
                                "t.id as RowId, '%3' as Journal, %4 as Caption, t.DateEdit, "
                                "(select Login from _users where id = t.Editor) as DeletedBy "
                                "from %2 as t where t.Del <> 0")
                     .arg(index++)
                     .arg(table.table, caption, table.caption);
    }
    query.close();
    // Sorting by the key groups the rows by table in list order, then by id.
    query.setSql(parts.join(QStringLiteral("\r\nunion all\r\n")) +
                 QStringLiteral("\r\norder by 1"));
    query.open();
    const struct {
        const char *name;
        const char *label;
    } labels[] = {{"Journal", "Таблица"},
                  {"Caption", "Запись"},
                  {"DateEdit", "Удалено"},
                  {"DeletedBy", "Кем удалено"}};
    for (const char *hidden : {"id", "TableName", "RowId"})
        if (db::Field *field = query.findField(QLatin1String(hidden)))
            field->setVisible(false);
    for (const auto &label : labels)
        if (db::Field *field = query.findField(QLatin1String(label.name)))
            field->setDisplayLabel(QString::fromUtf8(label.label));
}

// The const_cast is there because fieldByName is not const. Values are read at the given row
// position with valueAt, not from the current record.
TrashRow TrashRowOf(const db::Query &trash, int row)
{
    auto &query = const_cast<db::Query &>(trash);
    const int table = query.fieldByName(QStringLiteral("TableName")).index();
    const int id = query.fieldByName(QStringLiteral("RowId")).index();
    return {trash.valueAt(row, table).toString(), trash.valueAt(row, id).toLongLong()};
}

int RestoreRows(db::Connection &connection, const QList<TrashRow> &rows, bool withSubtrees)
{
    return inTransaction(connection, [&] {
        int restored = 0;
        for (const TrashRow &row : rows) {
            const TrashTable &table = checkedTable(row.table);
            db::Query query(&connection);
            // The recursive part follows only children that are themselves deleted, so a live
            // child ends its branch; union rather than union all drops repeats and keeps a cycle
            // from looping.
            if (withSubtrees && hasParentColumn(connection, table.table)) {
                query.setSql(
                    QStringLiteral("with recursive sub(id) as (select :id union "
                                   "select t.id from %1 as t join sub on t.Parent_ID = sub.id "
                                   "where t.Del <> 0) "
                                   "update %1 set Del = 0 where Del <> 0 and id in "
                                   "(select id from sub)")
                        .arg(table.table));
            } else {
                // The Del <> 0 guard makes a row that is already live, or listed twice, add 0 to
                // the count.
                query.setSql(QStringLiteral("update %1 set Del = 0 where id = :id and Del <> 0")
                                 .arg(table.table));
            }
            query.setParam(QStringLiteral("id"), row.id);
            restored += query.execSql();
        }
        return restored;
    });
}

QList<PurgeCount> PurgePlan(db::Connection &connection, const QList<TrashRow> &rows)
{
    QHash<QString, int> counts;
    QStringList order;
    int pictures = 0;
    for (const TrashRow &row : rows) {
        const TrashTable &table = checkedTable(row.table);
        // Every reference that points at this row's table is checked; the first one still in use
        // throws, so nothing after it is counted.
        for (const Reference &reference : references) {
            if (table.table != QLatin1String(reference.table))
                continue;
            // Rows that go in the same batch do not hold a row back.
            QStringList going{QStringLiteral("0")};
            for (const TrashRow &other : rows)
                if (other.table.compare(QLatin1String(reference.referrer), Qt::CaseInsensitive) ==
                    0)
                    going << QString::number(other.id);
            db::Query query(&connection);
            // No Del filter here, so a deleted referrer row that is not in the batch still blocks
            // the purge.
            query.setSql(
                QStringLiteral("select count(*) from %1 where %2 = :id and %3 "
                               "and id not in (%4)")
                    .arg(QLatin1String(reference.referrer), QLatin1String(reference.column),
                         QLatin1String(reference.condition), going.join(QLatin1Char(','))));
            query.setParam(QStringLiteral("id"), row.id);
            query.open();
            if (query.field(0).asInteger() > 0) {
                db::Query caption(&connection);
                caption.setSql(QStringLiteral("select %1 from %2 as t where id = :id")
                                   .arg(table.caption, table.table));
                caption.setParam(QStringLiteral("id"), row.id);
                caption.open();
                // The row's own caption names it when it can be read; otherwise its id does.
                throw db::DbError(
                    QStringLiteral("Запись «%1» (%2) нельзя удалить навсегда: на неё ссылаются %3.")
                        .arg(caption.isEmpty() ? QString::number(row.id)
                                               : caption.field(0).asString(),
                             tableCaption(connection, table.table),
                             QString::fromUtf8(reference.what)));
            }
        }
        // Captions are counted in the order they are first met, which fixes the order of the
        // plan's lines.
        const QString caption = tableCaption(connection, table.table);
        if (!counts.contains(caption))
            order << caption;
        ++counts[caption];
        // Pictures are counted for rows of the other tables; rows of _Images are counted under
        // their own caption.
        if (table.table != QLatin1String("_Images")) {
            auto query = picturesOf(connection, QStringLiteral("select count(*)"), table, row.id);
            query->open();
            pictures += int(query->field(0).asInteger());
        }
    }
    QList<PurgeCount> plan;
    for (const QString &caption : std::as_const(order))
        plan.append({caption, counts.value(caption)});
    // The pictures line comes last and only when some pictures were found.
    if (pictures > 0)
        plan.append({QStringLiteral("Изображения к ним"), pictures});
    return plan;
}

// The total includes the pictures line, so {Книги: 2, Изображения к ним: 3} asks about 5 records.
QString PurgeQuestion(const QList<PurgeCount> &plan)
{
    QStringList lines;
    int total = 0;
    for (const PurgeCount &count : plan) {
        lines << QStringLiteral("%1: %2").arg(count.caption).arg(count.rows);
        total += count.rows;
    }
    return QStringLiteral("Удалить навсегда %1 записей? Их нельзя будет восстановить.\n\n%2")
        .arg(total)
        .arg(lines.join(QLatin1Char('\n')));
}

int PurgeRows(db::Connection &connection, const QList<TrashRow> &rows)
{
    return inTransaction(connection, [&] {
        // Checked inside the transaction, so nothing comes to point at a row meanwhile.
        PurgePlan(connection, rows);
        int removed = 0;
        for (const TrashRow &row : rows) {
            const TrashTable &table = checkedTable(row.table);
            if (table.table != QLatin1String("_Images")) {
                // The row's pictures are deleted before the row itself; they do not add to the
                // count returned.
                picturesOf(connection, QStringLiteral("delete"), table, row.id)->execSql();
            }
            db::Query query(&connection);
            query.setSql(
                QStringLiteral("delete from %1 where id = :id and Del <> 0").arg(table.table));
            query.setParam(QStringLiteral("id"), row.id);
            removed += query.execSql();
        }
        return removed;
    });
}

} // namespace home
