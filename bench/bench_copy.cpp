// Moving a catalogue of 100,000 items from the file to the server: CopyCatalogue against two
// bare libpq loaders of the same rows into the same kind of database, measured in the same
// run on a throwaway cluster (scripts/pg-test-cluster.sh): COPY FROM STDIN, the fastest way
// in, and one prepared INSERT a row. The copy does more than either (it reads every row back
// and compares digests before the commit), which the ratios include.
// Usage: bench_copy [items]   (default 100000)
#include "BenchSupport.h"
#include "platform/db/CatalogueCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Prints the message and ends the process with status 1. Being [[noreturn]], it lets callers
// continue after an error check without a return path.
[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_copy: %s\n", what.toUtf8().constData());
    std::exit(1);
}

// sqlite3_exec runs every statement in sql in turn and stops at the first failure, whose message
// is passed to fail.
void sqliteExec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        fail(QString::fromUtf8(error));
}

// Books, audio, video and other things in the proportions of a household, people, and a
// lending row for every fifth item.
void fill(const QString &path, int items)
{
    // With items = 100,000, the series holds 1 to 70,000. That gives 70,000 books, 10,000 each of
    // audio, video and other, 20,000 lending rows with Object_ID 5 to 100,000, 2,000 people and 20
    // categories. Every %-sign used as SQL modulo is followed by a space, so arg fills only %1, %2
    // and %3. hex(randomblob(6)) makes book names differ from run to run.
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        fail(QStringLiteral("cannot open ") + path);
    const QByteArray sql = QStringLiteral(R"(
BEGIN;
CREATE TEMP TABLE series (value INTEGER PRIMARY KEY);
WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < %1)
  INSERT INTO series SELECT value FROM s;
INSERT INTO hl_Category (id, Name) SELECT value, 'Категория ' || value FROM series WHERE value <= 20;
INSERT INTO hl_People (id, FIO, Adress, Status)
  SELECT value, 'Читатель № ' || value, 'ул. Садовая, д. ' || (value % 90), value % 5 + 1
  FROM series WHERE value <= 2000;
INSERT INTO hl_Books (id, ID_Category, Name, Autor, Publishers, Dop, DateCreate)
  SELECT value, value % 20 + 1, 'Книга «' || hex(randomblob(6)) || '» том ' || value,
         'Автор ' || (value % 5000), 'Издательство ' || (value % 300),
         CASE WHEN value % 7 = 0 THEN 'Подарок; прочитана ' || value END,
         44000 + value / 37.0
  FROM series WHERE value <= %1;
INSERT INTO hl_Audio (id, ID_TypeAudio, Solution, category_id)
  SELECT value, value % 4 + 1, 'Альбом ' || value, value % 6 + 1 FROM series WHERE value <= %2;
INSERT INTO hl_Video (id, ID_TypeVideo, Solution, Category_id)
  SELECT value, value % 4 + 1, 'Фильм ' || value, value % 6 + 1 FROM series WHERE value <= %2;
INSERT INTO hl_Other (id, ID_TypeOther, Name) SELECT value, value % 6 + 1, 'Вещь ' || value
  FROM series WHERE value <= %2;
INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, DateFact)
  SELECT 2533, value * 5, value % 2000 + 1, 44500 + value % 900, 44514 + value % 900,
         CASE WHEN value % 3 = 0 THEN NULL ELSE 44520 + value % 900 END
  FROM series WHERE value <= %3;
COMMIT;
)")
                               .arg(items * 7 / 10)
                               .arg(items / 10)
                               .arg(items / 5)
                               .toUtf8();
    sqliteExec(db, sql.constData());
    sqlite3_close(db);
}

