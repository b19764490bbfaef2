#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
class Query;
} // namespace db

// One full-text index over the item journals and the people, kept current by triggers:
// titles, authors, publishers, contents, notes, names and addresses, folded for case in
// every alphabet. A row's key in the index is its table's catalogue id times 2^32 plus its
// own id, so a hit names both the journal and the row.
//
// On a server catalogue the search reads the tables themselves through the server's own
// full-text functions, with the same words, prefixes and letter case as the file's index;
// the server schema (db/server/search.sql) gives each table an index over the same
// expression, and the server keeps it current. Nothing is built there: HasSearchIndex is
// true, BuildSearchIndex and the trigger suspension change nothing.
namespace home {

struct SearchSource {
    qint32 kind;         // catalogue id of the table
    QString table;       // "hl_Books"
    QStringList columns; // the texts indexed, joined by blanks
};
const QList<SearchSource> &SearchSources();

// The server's form of a source's words: a tsvector expression over the row alias `row`
// (bare column names when empty). db/server/search.sql indexes exactly this expression.
QString ServerSearchText(const SearchSource &source, const QString &row = {});
QString ServerSearchWords(const SearchSource &source, const QString &row = {});

QString SearchIndexName(); // "_Search"
bool HasSearchIndex(db::Connection &connection);
// Creates the index and its triggers and fills it from the live rows, in one transaction;
// `progress` gets (done, total) rows and may return false to cancel (nothing is kept then,
// and the result is false). Database errors propagate, nothing kept.
using SearchProgress = std::function<bool(qint64 done, qint64 total)>;
bool BuildSearchIndex(db::Connection &connection, const SearchProgress &progress = {});

// Many rows added to one table in a transaction: the index keeps each statement's changes
// as a segment of its own, so adding rows one by one through the triggers is slow. Between
// these two calls (in the same transaction) the table's triggers are away; the second
// indexes the rows with an id above `afterId` in one statement and puts them back. Nothing
// happens when the catalogue has no index.
void SuspendSearchTriggers(db::Connection &connection, const QString &table);
void ResumeSearchTriggers(db::Connection &connection, const QString &table, qint64 afterId);

// The index's query for what the user typed: every word as a prefix, all words required.
// Empty when the text has no word. ServerSearchQuery is the same for the server's
// to_tsquery.
QString SearchMatchExpression(const QString &text);
QString ServerSearchQuery(const QString &text);

qint64 SearchKey(qint32 kind, qint64 id);
qint32 SearchKind(qint64 key);
qint64 SearchRowId(qint64 key);

// Opens `query` on the hits for `text`, at most `limit`, by journal and then in the order
// the rows were added (ranking every hit of a common word would cost more than finding
// them); fields "id" (the key), "Kind", "Journal", "Body" (the text around the match).
void OpenSearch(db::Query &query, const QString &text, int limit = 500);

} // namespace home
