/*
 * Builds and queries one full-text index over the item journals and the people. In an SQLite
 * catalogue this is an FTS5 table, _Search, filled from each SearchSource's live rows and kept
 * current by per-table insert, update and delete triggers. A server catalogue instead gets SQL
 * that matches the tables directly through to_tsvector and to_tsquery. keyOf, bodyOf and
 * createTriggers generate the SQL pieces that BuildSearchIndex and ResumeSearchTriggers share, so
 * the key and text of a row are computed the same way everywhere. OpenSearch picks the file or
 * server form from the query's connection and binds the typed text converted by
 * SearchMatchExpression or ServerSearchQuery.
 */
#include "CatalogueSearch.h"

#include "Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace home {

namespace {

// 2^32: the kind sits above the low 32 bits that hold the row id. SearchKey, SearchKind,
// SearchRowId and the literal 4294967296 in the generated SQL all use this same factor.
constexpr qint64 keyShift = qint64(1) << 32;
constexpr qint32 KindPeople = 2506;

// An SQL expression for a row's key against the alias `row` (new, old or r): for kind 5 and alias
// new it reads 5 * 4294967296 + new.id, the same value SearchKey(5, id) gives.
QString keyOf(const SearchSource &source, const char *row)
{
    return QStringLiteral("%1 * 4294967296 + %2.id").arg(source.kind).arg(QLatin1String(row));
}

// The indexed text of a row: its columns joined by blanks, a missing value as nothing.
QString bodyOf(const SearchSource &source, const char *row)
{
    QStringList parts;
    for (const QString &column : source.columns)
        parts << QStringLiteral("ifnull(%1.%2, '')").arg(QLatin1String(row), column);
    return parts.join(QStringLiteral(" || ' ' || "));
}

// Names such as _Search_hl_Books_ai; SuspendSearchTriggers drops exactly these three names per
// table.
QString triggerName(const SearchSource &source, const char *suffix)
{
    return QStringLiteral("_Search_%1_%2").arg(source.table, QLatin1String(suffix));
}

QString createTriggers(const SearchSource &source)
{
    // A deleted row (Del true) leaves the index; a restored one comes back.
    const QString t = source.table;
    // The update trigger always removes the old key and reinserts only when the row is live, so an
    // edit, a soft delete (Del set) and a restore all leave the index right. The insert trigger
    // skips rows inserted already deleted.
    return QStringLiteral(
               "CREATE TRIGGER %1 AFTER INSERT ON %4 WHEN new.Del = 0 BEGIN "
               "INSERT INTO _Search (rowid, Body) VALUES (%5, %6); END;\n"
               "CREATE TRIGGER %2 AFTER UPDATE ON %4 BEGIN "
               "DELETE FROM _Search WHERE rowid = %7; "
               "INSERT INTO _Search (rowid, Body) SELECT %5, %6 WHERE new.Del = 0; END;\n"
               "CREATE TRIGGER %3 AFTER DELETE ON %4 BEGIN "
               "DELETE FROM _Search WHERE rowid = %7; END;\n")
        .arg(triggerName(source, "ai"), triggerName(source, "au"), triggerName(source, "ad"), t,
             keyOf(source, "new"), bodyOf(source, "new"), keyOf(source, "old"));
}

} // namespace

const QList<SearchSource> &SearchSources()
{
    // A function-local static, built once on first call; sourceOf hands out pointers into it. This
    // order is the order in which BuildSearchIndex fills the index and the server query unions its
    // branches.
    static const QList<SearchSource> sources = {
        {KindBooks,
         QStringLiteral("hl_Books"),
         {QStringLiteral("Name"), QStringLiteral("Autor"), QStringLiteral("Publishers"),
          QStringLiteral("Dop")}},
        {KindAudio,
         QStringLiteral("hl_Audio"),
         {QStringLiteral("Solution"), QStringLiteral("Dop")}},
        {KindVideo,
         QStringLiteral("hl_Video"),
         {QStringLiteral("Solution"), QStringLiteral("Dop")}},
        {KindOther, QStringLiteral("hl_Other"), {QStringLiteral("Name"), QStringLiteral("Dop")}},
        {KindPeople,
         QStringLiteral("hl_People"),
         {QStringLiteral("FIO"), QStringLiteral("Adress")}},
    };
    return sources;
}