// The throwaway cluster of the tests, stopped when the benchmark ends.
class Cluster {
public:
    // Starts the cluster through the script, then reads the key=value lines it wrote to pg.env.
    // Lines with no '=' or with nothing before it are skipped, and everything after the first '='
    // is the value, so "a=b=c" stores "b=c" under "a". When the key "absent" holds a reason,
    // m_started stays false and the destructor issues no stop.
    explicit Cluster(const QString &folder) : m_env(folder + QStringLiteral("/pg.env"))
    {
        run(QStringLiteral("start"));
        QFile env(m_env);
        if (!env.open(QIODevice::ReadOnly))
            fail(QStringLiteral("no cluster description"));
        for (const QByteArray &line : env.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                m_values.insert(QString::fromUtf8(line.left(eq)),
                                QString::fromUtf8(line.mid(eq + 1)));
        }
        // Without the server programs there is nothing to measure; the other benchmarks
        // still run.
        m_absent = m_values.value(QStringLiteral("absent"));
        if (!m_absent.isEmpty())
            return;
        m_started = true;
    }
    // Stops the cluster only if the constructor reached the point where it marked it started.
    ~Cluster()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }
    QString absent() const { return m_absent; }
    QString value(const QString &key) const { return m_values.value(key); }
    // The same socket and port as connect, in the connection-string form that CopyCatalogue takes.
    QString connectionString(const QString &database) const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;"
                              "Integrated Security=SSPI;")
            .arg(value(QStringLiteral("socket")), value(QStringLiteral("port")), database);
    }
    // The caller owns the returned connection and must PQfinish it. Any status other than
    // CONNECTION_OK exits through fail.
    PGconn *connect(const QString &database) const
    {
        const QByteArray info =
            QStringLiteral("host=%1 port=%2 dbname=%3")
                .arg(value(QStringLiteral("socket")), value(QStringLiteral("port")), database)
                .toUtf8();
        PGconn *conn = PQconnectdb(info.constData());
        if (PQstatus(conn) != CONNECTION_OK)
            fail(QString::fromUtf8(PQerrorMessage(conn)));
        return conn;
    }
    // A new database holding the server catalogue, as an administrator makes one.
    void createCatalogue(const QString &name) const
    {
        // CREATE DATABASE runs from the postgres database. name and the template are spliced in
        // unquoted, so they must be plain lower-case identifiers such as by_copy.
        PGconn *conn = connect(QStringLiteral("postgres"));
        exec(conn, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                       .arg(name, value(QStringLiteral("template"))));
        PQfinish(conn);
    }
    // Accepts a command result or a row result; any other status ends the process with the
    // server's message.
    static void exec(PGconn *conn, const QString &sql)
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(r)));
        PQclear(r);
    }

private:
    // The script's error output goes to this process's stderr. It waits with no time limit, and a
    // non-zero exit is fatal.
    void run(const QString &action) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
            QStringLiteral("bash"),
            {QStringLiteral(LUMBREL_SOURCE_DIR "/scripts/pg-test-cluster.sh"), action, m_env});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            fail(QStringLiteral("pg-test-cluster.sh ") + action + QStringLiteral(" failed"));
    }
    // Path of the description file; it is both passed to the script and read back by the
    // constructor.
    QString m_env;
    QHash<QString, QString> m_values;
    // Empty when the server programs exist; otherwise the reason printed when the benchmark is
    // skipped.
    QString m_absent;
    bool m_started = false;
};

// One table of the file as text values (null pointers for Null), the way libpq sends them.
struct TableRows {
    QByteArray name;
    QList<QByteArray> columns;
    // Each value in the text form the loaders send; a Null is an empty entry here and is marked in
    // nulls.
    QList<QList<QByteArray>> rows;
    // Parallel to rows: nulls[i][c] is true when rows[i][c] stands for Null.
    QList<QList<bool>> nulls;
};

