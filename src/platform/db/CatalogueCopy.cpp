/*
 * Copies every table of one catalogue into an empty target catalogue, either an embedded SQLite
 * file or a PostgreSQL server, and creates new catalogue files from the bundled schema scripts.
 * CopyCatalogue opens the target, or writes a new file beside the destination and renames it into
 * place only after the copy is committed. It then takes a read snapshot of the source and runs a
 * Copier inside one target transaction. Copier plans each source table by matching table and
 * column names case-insensitively, refuses a target holding anything but a new catalogue's rows,
 * copies rows in batches, sets id counters, and then verifies each table. Verification compares an
 * order-independent digest of the source rows with one read back from the target. Side wraps one
 * connection with the engine-specific SQL all of these steps use.
 */
#include "CatalogueCopy.h"

#include "Connection.h"
#include "ConnectionString.h"
#include "DbError.h"
#include "Driver.h"
#include "RowStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>
#include <cmath>
#include <cstring>
#include <map>
#include <sqlite3.h>

namespace db {

namespace {

// Thrown by tick when the progress callback returns false. It is not a DbError, so guarded lets it
// through unchanged, and only CopyCatalogue catches it, turning it into a report marked cancelled
// instead of an error.
struct Cancelled {};

// Resource folder of the .sql scripts that CatalogueSchemaFiles orders and writeSchema runs.
const QString SchemaFolder = QStringLiteral(":/lumbrel/schema");

// ---------------------------------------------------------------------------------------
// Digest of a table: the sum of its rows' hashes, so the order the engine returns the rows
// in does not matter. Cells are normalised first: a whole number is the same value whether
// the engine keeps it as an integer or as a real (a day number without a time of day, a
// server's double that reads back as "45000").

constexpr quint64 FnvOffset = 0xcbf29ce484222325ULL;
// These are the 64-bit FNV-1a offset basis and prime, used by feed.
constexpr quint64 FnvPrime = 0x100000001b3ULL;

// FNV-1a step: each byte is xored in and then multiplied, so the result depends on the order of
// bytes within a cell and of cells within a row.
void feed(quint64 &h, const void *data, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= FnvPrime;
    }
}

// Each value is prefixed by its kind tag and its 64-bit length. The text "12" and the blob "12"
// therefore hash differently, and the cells "ab","c" differ from "a","bc" because the lengths
// separate them.
void feedTagged(quint64 &h, unsigned char tag, const void *data, size_t size)
{
    feed(h, &tag, 1);
    const quint64 length = size;
    feed(h, &length, sizeof length);
    feed(h, data, size);
}

// Scrambles the FNV result with xor-shifts and multiplications before rows are summed, so rows
// that differ in a few bits give unrelated summands.
quint64 finish(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Hash of one row's first `columns` cells, fed in column order.
quint64 rowHash(const RowStore &rows, int row, int columns)
{
    quint64 h = FnvOffset;
    for (int c = 0; c < columns; ++c) {
        const CellView cell = rows.cell(row, c);
        switch (cell.kind) {
        case CellKind::Null:
            feedTagged(h, 0, nullptr, 0);
            break;
        case CellKind::Integer:
            feedTagged(h, 1, &cell.integer, sizeof cell.integer);
            break;
        case CellKind::Real: {
            const double r = cell.real;
            // A whole real inside the qint64 range hashes exactly like the integer. For example,
            // 45000.0 feeds tag 1 with 45000, the same as an integer cell, while 2.5 keeps tag 2
            // with its bit pattern. The 9.2e18 bound keeps the qint64 conversion in range.
            if (std::isfinite(r) && r == std::floor(r) && std::fabs(r) < 9.2e18) {
                const qint64 whole = qint64(r);
                feedTagged(h, 1, &whole, sizeof whole);
            } else {
                // Every NaN is replaced by one canonical NaN, so NaNs with different payloads
                // still match.
                const double value = std::isnan(r) ? std::nan("") : r;
                quint64 bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                feedTagged(h, 2, &bits, sizeof bits);
            }
            break;
        }
        case CellKind::Text:
            feedTagged(h, 3, cell.data, size_t(cell.size));
            break;
        case CellKind::Blob:
            feedTagged(h, 4, cell.data, size_t(cell.size));
            break;
        }
    }
    return finish(h);
}

// Row count plus a wrapping unsigned sum of row hashes. Addition is commutative, so the read order
// does not matter. Each duplicate row adds its hash again, so multiplicity still counts. Equality
// compares both fields.
struct Digest {
    qint64 rows = 0;
    quint64 sum = 0;
    void add(const RowStore &store, int columns)
    {
        for (int r = 0; r < store.rowCount(); ++r)
            sum += rowHash(store, r, columns);
        rows += store.rowCount();
    }
    bool operator==(const Digest &other) const = default;
};

// Turns a cell into the value bound on insert. Integers stay qlonglong and reals stay double, so
// each cell is bound with its source storage kind. Text is decoded from UTF-8, and a blob is
// passed on as raw bytes.
QVariant cellValue(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Null:
        return {};
    case CellKind::Integer:
        return QVariant(qlonglong(cell.integer));
    case CellKind::Real:
        return QVariant(cell.real);
    case CellKind::Text:
        return QVariant(QString::fromUtf8(cell.data, cell.size));
    case CellKind::Blob:
        return QVariant(QByteArray(cell.data, cell.size));
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// One side of the copy: texts go to the engine as they are (no Jet translation), values as
// bound parameters.

struct Column {
    QString name; // as the engine spells it
    bool blob = false;
};

struct Table {
    QString name;
    QList<Column> columns; // those a row is written with: no generated ones
    bool keyed = false;    // a primary key "id": read in steps along it
    bool counter = false;  // ids drawn from a sequence or an AUTOINCREMENT counter
    QString id;            // spelling of the id column, empty when none

    // First case-insensitive match, or -1 when absent. Callers treat -1 as a missing column.
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool hasBlob() const
    {
        for (const Column &c : columns)
            if (c.blob)
                return true;
        return false;
    }
};

class Side {
public:
    explicit Side(Connection &connection)
        : m_connection(connection), m_driver(connection.driver()), m_server(connection.isServer())
    {
    }

    bool server() const { return m_server; }
    Connection &connection() const { return m_connection; }
    QString quote(const QString &name) const { return m_driver->quoteName(name); }

    // The driver prepares the first statement of the UTF-8 text, starting at offset 0. When the
    // text holds no statement, the driver returns null and this becomes a DbError.
    std::unique_ptr<Statement> prepare(const QString &sql) const
    {
        const QByteArray utf8 = sql.toUtf8();
        int offset = 0;
        auto statement = m_driver->prepare(utf8, offset);
        if (!statement)
            throw DbError(QStringLiteral("Пустой запрос"));
        return statement;
    }

    // Binds parameters by zero-based position and runs the statement, optionally collecting rows.
    // setCounter reads the returned value as a count of changed rows, where 0 means no row
    // matched.
    int exec(const QString &sql, const QVariantList &params = {}, RowStore *rows = nullptr) const
    {
        auto statement = prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            statement->bind(i, params[i]);
        return statement->run(rows);
    }

    // First cell of the first row. Returns 0 when there are no rows or the cell is null, text or a
    // blob. A real is truncated toward zero.
    qint64 integer(const QString &sql, const QVariantList &params = {}) const
    {
        RowStore rows;
        exec(sql, params, &rows);
        if (rows.rowCount() == 0)
            return 0;
        const CellView cell = rows.cell(0, 0);
        if (cell.kind == CellKind::Integer)
            return cell.integer;
        if (cell.kind == CellKind::Real)
            return qint64(cell.real);
        return 0;
    }

    // The catalogue's tables, without the engine's own ones, sorted by name.
    QList<Table> tables() const
    {
        RowStore names;
        // On the server, lists ordinary and partitioned tables of the current schema. Partitions
        // themselves are skipped, because selecting from the parent already returns their rows.
        if (m_server)
            exec(QStringLiteral("select c.relname::text from pg_class c"
                                " join pg_namespace n on n.oid = c.relnamespace"
                                " where c.relkind in ('r', 'p') and not c.relispartition"
                                " and n.nspname = current_schema() order by c.relname"),
                 {}, &names);
        else
            // Virtual tables (the full-text index) and their shadow tables are of the
            // engine's own kinds.
            exec(QStringLiteral("select name from pragma_table_list"
                                " where schema = 'main' and type = 'table'"
                                " and substr(name, 1, 7) <> 'sqlite_' order by name"),
                 {}, &names);
        QList<Table> out;
        for (int r = 0; r < names.rowCount(); ++r) {
            const CellView cell = names.cell(r, 0);
            const QString name = QString::fromUtf8(cell.data, cell.size);
            // Server-only helper tables have no counterpart in the embedded schema and are not
            // copied.
            if (engineOwn(name))
                continue;
            out << describe(name);
        }
        return out;
    }

    // Tables of one engine only: the server's spellings of the embedded schema's columns.
    bool engineOwn(const QString &name) const
    {
        return m_server && name.compare(QLatin1String("_column_names"), Qt::CaseInsensitive) == 0;
    }

    qint64 count(const Table &table) const
    {
        return integer(QStringLiteral("select count(*) from ") + quote(table.name));
    }

    // The highest id the table ever handed out: its counter, or its largest id.
    qint64 highestId(const Table &table) const
    {
        if (table.id.isEmpty())
            return 0;
        // coalesce turns an empty table's null max into 0.
        qint64 high = integer(QStringLiteral("select coalesce(max(%1), 0) from %2")
                                  .arg(quote(table.id), quote(table.name)));
        if (table.counter) {
            // On the server this reads last_value of the sequence behind column id. On SQLite it
            // reads the table's sqlite_sequence row. A missing row reads as 0 through integer().
            const qint64 counter =
                m_server ? integer(QStringLiteral(
                                       "select coalesce((select s.last_value from pg_sequences s"
                                       " where format('%I.%I', s.schemaname, s.sequencename) ="
                                       " pg_get_serial_sequence(format('%I.%I', current_schema(),"
                                       " ?::text), 'id')), 0)"),
                                   {table.name})
                         : integer(QStringLiteral("select seq from sqlite_sequence where name = ?"),
                                   {table.name});
            // The counter can be ahead of the largest id. For example, if ids 1..10 were handed
            // out and rows 9 and 10 deleted, max is 8 but the counter is 10, so high is 10.
            high = qMax(high, counter);
        }
        return high;
    }

    // The next id the table draws is above `high`.
    void setCounter(const Table &table, qint64 high) const
    {
        if (!table.counter)
            return;
        if (m_server) {
            // setval with is_called set to high > 0. With high 0 the sequence is set to 1, not
            // called, so the next id is 1. With high 42 it is set to 42, called, so the next id is
            // 43.
            exec(QStringLiteral("select setval(pg_get_serial_sequence(format('%I.%I',"
                                " current_schema(), ?::text), 'id'), greatest(:high::bigint, 1),"
                                " :high::bigint > 0)"),
                 {table.name, high});
            return;
        }
        // SQLite keeps a sqlite_sequence row only for tables that have drawn an id, so the row is
        // inserted when the update changed none.
        if (exec(QStringLiteral("update sqlite_sequence set seq = ? where name = ?"),
                 {high, table.name}) == 0)
            exec(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"),
                 {table.name, high});
    }

    // The server's key trigger keeps a table's sequence ahead of ids written by hand, one
    // row at a time, which costs the copy most of its time; the copy sets the sequences
    // itself. Only the table's owner may switch it off, so for anyone else it stays on.
    bool suspendKeyTrigger(const Table &table) const
    {
        if (!m_server || !table.counter)
            return false;
        // True only when an enabled keep_key_ahead trigger exists on the table and the current
        // role is a member of the owner role. Otherwise nothing is changed, and the caller never
        // tries to resume the trigger.
        const bool owner =
            integer(QStringLiteral(
                        "select count(*) from pg_trigger t join pg_class c on c.oid = t.tgrelid"
                        " where t.tgrelid = format('%I.%I', current_schema(), ?::text)::regclass"
                        " and t.tgname = 'keep_key_ahead' and t.tgenabled <> 'D'"
                        " and pg_has_role(c.relowner, 'MEMBER')"),
                    {table.name}) > 0;
        if (owner)
            exec(QStringLiteral("alter table %1 disable trigger keep_key_ahead")
                     .arg(quote(table.name)));
        return owner;
    }
    void resumeKeyTrigger(const Table &table) const
    {
        exec(QStringLiteral("alter table %1 enable trigger keep_key_ahead").arg(quote(table.name)));
    }

    // Reads the given columns of a table in steps (along the key when there is one), each
    // step's rows handed to `take`.
    void read(const Table &table, const QStringList &columns,
              const std::function<void(RowStore &)> &take) const
    {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << quote(c);
        const QString select = QStringLiteral("select %1 from %2")
                                   .arg(quoted.join(QStringLiteral(", ")), quote(table.name));
        // Position of the id column among the requested columns. It is -1 unless id is the table's
        // sole primary key and is requested, in which case the whole table comes back in one
        // statement.
        const int key = table.keyed ? int(columns.indexOf(table.id)) : -1;
        if (key < 0) {
            RowStore rows;
            exec(select, {}, &rows);
            take(rows);
            return;
        }
        // Keyset steps: each run selects rows with id above the last id seen, in id order, up to
        // `step` rows. The first run binds the smallest qint64 so it starts at the lowest id.
        const int step = table.hasBlob() ? 20 : 4000; // pictures may be large
        auto statement = prepare(
            select +
            QStringLiteral(" where %1 > ? order by %1 limit %2").arg(quote(table.id)).arg(step));
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            RowStore rows;
            statement->bind(0, qlonglong(last));
            statement->run(&rows);
            if (rows.rowCount() == 0)
                break;
            // The step's last id, which is the next lower bound, is taken before `take` receives
            // the store.
            const CellView id = rows.cell(rows.rowCount() - 1, key);
            take(rows);
            // A short step means no rows remain. A non-integer id cannot serve as the next bound.
            // For example, 8000 rows with step 4000 need two full steps and a third empty run that
            // ends the loop.
            if (rows.rowCount() < step || id.kind != CellKind::Integer)
                break;
            last = id.integer;
        }
    }

private:
    // Builds a Table from each column's name, declared type and primary-key mark, in column order.
    // The server query skips generated columns. SQLite's hidden = 0 leaves out hidden and
    // generated columns.
    Table describe(const QString &name) const
    {
        Table table;
        table.name = name;
        RowStore rows;
        if (m_server) {
            exec(QStringLiteral(
                     "select a.attname::text, format_type(a.atttypid, a.atttypmod),"
                     " exists (select 1 from pg_index i where i.indrelid = a.attrelid"
                     " and i.indisprimary and i.indnatts = 1 and i.indkey[0] = a.attnum)"
                     " from pg_attribute a"
                     " where a.attrelid = format('%I.%I', current_schema(), ?::text)::regclass"
                     " and a.attnum > 0 and not a.attisdropped and a.attgenerated = ''"
                     " order by a.attnum"),
                 {name}, &rows);
        } else {
            exec(QStringLiteral("select name, type, pk from pragma_table_xinfo(?)"
                                " where hidden = 0 order by cid"),
                 {name}, &rows);
        }
        int keys = 0;
        bool idKey = false;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const CellView n = rows.cell(r, 0);
            const CellView t = rows.cell(r, 1);
            Column column;
            column.name = QString::fromUtf8(n.data, n.size);
            const QString type = QString::fromUtf8(t.data, t.size);
            // A declared type containing "blob", or exactly "bytea", marks a column as binary.
            // This only affects the step size in read.
            column.blob = type.contains(QLatin1String("blob"), Qt::CaseInsensitive) ||
                          type.compare(QLatin1String("bytea"), Qt::CaseInsensitive) == 0;
            const CellView pk = rows.cell(r, 2);
            // A column counts as part of the key only when the mark is a non-zero integer.
            const bool primary = pk.kind == CellKind::Integer && pk.integer != 0;
            if (primary)
                ++keys;
            if (column.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
                table.id = column.name;
                idKey = primary;
            }
            table.columns << column;
        }
        // keyed requires id to be the only key column. For example, a key (id, lang) gives keys =
        // 2, so the table is read in one statement.
        table.keyed = idKey && keys == 1;
        if (!table.id.isEmpty()) {
            if (m_server) {
                // The server counts id as a counter when pg_get_serial_sequence finds a sequence
                // behind it. SQLite counts it when the stored CREATE TABLE text contains
                // AUTOINCREMENT in any case.
                table.counter =
                    integer(QStringLiteral("select case when pg_get_serial_sequence(format("
                                           "'%I.%I', current_schema(), ?::text), 'id') is null"
                                           " then 0 else 1 end"),
                            {name}) != 0;
            } else {
                RowStore sql;
                exec(QStringLiteral("select sql from sqlite_master where type = 'table' and "
                                    "name = ?"),
                     {name}, &sql);
                if (sql.rowCount() == 1) {
                    const CellView text = sql.cell(0, 0);
                    table.counter =
                        QByteArray(text.data, text.size).toUpper().contains("AUTOINCREMENT");
                }
            }
        }
        return table;
    }

    Connection &m_connection;
    Driver *m_driver;
    bool m_server;
};

// Case-insensitive lookup. The pointer refers into `tables` and is valid only while that list
// lives.
const Table *findTable(const QList<Table> &tables, const QString &name)
{
    for (const Table &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Messages built here start with the prefix guarded checks for, so a table name is added only
// once.
QString failureIn(const QString &table, const QString &reason)
{
    return QStringLiteral("Таблица %1: %2").arg(table, reason);
}

// Reads the given columns of a table in key steps and sums the hashes of all rows.
Digest digestOf(const Side &side, const Table &table, const QStringList &columns)
{
    Digest digest;
    side.read(table, columns, [&](RowStore &rows) { digest.add(rows, int(columns.size())); });
    return digest;
}

QStringList columnNames(const Table &table)
{
    QStringList names;
    for (const Column &c : table.columns)
        names << c.name;
    return names;
}

// ---------------------------------------------------------------------------------------
// The schema of a new catalogue.

void execScript(sqlite3 *db, const QByteArray &sql, const QString &path)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message =
            error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DbError(message + QStringLiteral(": ") + path);
    }
}

// Writes the schema into path, which may be an empty file.
void writeSchema(const QString &path)
{
    // All scripts run as one transaction with foreign keys off, so the order of their inserts does
    // not depend on the references between tables.
    QByteArray script("PRAGMA foreign_keys=OFF; BEGIN;\n");
    for (const QString &file : CatalogueSchemaFiles()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Схема каталога не найдена: ") + file);
        script += f.readAll();
        script += "\n";
    }
    script += "COMMIT;";
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw DbError((db ? QString::fromUtf8(sqlite3_errmsg(db))
                              : QString::fromUtf8(sqlite3_errstr(rc))) +
                          QStringLiteral(": ") + path);
        execScript(db, script, path);
        // WAL mode is set after COMMIT because SQLite cannot switch into WAL inside a transaction.
        execScript(db, "PRAGMA journal_mode=WAL;", path);
    } catch (...) {
        // sqlite3_open_v2 can return a handle even when it fails, and closing a null handle does
        // nothing, so the handle is closed on every failure path.
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
    // The new file is readable and writable by its owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// An empty file under a fresh name beside path, to be written and renamed over it.
QString placeBeside(const QString &path)
{
    const QFileInfo info(path);
    // A hidden name in the same folder keeps the final rename within one file system. Auto-removal
    // is off so the file outlives this object, which leaves its removal on failure to the caller.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw DbError(QStringLiteral("Не удалось создать файл в папке %1: %2")
                          .arg(info.absolutePath(), file.errorString()));
    return file.fileName();
}

void removeWithSideFiles(const QString &path)
{
    // Removes the file together with SQLite's write-ahead log, shared-memory and rollback-journal
    // files for it.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Puts a finished file in place, never over one that appeared meanwhile.
void renameInto(const QString &from, const QString &to)
{
    // QFile::rename also refuses an existing destination; the check first gives a clearer message.
    if (QFileInfo::exists(to))
        throw DbError(QStringLiteral("Файл уже существует: ") + to);
    if (!QFile::rename(from, to))
        throw DbError(QStringLiteral("Не удалось переименовать %1 в %2").arg(from, to));
}

QString sqliteConnectionString(const QString &path)
{
    // The path is quoted with connection-string escaping so separators or quotes in it cannot
    // split the item.
    return QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
        .arg(quoteConnectionValue(path));
}

// Tables and digests of a catalogue as it is created: what an empty target may hold.
std::map<QString, std::pair<QStringList, Digest>> newCatalogueRows()
{
    // Builds a throwaway catalogue from the schema scripts. The connection is declared after the
    // folder, so it is destroyed first and the folder is removed only after the file is released.
    // Only tables with rows are kept, keyed by lower-cased name.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw DbError(QStringLiteral("Не удалось создать временную папку"));
    const QString path = folder.filePath(QStringLiteral("new.db"));
    writeSchema(path);
    Connection connection;
    connection.setConnectionString(sqliteConnectionString(path));
    connection.open();
    const Side side(connection);
    std::map<QString, std::pair<QStringList, Digest>> out;
    for (const Table &table : side.tables()) {
        if (side.count(table) == 0)
            continue;
        const QStringList columns = columnNames(table);
        out[table.name.toLower()] = {columns, digestOf(side, table, columns)};
    }
    return out;
}

// Refuses a target that holds anything but a new catalogue's rows.
void checkEmpty(const Side &target, const QList<Table> &tables)
{
    // The reference catalogue is built lazily, at the first non-empty target table, so a wholly
    // empty target costs no extra work.
    std::map<QString, std::pair<QStringList, Digest>> fresh;
    bool freshRead = false;
    for (const Table &table : tables) {
        const qint64 rows = target.count(table);
        if (rows == 0)
            continue;
        if (!freshRead) {
            fresh = newCatalogueRows();
            freshRead = true;
        }
        // A table passes only if a new catalogue also has rows in it and every one of its columns
        // exists in the target. Its digest over those columns, read in the target's spellings,
        // must also match. One added or edited row changes the digest and fails the check.
        const auto found = fresh.find(table.name.toLower());
        bool asCreated = found != fresh.end();
        if (asCreated) {
            QStringList columns;
            for (const QString &name : found->second.first) {
                const int i = table.columnIndex(name);
                if (i < 0) {
                    asCreated = false;
                    break;
                }
                columns << table.columns[i].name;
            }
            asCreated = asCreated && digestOf(target, table, columns) == found->second.second;
        }
        if (!asCreated)
            throw DbError(QStringLiteral("Каталог-получатель не пуст: в таблице %1 есть строки "
                                         "(%2). Копировать можно только в пустой каталог.")
                              .arg(table.name)
                              .arg(rows));
    }
}

// What moves from one source table into its target table.
struct Plan {
    // source and target point into the table lists held in Copier::run. The two column lists match
    // by position.
    const Table *source;
    const Table *target;
    QStringList sourceColumns;
    QStringList targetColumns;
    qint64 rows = 0;
    Digest digest; // of the source rows, taken as they were read
    bool keyTriggerOff = false;
};

bool sameCatalogue(const QString &a, const QString &b)
{
    // A missing Provider means sqlite on both sides.
    const ConnectionParams x = ConnectionParams::parse(a);
    const ConnectionParams y = ConnectionParams::parse(b);
    const auto provider = [](const ConnectionParams &p) {
        const QString named = p.value(QStringLiteral("Provider"));
        return named.isEmpty() ? QStringLiteral("sqlite") : named.toLower();
    };
    if (provider(x) != provider(y))
        return false;
    const QString dx = x.value(QStringLiteral("Data Source"));
    const QString dy = y.value(QStringLiteral("Data Source"));
    if (provider(x) == QLatin1String("sqlite")) {
        const QFileInfo fx(dx), fy(dy);
        // Files match by canonical path, which resolves links and relative paths. A file that does
        // not exist yet never counts as the same catalogue.
        return fx.exists() && fy.exists() && fx.canonicalFilePath() == fy.canonicalFilePath();
    }
    // Server catalogues match when Data Source and Initial Catalog are equal, ignoring case.
    return dx.compare(dy, Qt::CaseInsensitive) == 0 &&
           x.value(QStringLiteral("Initial Catalog"))
                   .compare(y.value(QStringLiteral("Initial Catalog")), Qt::CaseInsensitive) == 0;
}

class Copier {
public:
    Copier(Connection &source, Connection &target, const CopyProgress &progress)
        : m_source(source), m_target(target), m_progress(progress)
    {
    }

    // Steps run in order: plan every table, check the target is empty, copy all tables, set
    // counters once every row is in, then verify.
    CopyReport run()
    {
        const QList<Table> sourceTables = m_source.tables();
        const QList<Table> targetTables = m_target.tables();
        QList<Plan> plans;
        for (const Table &table : sourceTables) {
            Plan plan;
            plan.source = &table;
            plan.target = findTable(targetTables, table.name);
            plan.rows = m_source.count(table);
            // A source table missing from the target is allowed only when it has no rows. Every
            // source column must exist in the target, while extra target columns get their
            // defaults.
            if (!plan.target) {
                if (plan.rows == 0)
                    continue;
                throw DbError(
                    QStringLiteral("В каталоге-получателе нет таблицы %1.").arg(table.name));
            }
            for (const Column &column : table.columns) {
                const int i = plan.target->columnIndex(column.name);
                if (i < 0)
                    throw DbError(QStringLiteral("В каталоге-получателе нет столбца %1.%2.")
                                      .arg(table.name, column.name));
                plan.sourceColumns << column.name;
                plan.targetColumns << plan.target->columns[i].name;
            }
            // Each row counts twice toward progress, once copied and once verified. For example,
            // 100 rows make a total of 200.
            m_total += plan.rows * 2;
            plans << plan;
        }
        // checkEmpty covers every target table, including ones with no source counterpart.
        checkEmpty(m_target, targetTables);

        for (Plan &plan : plans)
            guarded(plan.source->name, [&] {
                // The trigger is off only while this table is copied, and it is switched back on
                // before the next table.
                plan.keyTriggerOff = m_target.suspendKeyTrigger(*plan.target);
                copy(plan);
                if (plan.keyTriggerOff)
                    m_target.resumeKeyTrigger(*plan.target);
            });
        // Counters once every row is in: the server's key trigger moves a sequence as rows
        // arrive, and the source's counter may be ahead of its largest id.
        for (Plan &plan : plans)
            guarded(plan.source->name, [&] {
                // The larger of both sides, so a target counter never falls behind ids it already
                // holds.
                const qint64 high =
                    qMax(m_source.highestId(*plan.source), m_target.highestId(*plan.target));
                m_target.setCounter(*plan.target, high);
            });
        for (Plan &plan : plans)
            guarded(plan.source->name, [&] { verify(plan); });

        CopyReport report;
        report.tables = int(plans.size());
        for (const Plan &plan : plans)
            report.rows += plan.rows;
        return report;
    }

private:
    // Failures of a table's statements name the table.
    template <typename F> void guarded(const QString &table, F step)
    {
        // Adds the table name to a DbError, keeping its kind and SQL state. Already-prefixed
        // messages, Cancelled and other exceptions pass through unchanged.
        try {
            step();
        } catch (const DbError &error) {
            if (error.message().startsWith(QStringLiteral("Таблица ")))
                throw;
            throw DbError(failureIn(table, error.message()), error.kind(), error.sqlState());
        }
    }

    // Adds to the done count and reports progress. Cancelled is thrown only when a callback is set
    // and returns false.
    void tick(qint64 rows, const QString &table, bool checking = false)
    {
        m_done += rows;
        if (m_progress && !m_progress(CopyStep{m_done, m_total, table, checking}))
            throw Cancelled{};
    }

    void copy(Plan &plan)
    {
        // Clears the rows checkEmpty accepted as a new catalogue's, so seeded rows are replaced by
        // the source's.
        m_target.exec(QStringLiteral("delete from ") + m_target.quote(plan.target->name));
        // A zero tick announces the table before its first batch.
        tick(0, plan.source->name);
        const int width = int(plan.targetColumns.size());
        if (width == 0)
            return;
        // Many rows a statement: the server answers each statement once.
        const int perStatement = qBound(1, 8000 / width, 500);
        QStringList quoted;
        for (const QString &c : plan.targetColumns)
            quoted << m_target.quote(c);
        const QString head =
            QStringLiteral("insert into %1 (%2) values ")
                .arg(m_target.quote(plan.target->name), quoted.join(QStringLiteral(", ")));
        QString one = QStringLiteral("(");
        for (int c = 0; c < width; ++c)
            one += c ? QStringLiteral(", ?") : QStringLiteral("?");
        one += QLatin1Char(')');
        // Prepared inserts cached by row count. Full batches reuse one statement, and a short last
        // batch of a read step gets its own, e.g. 4000 rows in batches of 500 need only the
        // 500-row statement.
        std::map<int, std::unique_ptr<Statement>> statements;
        auto statementFor = [&](int rows) -> Statement & {
            auto &slot = statements[rows];
            if (!slot) {
                QString sql = head;
                for (int r = 0; r < rows; ++r) {
                    if (r)
                        sql += QStringLiteral(", ");
                    sql += one;
                }
                slot = m_target.prepare(sql);
            }
            return *slot;
        };
        m_source.read(*plan.source, plan.sourceColumns, [&](RowStore &rows) {
            // The source digest is taken from the same rows being inserted, so the source is read
            // only once.
            plan.digest.add(rows, width);
            for (int from = 0; from < rows.rowCount(); from += perStatement) {
                const int count = qMin(perStatement, rows.rowCount() - from);
                Statement &insert = statementFor(count);
                for (int r = 0; r < count; ++r)
                    for (int c = 0; c < width; ++c)
                        insert.bind(r * width + c, cellValue(rows.cell(from + r, c)));
                insert.run(nullptr);
                tick(count, plan.source->name);
            }
        });
    }

    void verify(const Plan &plan)
    {
        Digest copied;
        // Reads the copy back through the target's column spellings and reports progress marked as
        // checking.
        m_target.read(*plan.target, plan.targetColumns, [&](RowStore &rows) {
            copied.add(rows, int(plan.targetColumns.size()));
            tick(rows.rowCount(), plan.source->name, true);
        });
        // Read as many as the source counts, and back as many as were read.
        if (plan.digest.rows != plan.rows)
            throw DbError(QStringLiteral("проверка копии не прошла: в источнике строк %1, "
                                         "прочитано %2")
                              .arg(plan.rows)
                              .arg(plan.digest.rows));
        if (copied.rows != plan.digest.rows)
            throw DbError(QStringLiteral("проверка копии не прошла: строк в источнике %1, в "
                                         "копии %2")
                              .arg(plan.digest.rows)
                              .arg(copied.rows));
        if (!(copied == plan.digest))
            throw DbError(QStringLiteral("проверка копии не прошла: значения в копии "
                                         "отличаются от источника"));
    }

    Side m_source;
    Side m_target;
    const CopyProgress &m_progress;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

// The source is read in one snapshot: a read transaction of its own unless one is running.
class SourceSnapshot {
public:
    // An open transaction on the source is used as it is and is not ended here.
    explicit SourceSnapshot(Connection &connection) : m_connection(connection)
    {
        if (connection.inTransaction())
            return;
        // The server reads all tables as of one moment in a read-only repeatable-read transaction.
        // SQLite uses a deferred transaction, whose reads then see one state until it ends.
        const bool server = connection.isServer();
        Side(connection)
            .exec(server ? QStringLiteral("begin isolation level repeatable read, "
                                          "read only")
                         : QStringLiteral("begin"));
        m_began = true;
    }
    ~SourceSnapshot()
    {
        // Rollback only ends the read, since nothing was written. Errors are swallowed because
        // this runs in a destructor.
        if (m_began && m_connection.isOpen()) {
            try {
                Side(m_connection).exec(QStringLiteral("rollback"));
            } catch (const DbError &) {
                // The engine ended it already.
            }
        }
    }
    SourceSnapshot(const SourceSnapshot &) = delete;
    SourceSnapshot &operator=(const SourceSnapshot &) = delete;

private:
    Connection &m_connection;
    bool m_began = false;
};

} // namespace

// schema.sql and catalogue.sql come first when present, then the other .sql files by name. Files
// whose names begin with "demo" are left out.
QStringList CatalogueSchemaFiles()
{
    // The order of scripts/create-db.sh: the tables, the catalogue's description, the rest.
    const QStringList names =
        QDir(SchemaFolder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QStringList files;
    for (const char *first : {"schema.sql", "catalogue.sql"})
        if (names.contains(QLatin1String(first)))
            files << SchemaFolder + QLatin1Char('/') + QLatin1String(first);
    for (const QString &name : names)
        if (name != QLatin1String("schema.sql") && name != QLatin1String("catalogue.sql") &&
            !name.startsWith(QLatin1String("demo")))
            files << SchemaFolder + QLatin1Char('/') + name;
    return files;
}

// Refuses an existing path, then writes the schema into a sibling file and renames it. On any
// failure the sibling and its side files are removed.
void CreateCatalogueFile(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файл уже существует: ") + path);
    const QString part = placeBeside(path);
    try {
        writeSchema(part);
        renameInto(part, path);
    } catch (...) {
        removeWithSideFiles(part);
        throw;
    }
}

// Masks the value of Password or Pwd items only when a value is given. Every other item is kept
// exactly as written, and the items are rejoined with semicolons.
QString ConnectionStringForDisplay(const QString &text)
{
    QStringList items;
    for (const ConnectionItem &item : parseConnectionString(text)) {
        if (item.hasValue &&
            (item.key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
             item.key.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0))
            items << item.key + QStringLiteral("=***");
        else
            items << item.text;
    }
    return items.join(QLatin1Char(';'));
}

CopyReport CopyCatalogue(Connection &source, const QString &to, const CopyProgress &progress)
{
    if (sameCatalogue(source.connectionString(), to))
        throw DbError(QStringLiteral("Каталог нельзя скопировать в самого себя."));
    const ConnectionParams params = ConnectionParams::parse(to);
    const QString provider = params.value(QStringLiteral("Provider"));
    const bool sqlite =
        provider.isEmpty() || provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    const QString file = params.value(QStringLiteral("Data Source"));
    QString part; // the new file being written, renamed to `file` once the copy is in
    // A new file is made only when the target is SQLite and names a file that does not exist yet
    // in an existing folder. Otherwise the target is opened as given and must already hold a
    // schema.
    if (sqlite && !file.isEmpty() && !QFileInfo::exists(file)) {
        if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
            throw DbError(QStringLiteral("Папка не найдена: ") + QFileInfo(file).absolutePath());
        part = placeBeside(file);
    }
    CopyReport report;
    try {
        Connection target;
        if (!part.isEmpty()) {
            writeSchema(part);
            target.setConnectionString(sqliteConnectionString(part));
        } else {
            target.setConnectionString(to);
        }
        target.open();
        {
            // The inner scope ends the transaction and the source snapshot before the target is
            // closed, and the commit comes first.
            SourceSnapshot snapshot(source);
            Transaction transaction(target);
            report = Copier(source, target, progress).run();
            transaction.commit();
        }
        // The target is closed before the rename, so the file is moved with no connection open on
        // it.
        target.close();
        if (!part.isEmpty()) {
            renameInto(part, file);
            report.createdFile = true;
        }
    } catch (const Cancelled &) {
        if (!part.isEmpty())
            removeWithSideFiles(part);
        report = CopyReport();
        report.cancelled = true;
    } catch (...) {
        if (!part.isEmpty())
            removeWithSideFiles(part);
        throw;
    }
    return report;
}

CopyReport CopyCatalogue(const QString &from, const QString &to, const CopyProgress &progress)
{
    // Opens the source from its connection string, then copies as the overload above does.
    Connection source;
    source.setConnectionString(from);
    source.open();
    return CopyCatalogue(source, to, progress);
}

} // namespace db