namespace {

// A text as the file's index folds it before reading words: Latin letters lose their
// accents (café is cafe), every other letter stays as it is (й is not и).
QString serverFold(const QString &text)
{
    // Decomposes to NFD, drops a run of combining marks (U+0300–U+036F) only right after a Latin
    // letter, then recomposes. So é loses its accent and becomes e, while the breve of й follows a
    // Cyrillic letter and recomposes unchanged.
    return QStringLiteral("normalize(regexp_replace(normalize(%1, NFD), "
                          "'([A-Za-z])[\\u0300-\\u036f]+', '\\1', 'g'), NFC)")
        .arg(text);
}

} // namespace

QString ServerSearchText(const SearchSource &source, const QString &row)
{
    QStringList parts;
    // Column names are lowercased here, and the prefix is row plus a dot, or nothing. For hl_Audio
    // with row r this gives coalesce(r.solution, '') || ' ' || coalesce(r.dop, '').
    for (const QString &column : source.columns)
        parts << QStringLiteral("coalesce(%1%2, '')")
                     .arg(row.isEmpty() ? QString() : row + QLatin1Char('.'), column.toLower());
    return parts.join(QStringLiteral(" || ' ' || "));
}

QString ServerSearchWords(const SearchSource &source, const QString &row)
{
    // As the file's index reads a text: words of letters and digits (anything else parts
    // them), Latin letters without their accents, other letters as they are.
    return QStringLiteral("to_tsvector('simple', regexp_replace(%1, '[^[:alnum:]]+', ' ', 'g'))")
        .arg(serverFold(ServerSearchText(source, row)));
}

QString SearchIndexName()
{
    return QStringLiteral("_Search");
}

bool HasSearchIndex(db::Connection &connection)
{
    // A server keeps its own indexes, so the answer there is always true.
    if (connection.isServer())
        return true;
    db::Query query(&connection);
    // Matches any schema object by that name in sqlite_master, not only tables.
    query.setSql(QStringLiteral("select count(*) from sqlite_master where name = :name"));
    query.setParam(QStringLiteral("name"), SearchIndexName());
    query.open();
    return query.field(0).asInteger() > 0;
}

bool BuildSearchIndex(db::Connection &connection, const SearchProgress &progress)
{
    if (connection.isServer())
        return true;
    // Counts only live rows (Del = 0), the same rows the inserts below take, so done reaches total
    // when nothing changes meanwhile.
    qint64 total = 0;
    for (const SearchSource &source : SearchSources()) {
        db::Query count(&connection);
        count.setSql(QStringLiteral("select count(*) from %1 where Del = 0").arg(source.table));
        count.open();
        total += count.field(0).asInteger();
    }
    connection.beginTransaction();
    try {
        // Drops any earlier index so a rebuild starts empty; being inside the transaction, a
        // cancel or error brings the old one back.
        connection.execute(QStringLiteral("DROP TABLE IF EXISTS _Search"));
        // unicode61 folds case in every alphabet; prefixes of 2 and 3 letters are indexed so
        // that a search as you type stays fast.
        connection.execute(
            QStringLiteral("CREATE VIRTUAL TABLE _Search USING fts5(Body, "
                           "tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3')"));
        qint64 done = 0;
        constexpr qint64 chunk = 20000;
        for (const SearchSource &source : SearchSources()) {
            // In steps of `chunk` rows by id, so the progress moves and a cancel is heard.
            for (qint64 last = -1;;) {
                // Each step first asks for the count and the highest id of the next rows above
                // last, at most 20000 of them, then inserts exactly the ids in (last, upTo]. For
                // example, live ids 1..45000 give steps ending at 20000, 40000 and 45000; the
                // fourth step finds 0 rows and ends the table. Starting last at -1 includes id 0.
                db::Query step(&connection);
                step.setSql(QStringLiteral("SELECT count(*), max(id) FROM (SELECT id FROM %1 "
                                           "WHERE Del = 0 AND id > :last ORDER BY id LIMIT %2)")
                                .arg(source.table)
                                .arg(chunk));
                step.setParam(QStringLiteral("last"), last);
                step.open();
                const qint64 rows = step.field(0).asInteger();
                if (rows == 0)
                    break;
                const qint64 upTo = step.field(1).asInteger();
                db::Query insert(&connection);
                insert.setSql(QStringLiteral("INSERT INTO _Search (rowid, Body) SELECT %1, %2 "
                                             "FROM %3 AS r WHERE r.Del = 0 AND r.id > :last "
                                             "AND r.id <= :upto")
                                  .arg(keyOf(source, "r"), bodyOf(source, "r"), source.table));
                insert.setParam(QStringLiteral("last"), last);
                insert.setParam(QStringLiteral("upto"), upTo);
                insert.execSql();
                done += rows;
                last = upTo;
                // A false from progress rolls back everything, including the dropped old index,
                // and the result is false.
                if (progress && !progress(done, total)) {
                    connection.rollback();
                    return false;
                }
            }
            // The triggers of a table are created inside the same transaction, after its rows are
            // loaded, so a cancel or error removes them along with the index.
            connection.execute(createTriggers(source));
        }
        connection.commit();
    } catch (...) {
        // Rolls back only while a transaction is still open, then rethrows the original exception
        // unchanged.
        if (connection.inTransaction())
            connection.rollback();
        throw;
    }
    return true;
}