// Reads every non-internal table, in name order, into memory through a read-only connection. Table
// and column names are lower-cased to match PostgreSQL's folding of unquoted identifiers. Blobs
// become \x plus hex, the bytea hex input form. Floats use 17 significant digits so they
// round-trip exactly; 44000 + 1 / 37.0 prints as 44000.027027027027. Tables with no rows are left
// out, so neither loader touches them.
QList<TableRows> readFile(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        fail(QStringLiteral("cannot open ") + path);
    QList<QByteArray> names;
    sqlite3_stmt *list = nullptr;
    sqlite3_prepare_v2(db,
                       "select name from sqlite_master where type = 'table' and name not like "
                       "'sqlite%' order by name",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        names << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    QList<TableRows> tables;
    for (const QByteArray &name : names) {
        TableRows table;
        table.name = name.toLower();
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, ("select * from \"" + name + "\"").constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c)
            table.columns << QByteArray(sqlite3_column_name(stmt, c)).toLower();
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QList<QByteArray> row;
            QList<bool> nulls;
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(stmt, c);
                nulls << (type == SQLITE_NULL);
                if (type == SQLITE_BLOB)
                    row << "\\x" +
                               QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                          sqlite3_column_bytes(stmt, c))
                                   .toHex();
                else if (type == SQLITE_FLOAT)
                    row << QByteArray::number(sqlite3_column_double(stmt, c), 'g', 17);
                else
                    row << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                      sqlite3_column_bytes(stmt, c));
            }
            table.rows << row;
            table.nulls << nulls;
        }
        sqlite3_finalize(stmt);
        if (!table.rows.isEmpty())
            tables << table;
    }
    sqlite3_close(db);
    return tables;
}

// Applies the COPY text-format escapes: a backslash is doubled, and tab, newline and carriage
// return, which would otherwise end a column or row, become \t, \n and \r. For example, "a<TAB>b"
// is sent as "a\tb". Every other byte, including UTF-8, passes through unchanged.
QByteArray copyEscaped(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The same rows through COPY FROM STDIN, in one transaction, over the new catalogue's rows.
void loadByCopy(PGconn *conn, const QList<TableRows> &tables)
{
    // One transaction around every table, so the deletes and the loads commit together.
    Cluster::exec(conn, QStringLiteral("BEGIN"));
    for (const TableRows &t : tables) {
        // Empties the table first, so afterwards it holds only the file's rows.
        Cluster::exec(conn, QStringLiteral("DELETE FROM ") + QString::fromUtf8(t.name));
        const QByteArray sql = "COPY " + t.name + " (" + t.columns.join(", ") + ") FROM STDIN";
        PGresult *r = PQexec(conn, sql.constData());
        // The server must answer COPY FROM STDIN with the copy-in state before any data is sent.
        if (PQresultStatus(r) != PGRES_COPY_IN)
            fail(QString::fromUtf8(PQresultErrorMessage(r)));
        PQclear(r);
        QByteArray buffer;
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                if (c)
                    buffer += '\t';
                // Columns are separated by tabs and a row ends with a newline; \N is the COPY
                // marker for Null.
                buffer += t.nulls[i][c] ? QByteArray("\\N") : copyEscaped(t.rows[i][c]);
            }
            buffer += '\n';
            // Sends the data in chunks of just over 64 KiB (1 << 16 = 65,536 bytes) rather than
            // building each table's data whole.
            if (buffer.size() > (1 << 16)) {
                PQputCopyData(conn, buffer.constData(), int(buffer.size()));
                buffer.clear();
            }
        }
        // Sends the remainder, possibly empty, and then ends the copy without an error message.
        // Every result that follows must be a command result before the next table starts.
        PQputCopyData(conn, buffer.constData(), int(buffer.size()));
        PQputCopyEnd(conn, nullptr);
        while (PGresult *end = PQgetResult(conn)) {
            if (PQresultStatus(end) != PGRES_COMMAND_OK)
                fail(QString::fromUtf8(PQresultErrorMessage(end)));
            PQclear(end);
        }
    }
    Cluster::exec(conn, QStringLiteral("COMMIT"));
}

