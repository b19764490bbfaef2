#pragma once
#include <QList>
#include <QString>

namespace db {
class Connection;
class Query;
} // namespace db

// "Корзина": the rows of the catalogue's tables that carry the deletion mark (Del true), to
// be restored or removed for good.
namespace home {

struct TrashTable {
    QString table;   // "hl_Books"
    QString caption; // expression giving a deleted row's text, over the table's columns
};
const QList<TrashTable> &TrashTables();

// Opens `query` on every deleted row: fields "id" (a key unique over the list), "TableName",
// "RowId", "Journal" (the table's caption), "Caption", "DateEdit" (when it was deleted) and
// "DeletedBy" (the login of who did it).
void OpenTrash(db::Query &query);

struct TrashRow {
    QString table;
    qint64 id = 0;
    bool operator==(const TrashRow &other) const = default;
};
// The row behind a key of the list.
TrashRow TrashRowOf(const db::Query &trash, int row);

// Takes the deletion mark off the rows (and off their deleted descendants in a table with a
// Parent_ID column when withSubtrees), in one transaction. Returns the rows restored.
// A database refusal (an item lent twice by restoring a lending row) rolls everything back
// and propagates.
int RestoreRows(db::Connection &connection, const QList<TrashRow> &rows, bool withSubtrees);

// What removing the rows for good would take: per table caption, how many rows, including
// the pictures attached to them. Throws DbError naming the first row something still points
// at (a lending row at an item or person, an item at its category...).
struct PurgeCount {
    QString caption;
    int rows = 0;
};
QList<PurgeCount> PurgePlan(db::Connection &connection, const QList<TrashRow> &rows);
QString PurgeQuestion(const QList<PurgeCount> &plan);
// Removes the rows and their pictures for good, in one transaction.
int PurgeRows(db::Connection &connection, const QList<TrashRow> &rows);

} // namespace home