namespace {

// Compares table names case-insensitively; returns a pointer into the static list, or nullptr for
// a table that is not indexed.
const SearchSource *sourceOf(const QString &table)
{
    for (const SearchSource &source : SearchSources())
        if (source.table.compare(table, Qt::CaseInsensitive) == 0)
            return &source;
    return nullptr;
}

} // namespace

void SuspendSearchTriggers(db::Connection &connection, const QString &table)
{
    const SearchSource *source = sourceOf(table);
    if (!source || connection.isServer() || !HasSearchIndex(connection))
        return;
    QString sql;
    // All three triggers go, so until ResumeSearchTriggers runs, updates and deletes in that table
    // do not reach the index either.
    for (const char *suffix : {"ai", "au", "ad"})
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1;\n").arg(triggerName(*source, suffix));
    connection.execute(sql);
}

void ResumeSearchTriggers(db::Connection &connection, const QString &table, qint64 afterId)
{
    const SearchSource *source = sourceOf(table);
    if (!source || connection.isServer() || !HasSearchIndex(connection))
        return;
    db::Query query(&connection);
    // Adds only live rows with an id above afterId. With afterId 1200, rows 1201 and up are
    // indexed in this one statement.
    query.setSql(QStringLiteral("INSERT INTO _Search (rowid, Body) SELECT %1, %2 FROM %3 AS r "
                                "WHERE r.Del = 0 AND r.id > :after")
                     .arg(keyOf(*source, "r"), bodyOf(*source, "r"), source->table));
    query.setParam(QStringLiteral("after"), afterId);
    query.execSql();
    // Recreates the same three triggers that BuildSearchIndex makes.
    connection.execute(createTriggers(*source));
}

namespace {

// Words only: quotes and the index's operators never reach an expression.
QStringList typedWords(const QString &text)
{
    // Letters, digits and underscore in any script count as word characters; everything else,
    // quotes and FTS5 operators included, splits words and is dropped. Being static, the pattern
    // compiles once.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}_]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured(0);
    return words;
}

} // namespace

QString SearchMatchExpression(const QString &text)
{
    QStringList terms;
    for (const QString &word : typedWords(text))
        terms << QLatin1Char('"') + word + QStringLiteral("\"*");
    return terms.join(QLatin1Char(' '));
}

QString ServerSearchQuery(const QString &text)
{
    // The file reads "a_b"* as the phrase a b*: the underscore parts words there too.
    QStringList terms;
    for (const QString &word : typedWords(text)) {
        // For example, a_b becomes a <-> b:*, a phrase whose last part alone is a prefix. A word
        // made only of underscores gives no parts and is dropped; the remaining terms join with &,
        // so all are required.
        const QStringList parts = word.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            terms << parts.join(QStringLiteral(" <-> ")) + QStringLiteral(":*");
    }
    return terms.join(QStringLiteral(" & "));
}

