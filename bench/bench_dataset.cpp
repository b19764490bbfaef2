// Reading a three-table join into memory: Query::open against a bare sqlite3 step loop over
// the same statement, and the memory the rows take against the raw size of their values.
// Usage: bench_dataset [rows]   (default 1000000)
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Passed unchanged to both sqlite3 and Query: bracket-quoted names, CRLF line breaks and @INF
// aliases. The left joins keep items whose category or status matches nothing, with Null names in
// those columns; that gives 8 columns.
const char *statement =
    "select [T0].id, [T0].[Name], [T0].[Autor], [T0].[Price], [T0].[DateOut], "
    "[T1].[Name] AS [Category@INF], [T2].[Name] AS [Status@INF], [T0].[Category_ID]\r\n"
    "from ([items] AS [T0]\r\n"
    " left join [categories] AS [T1] on [T1].id = [T0].[Category_ID])\r\n"
    " left join [statuses] AS [T2] on [T2].id = [T0].[Status_ID]";

// OK, DONE and ROW all count as success; any other code prints the connection's message and exits
// with status 1.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Everything after "begin;" runs in one transaction, committed at the end. Ids 1 to 8 are
// categories and 1 to 3 are statuses.
void generate(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL;"
                       // A connection opens only a file with the catalogue's two tables.
                       "create table _objects (id INTEGER PRIMARY KEY);"
                       "create table _users (id INTEGER PRIMARY KEY);"
                       "create table categories (id INTEGER PRIMARY KEY, Name VARCHAR(50));"
                       "create table statuses (id INTEGER PRIMARY KEY, Name VARCHAR(30));"
                       "create table items (id INTEGER PRIMARY KEY, Name VARCHAR(200), "
                       "Autor VARCHAR(100), Category_ID INTEGER, Status_ID INTEGER, Price REAL, "
                       "DateOut DATETIME);"
                       "begin;",
                       nullptr, nullptr, nullptr),
          db);
    const char *categories[] = {"Роман",      "Поэзия",  "Детектив", "Фантастика",
                                "Справочник", "История", "Детская",  "Учебник"};
    for (int i = 0; i < 8; ++i) {
        const QByteArray sql = QStringLiteral("insert into categories values (%1, '%2')")
                                   .arg(i + 1)
                                   .arg(QString::fromUtf8(categories[i]))
                                   .toUtf8();
        check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    }
    check(sqlite3_exec(db,
                       "insert into statuses values (1, 'На полке'), (2, 'Выдана'), "
                       "(3, 'Потеряна');",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, "insert into items values (?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                             nullptr),
          db);
    // For row 7: Autor is "Автор 7", Category_ID 7, Status_ID 2, Price 7 × 1.25 = 8.75, DateOut
    // 40007 + 3 × 0.25 = 40007.75. Every tenth row has a Null Autor.
    for (int i = 1; i <= rows; ++i) {
        const QByteArray name = QStringLiteral("Книга номер %1 о разном").arg(i).toUtf8();
        const QByteArray autor = QStringLiteral("Автор %1").arg(i % 5000).toUtf8();
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, because name and autor are destroyed at the
        // end of each iteration.
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (i % 10 == 0)
            sqlite3_bind_null(insert, 3);
        else
            sqlite3_bind_text(insert, 3, autor.constData(), int(autor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, i % 9); // 0 joins nothing
        sqlite3_bind_int(insert, 5, 1 + i % 3);
        sqlite3_bind_double(insert, 6, (i % 1000) * 1.25);
        sqlite3_bind_double(insert, 7, 40000 + (i % 9000) + (i % 4) * 0.25);
        check(sqlite3_step(insert), db);
        // Resets the statement so it can be stepped again with the next row's bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

struct Bare {
    // Time of prepare, stepping and reading, excluding opening and closing the file.
    double ms = 0;
    qint64 rows = 0;
    // Integers and floats count 8 bytes, text its byte length, Null nothing.
    qint64 rawBytes = 0;
    // Adds each integer, each truncated float and the first byte of each text, so every value is
    // actually fetched.
    qint64 checksum = 0;
};

// The reference: prepare, step, read every value once.
Bare bareLoop(const QString &path)
{
    // A connection of its own, apart from Query's, opened without SQLite's internal mutex.
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    QElapsedTimer timer;
    timer.start();
    Bare result;
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr), db);
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++result.rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                result.checksum += sqlite3_column_int64(stmt, c);
                result.rawBytes += 8;
                break;
            case SQLITE_FLOAT:
                result.checksum += qint64(sqlite3_column_double(stmt, c));
                result.rawBytes += 8;
                break;
            case SQLITE_TEXT: {
                const unsigned char *text = sqlite3_column_text(stmt, c);
                const int n = sqlite3_column_bytes(stmt, c);
                // Empty text adds 0 instead of reading a first byte.
                result.checksum += n ? text[0] : 0;
                result.rawBytes += n;
                break;
            }
            default:
                break;
            }
        }
    }
    check(rc, db);
    sqlite3_finalize(stmt);
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return result;
}

// The second field of /proc/self/statm is the count of resident pages, multiplied here by the page
// size. Returns 0 when the file cannot be read or has fewer than two fields.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    std::printf("generating %d rows...\n", rows);
    generate(path, rows);

    db::Connection connection;
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    connection.open();

    Bare best;
    double bestOpen = 0;
    qint64 rssGrowth = 0;
    size_t held = 0;
    int count = 0;
    // Each timing keeps the fastest of five rounds. rssGrowth, held and count keep the last
    // round's values.
    for (int round = 0; round < 5; ++round) {
        const Bare bare = bareLoop(path);
        if (round == 0 || bare.ms < best.ms)
            best = bare;

        // Taken before open; the matching reading comes while the query still holds its rows,
        // before it is destroyed at the end of the block.
        const qint64 before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        {
            db::Query query(&connection);
            query.setSql(QString::fromUtf8(statement));
            query.open();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (round == 0 || ms < bestOpen)
                bestOpen = ms;
            rssGrowth = residentBytes() - before;
            held = query.memoryUsed();
            count = query.recordCount();
        }
    }
    // Both sides ran the same statement, so a mismatch means the dataset lost or gained rows.
    if (count != best.rows) {
        std::fprintf(stderr, "row counts differ: %d vs %lld\n", count, best.rows);
        return 1;
    }
    const double raw = double(best.rawBytes) / double(best.rows);
    std::printf("rows                     %d (8 columns, 3-table join)\n", count);
    std::printf("bare sqlite3 step loop   %.1f ms\n", best.ms);
    std::printf("Query::open              %.1f ms\n", bestOpen);
    std::printf("ratio open / bare        %.2f\n", bestOpen / best.ms);
    std::printf("raw value bytes per row  %.1f\n", raw);
    // Bytes the query reports holding per row, divided by raw bytes per row: 120 held against 60
    // raw prints 2.00.
    std::printf("held bytes per row       %.1f (ratio %.2f)\n", double(held) / count,
                double(held) / count / raw);
    std::printf("RSS growth per row       %.1f (ratio %.2f)\n", double(rssGrowth) / count,
                double(rssGrowth) / count / raw);
    return 0;
}
