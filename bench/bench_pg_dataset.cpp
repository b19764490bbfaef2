// Reading a three-table join of a PostgreSQL server into memory: Query::open against bare
// libpq loops over the same translated statement in the same run (the whole result at once
// with PQexec, and row by row in single-row mode as the driver reads it), each reading every
// value once.
// A throwaway cluster is started for the run (scripts/pg-test-cluster.sh).
// Usage: bench_pg_dataset [rows]   (default 1000000)
#include "PgCluster.h"
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"
#include "platform/db/PgDriver.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>

namespace {

// Generates three related tables on a throwaway PostgreSQL cluster, then reads one bracketed join
// of them three ways on the same connection. The three ways are bare libpq taking the whole result
// at once, bare libpq in single-row mode, and db::Query::open on the untranslated text. Each of
// five rounds runs all three in that order, and the fastest time of each is kept. The row counts
// must agree before the times are printed, along with open's ratio against the faster bare loop
// and the bytes the query holds per row.
const char *statement =
    "select [T0].id, [T0].[Name], [T0].[Autor], [T0].[Price], [T0].[DateOut], "
    "[T1].[Name] AS [Category@INF], [T2].[Name] AS [Status@INF], [T0].[Category_ID]\r\n"
    "from ([items] AS [T0]\r\n"
    " left join [categories] AS [T1] on [T1].id = [T0].[Category_ID])\r\n"
    " left join [statuses] AS [T2] on [T2].id = [T0].[Status_ID]";

// Category_ID is i % 9, so rows where it is 0 (i = 9, 18, ...) find no category and the left join
// yields null. Every tenth Autor is null. Status_ID 1 + i % 3 always matches one of the three
// statuses.
void generate(db::Connection &connection, int rows)
{
    testsupport::runServerScript(
        connection,
        QStringLiteral(
            "create table categories (id integer primary key, Name varchar(50));"
            "create table statuses (id integer primary key, Name varchar(30));"
            "create table items (id integer primary key, Name varchar(200), Autor varchar(100), "
            "Category_ID integer, Status_ID integer, Price double precision, DateOut "
            "double precision);"
            "insert into categories values (1, 'Роман'), (2, 'Поэзия'), (3, 'Детектив'), "
            "(4, 'Фантастика'), (5, 'Справочник'), (6, 'История'), (7, 'Детская'), "
            "(8, 'Учебник');"
            "insert into statuses values (1, 'На полке'), (2, 'Выдана'), (3, 'Потеряна');"
            "insert into items select i, 'Книга номер ' || i || ' о разном', case when i % 10 "
            "= 0 then null else 'Автор ' || (i % 5000) end, i % 9, 1 + i % 3, (i % 1000) * "
            "1.25, 40000 + (i % 9000) + (i % 4) * 0.25 from generate_series(1, %1) i;"
            "analyze;")
            .arg(rows));
}

// Running totals of one bare loop; the checksum gives every value that is read a use.
struct Bare {
    double ms = 0;
    qint64 rows = 0;
    qint64 checksum = 0;
};

// Null cells are skipped; every other cell adds its length and its first byte to the checksum. In
// single-row mode this runs once per one-row result, and the final empty result adds nothing.
void readRows(const PGresult *result, Bare &bare)
{
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    for (int r = 0; r < count; ++r) {
        ++bare.rows;
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c))
                continue;
            const char *value = PQgetvalue(result, r, c);
            bare.checksum += PQgetlength(result, r, c) + value[0];
        }
    }
}

// The reference: one statement, every value read once.
Bare bareLoop(PGconn *conn, const QByteArray &sql, bool singleRow)
{
    Bare bare;
    QElapsedTimer timer;
    timer.start();
    // No parameters are sent; if the query cannot be dispatched, the process ends.
    if (!PQsendQueryParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    // libpq accepts single-row mode only between sending the query and the first PQgetResult.
    if (singleRow)
        PQsetSingleRowMode(conn);
    // Results are drained until PQgetResult returns null; the connection takes no next command
    // before that, and the Query below shares this connection.
    while (PGresult *result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            readRows(result, bare);
        } else {
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(result));
            std::exit(1);
        }
        PQclear(result);
    }
    // The time covers sending the query, waiting for it and reading every result.
    bare.ms = double(timer.nsecsElapsed()) / 1e6;
    return bare;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    testsupport::PgCluster *cluster = testsupport::PgCluster::instance();
    // A non-empty skip reason ends with status 0 as a skipped run; otherwise the cluster's failure
    // is printed and the status is 1.
    if (!cluster) {
        const QString skip = testsupport::PgCluster::skipReason();
        std::printf("no PostgreSQL cluster: %s\n",
                    qPrintable(skip.isEmpty() ? testsupport::PgCluster::failure() : skip));
        return skip.isEmpty() ? 1 : 0;
    }
    testsupport::PgDatabase database(cluster);
    std::unique_ptr<db::Connection> connection = database.connect();
    std::printf("generating %d rows...\n", rows);
    generate(*connection, rows);

    // The bare loops send the first statement of the driver's own translation, taken from offset
    // 0. They also run on the driver's own PGconn, so all three paths send the same server text
    // over one session.
    const QByteArray translated =
        connection->driver()->translate(QString::fromUtf8(statement)).toUtf8();
    int offset = 0;
    const QByteArray serverText = db::nextPgStatement(translated, offset).sql;
    PGconn *conn = static_cast<db::PgDriver *>(connection->driver())->handle();

    Bare whole, single;
    double bestOpen = 0;
    int count = 0;
    size_t held = 0;
    for (int round = 0; round < 5; ++round) {
        const Bare w = bareLoop(conn, serverText, false);
        if (round == 0 || w.ms < whole.ms)
            whole = w;
        const Bare s = bareLoop(conn, serverText, true);
        if (round == 0 || s.ms < single.ms)
            single = s;
        QElapsedTimer timer;
        timer.start();
        // The timing covers constructing the query, setting its text and opening it; count and
        // held bytes come from the last round's query.
        db::Query query(connection.get());
        query.setSql(QString::fromUtf8(statement));
        query.open();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (round == 0 || ms < bestOpen)
            bestOpen = ms;
        count = query.recordCount();
        held = query.memoryUsed();
    }
    // A mismatch ends with status 1 before any time is printed.
    if (count != whole.rows || count != single.rows) {
        std::fprintf(stderr, "row counts differ: %d vs %lld / %lld\n", count, whole.rows,
                     single.rows);
        return 1;
    }
    // The ratio compares open with the faster bare mode: open at 1350 ms against whole at 900 ms
    // and single at 1100 ms prints 1.50.
    const double bare = std::min(whole.ms, single.ms);
    std::printf("rows                          %d (8 columns, 3-table join)\n", count);
    std::printf("bare libpq, whole result      %.1f ms\n", whole.ms);
    std::printf("bare libpq, single-row mode   %.1f ms\n", single.ms);
    std::printf("Query::open                   %.1f ms\n", bestOpen);
    std::printf("ratio open / faster bare      %.2f\n", bestOpen / bare);
    std::printf("held bytes per row            %.1f\n", double(held) / count);
    return 0;
}