qint64 SearchKey(qint32 kind, qint64 id)
{
    // Kind 3 and id 7 give 3 * 4294967296 + 7 = 12884901895. SearchKind divides this back to 3 and
    // SearchRowId's remainder is 7, provided the id stays below 2^32.
    return qint64(kind) * keyShift + id;
}

qint32 SearchKind(qint64 key)
{
    return qint32(key / keyShift);
}

qint64 SearchRowId(qint64 key)
{
    return key % keyShift;
}

namespace {

// The server's form of the search: each table's live rows whose words match, the first
// `limit` by key, and the text around the first match.
QString serverSearchSql()
{
    // The :match parameter is folded on the server the same way as the indexed words, so a typed
    // café finds cafe.
    const QString match =
        QStringLiteral("to_tsquery('simple', %1)").arg(serverFold(QStringLiteral(":match")));
    QStringList branches;
    // Each table's branch is ordered and limited on its own; the union is then cut to :limit by
    // key, so at most :limit rows reach ts_headline.
    for (const SearchSource &source : SearchSources())
        branches << QStringLiteral("(select %1 * 4294967296 + r.id as id, %1 as Kind, %2 as Body "
                                   "from %3 as r where r.Del = 0 and %4 @@ %5 order by r.id "
                                   "limit :limit)")
                        .arg(source.kind)
                        .arg(ServerSearchText(source, QStringLiteral("r")), source.table,
                             ServerSearchWords(source, QStringLiteral("r")), match);
    // The text around the match is marked "…" where it was cut, as the file's is.
    return QStringLiteral(
               "select h.id, h.Kind, (select LocalName from _objects where id = h.Kind) as "
               "Journal, case when position(h.Cut in h.Body) > 1 then '…' else '' end || h.Cut || "
               "case when position(h.Cut in h.Body) > 0 and position(h.Cut in h.Body) + "
               "length(rtrim(h.Cut)) <= length(rtrim(h.Body)) then '…' else '' end as Body "
               "from (select f.id, f.Kind, f.Body, ts_headline('simple', f.Body, %1, "
               "'StartSel=\"\", StopSel=\"\", MaxWords=16, MinWords=8') as Cut from (%2 order by "
               "id limit :limit) as f) as h order by h.id")
        .arg(match, branches.join(QStringLiteral(" union all ")));
}

} // namespace

void OpenSearch(db::Query &query, const QString &text, int limit)
{
    // Closed first so the SQL and parameters can be replaced on a query that was already open.
    query.close();
    const bool server = query.connection()->isServer();
    // The file form takes at most :limit hits from FTS5 and then orders them by key, which groups
    // them by journal. Kind is recovered from the key by integer division.
    query.setSql(server ? serverSearchSql()
                        : QStringLiteral("select h.id, h.Kind, (select LocalName from _objects "
                                         "where id = h.Kind) as Journal, h.Body from (select "
                                         "rowid as id, rowid / 4294967296 as Kind, "
                                         "snippet(_Search, 0, '', '', '…', 16) as Body "
                                         "from _Search where _Search match :match limit :limit) "
                                         "as h order by h.id"));
    query.setParam(QStringLiteral("match"),
                   server ? ServerSearchQuery(text) : SearchMatchExpression(text));
    query.setParam(QStringLiteral("limit"), limit);
    query.open();
    // id and Kind stay as fields but are hidden from the grid; Journal and Body get Russian
    // captions.
    if (db::Field *field = query.findField(QStringLiteral("id")))
        field->setVisible(false);
    if (db::Field *field = query.findField(QStringLiteral("Kind")))
        field->setVisible(false);
    if (db::Field *field = query.findField(QStringLiteral("Journal")))
        field->setDisplayLabel(QStringLiteral("Журнал"));
    if (db::Field *field = query.findField(QStringLiteral("Body")))
        field->setDisplayLabel(QStringLiteral("Найдено"));
}

} // namespace home