// The same rows, one prepared INSERT each, in one transaction.
void loadByInsert(PGconn *conn, const QList<TableRows> &tables)
{
    Cluster::exec(conn, QStringLiteral("BEGIN"));
    for (const TableRows &t : tables) {
        Cluster::exec(conn, QStringLiteral("DELETE FROM ") + QString::fromUtf8(t.name));
        // With three columns this builds "INSERT INTO t (a, b, c) VALUES ($1, $2, $3)".
        QByteArray sql = "INSERT INTO " + t.name + " (" + t.columns.join(", ") + ") VALUES (";
        for (qsizetype c = 0; c < t.columns.size(); ++c)
            sql += (c ? ", $" : "$") + QByteArray::number(c + 1);
        sql += ")";
        // One prepared statement per table, named after it. Table names differ, so the names do
        // not clash on this connection.
        const QByteArray statement = "ins_" + t.name;
        PGresult *p =
            PQprepare(conn, statement.constData(), sql.constData(), int(t.columns.size()), nullptr);
        if (PQresultStatus(p) != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(p)));
        PQclear(p);
        std::vector<const char *> values(size_t(t.columns.size()));
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                values[size_t(c)] = t.nulls[i][c] ? nullptr : t.rows[i][c].constData();
            // Text-format parameters, so lengths and formats are left null, and results come back
            // in text form.
            PGresult *r = PQexecPrepared(conn, statement.constData(), int(t.columns.size()),
                                         values.data(), nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                fail(QString::fromUtf8(PQresultErrorMessage(r)));
            PQclear(r);
        }
    }
    Cluster::exec(conn, QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // toInt yields 0 for text that is not a number.
    const int items = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("catalogue.db"));
    db::CreateCatalogueFile(file);
    fill(file, items);
    // Started only after the file is filled. With no server programs, the run ends here with
    // status 0.
    Cluster cluster(folder.path());
    if (!cluster.absent().isEmpty()) {
        out << "bench_copy skipped: " << cluster.absent() << "\n";
        return 0;
    }

    // The file is read before any timing starts, so the two libpq loaders are timed on rows
    // already in memory.
    const QList<TableRows> tables = readFile(file);
    qint64 rows = 0;
    // The expected total, checked against the count that CopyCatalogue reports.
    for (const TableRows &t : tables)
        rows += t.rows.size();

    // Each way once, into a database of its own; the order varies the cache's warmth the least.
    cluster.createCatalogue(QStringLiteral("by_copy"));
    cluster.createCatalogue(QStringLiteral("by_insert"));
    cluster.createCatalogue(QStringLiteral("by_lumbrel"));
    QElapsedTimer timer;

    // Each loader connects before its timer starts and disconnects after its timer stops, so its
    // time excludes connecting.
    PGconn *conn = cluster.connect(QStringLiteral("by_copy"));
    timer.start();
    loadByCopy(conn, tables);
    const double copySeconds = bench::seconds(timer);
    PQfinish(conn);

    conn = cluster.connect(QStringLiteral("by_insert"));
    timer.start();
    loadByInsert(conn, tables);
    const double insertSeconds = bench::seconds(timer);
    PQfinish(conn);

    timer.start();
    // Timed from start to finish, including opening both ends, reading the file and the read-back
    // check.
    const db::CopyReport report = db::CopyCatalogue(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(file),
        cluster.connectionString(QStringLiteral("by_lumbrel")));
    const double lumbrelSeconds = bench::seconds(timer);
    if (report.rows != rows)
        fail(QStringLiteral("copied %1 rows of %2").arg(report.rows).arg(rows));

    out << "Catalogue of " << items << " items, " << rows << " rows in " << report.tables
        << " tables, SQLite -> PostgreSQL\n";
    // Rows per second are truncated to whole numbers. A ratio above 1 means CopyCatalogue is
    // slower: 2.00 s against 0.50 s prints 4.00x.
    out << QStringLiteral("  CopyCatalogue (with read-back check): %1 s, %2 rows/s\n")
               .arg(lumbrelSeconds, 0, 'f', 2)
               .arg(qint64(double(rows) / lumbrelSeconds));
    out << QStringLiteral("  libpq COPY FROM STDIN:                %1 s, %2 rows/s   ratio %3x\n")
               .arg(copySeconds, 0, 'f', 2)
               .arg(qint64(double(rows) / copySeconds))
               .arg(lumbrelSeconds / copySeconds, 0, 'f', 2);
    out << QStringLiteral("  libpq prepared INSERT a row:          %1 s, %2 rows/s   ratio %3x\n")
               .arg(insertSeconds, 0, 'f', 2)
               .arg(qint64(double(rows) / insertSeconds))
               .arg(lumbrelSeconds / insertSeconds, 0, 'f', 2);
    return 0;
}
