// Register "Книги" on a PostgreSQL server over N books, N people and N lending rows (half of
// them returned): metadata load time, and build + execute + load into the dataset against
// psql running the same translated statement in the same run, its rows printed unaligned to
// /dev/null. psql's own start (connecting and creating the Jet functions the statement calls)
// is measured apart and taken off, so the ratio compares the statement alone.
// A throwaway cluster is started for the run (scripts/pg-test-cluster.sh).
// Usage: bench_pg_register [N]
#include "BenchSupport.h"
#include "PgCluster.h"
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"
#include "platform/db/PgDriver.h"
#include "platform/db/Query.h"
#include "register/Register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace {

// Fills a throwaway PostgreSQL database with n books, people and lendings, then loads the register
// "Книги" nine times. Five rounds follow; each times the register's Execute with filter and two
// psql runs, one of the translated statement and one of psql's start alone. The statement script
// is written once, from the first round's executed text, with the Jet functions' SQL placed before
// it. Medians of each series are printed, with the register's time divided by psql's time less its
// start, followed by the statement.
QTextStream out(stdout);

// The extra condition handed to Execute in every round.
const QString filter = QStringLiteral(" and [Table_0].[Del] = 0");

// The first arg fills every %1 with the series text and the second fills %2 with n. Object_ID and
// People_ID stay in 1..n. The bigint cast keeps the products from overflowing 32-bit integers:
// 100000 * 104729 = 10,472,900,000. DateFact is set only for odd x and left null for the other
// half.
void fill(db::Connection &connection, int n)
{
    const QString seq = QStringLiteral("generate_series(1, %1) x").arg(n);
    testsupport::runServerScript(
        connection,
        QStringLiteral(
            "begin;"
            "insert into hl_Category (id, Name) select x, 'Категория ' || x from "
            "generate_series(1, 40) x;"
            "insert into hl_Books (id, ID_Category, Name, Autor, Publishers, Dop) select x, "
            "x % 40 + 1, 'Книга ' || x, 'Автор ' || (x % 5000), 'Издательство ' || (x % 300), "
            "NULL from %1;"
            "insert into hl_People (id, FIO, Adress) select x, 'Человек ' || x, 'Улица ' || "
            "(x % 700) from %1;"
            // Every book lent once, to a person spread over the people; odd rows came back.
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, DateFact) "
            "select 2533, (x::bigint * 7919) % %2 + 1, (x::bigint * 104729) % %2 + 1, "
            "45000 + x % 400, 45014 + x % 400, case when x % 2 = 1 then 45005 + x % 400 end "
            "from %1;"
            "commit;"
            "analyze;")
            .arg(seq)
            .arg(n));
}

// Milliseconds psql takes to run the script, output thrown away; -1 when it fails.
double psqlMs(const testsupport::PgCluster &cluster, const QString &database,
              const QString &scriptPath)
{
    // -X skips psql's start-up file, and -q and -A keep the output quiet and unaligned.
    // ON_ERROR_STOP makes the first failing statement end psql with a non-zero exit code, which
    // the check below turns into -1. The timer starts before the process, so its start and
    // connection are included.
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/null"));
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                   cluster.socketFolder(), QStringLiteral("-p"), cluster.port(),
                   QStringLiteral("-d"), database, QStringLiteral("-f"), scriptPath});
    // waitForFinished(-1) waits with no time limit.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        out << "psql failed: " << process.readAllStandardError() << Qt::endl;
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// True only when the file opened and every byte was written; an existing file is truncated first.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    testsupport::PgCluster *cluster = testsupport::PgCluster::instance();
    if (!cluster) {
        const QString skip = testsupport::PgCluster::skipReason();
        out << "no PostgreSQL cluster: "
            << (skip.isEmpty() ? testsupport::PgCluster::failure() : skip) << Qt::endl;
        // A non-empty skip reason counts as a skipped run with status 0.
        return skip.isEmpty() ? 1 : 0;
    }
    testsupport::PgDatabase database(cluster, true);
    std::unique_ptr<db::Connection> connection = database.connect();
    QElapsedTimer timer;
    timer.start();
    fill(*connection, n);
    out << "N = " << n << ", generated in " << timer.elapsed() << " ms" << Qt::endl;

    TRegister reg(connection.get());
    reg.UserId = 1;
    std::vector<double> loads;
    // Nine loads on one register object; the median keeps a single slow load from deciding the
    // figure.
    for (int i = 0; i < 9; ++i) {
        timer.restart();
        reg.Load(QStringLiteral("Книги"));
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // MainTable stays null when the load failed.
    if (!reg.MainTable) {
        out << "register not loaded" << Qt::endl;
        return 1;
    }

    QTemporaryDir dir;
    const QString statementScript = dir.filePath(QStringLiteral("statement.sql"));
    const QString startScript = dir.filePath(QStringLiteral("start.sql"));
    // The trailing ";" ends the functions' SQL as a statement of its own. The start script adds
    // only "select 1", so it times psql's connection and function creation without the register's
    // statement.
    const QByteArray functions = QByteArray(db::PgDriver::jetFunctionsSql()) + "\n;\n";
    if (!writeFile(startScript, functions + "select 1;\n")) {
        out << "cannot write " << startScript << Qt::endl;
        return 1;
    }

    std::vector<double> ours, shells, starts;
    int rows = 0;
    QByteArray serverText;
    for (int i = 0; i < 5; ++i) {
        // Closing before the timer makes each Execute open afresh; closing after reading the count
        // and text frees the rows before psql runs.
        reg.ResultQuery->close();
        timer.restart();
        db::Query &q = reg.Execute(filter, true, false);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = q.recordCount();
        const QString executed = q.sql();
        reg.ResultQuery->close();

        // Only the first round translates and writes the script; later rounds run the same file
        // again.
        if (serverText.isEmpty()) {
            const QByteArray translated = connection->driver()->translate(executed).toUtf8();
            int offset = 0;
            const db::PgStatementText text = db::nextPgStatement(translated, offset);
            // psql would need values for named parameters, so a statement with any ends the run.
            if (!text.parameterNames.isEmpty()) {
                out << "the statement has parameters; psql cannot run it as it is" << Qt::endl;
                return 1;
            }
            serverText = text.sql;
            if (!writeFile(statementScript, functions + serverText + "\n;\n")) {
                out << "cannot write " << statementScript << Qt::endl;
                return 1;
            }
        }
        // Both psql runs follow the register's run in every round; a failed run adds -1 to its
        // series.
        shells.push_back(psqlMs(*cluster, database.name(), statementScript));
        starts.push_back(psqlMs(*cluster, database.name(), startScript));
    }

    const double load = bench::median(loads);
    const double mine = bench::median(ours);
    const double shell = bench::median(shells);
    const double start = bench::median(starts);
    out << "metadata load of \"Книги\": " << load << " ms (median of 9)" << Qt::endl;
    out << "build + execute + load into dataset: " << mine << " ms, " << rows << " rows"
        << Qt::endl;
    // For example, ours at 600 ms against psql at 500 ms, 100 ms of it start, gives 1.50 for the
    // statement alone and 1.20 against the whole run.
    out << "psql, statement to /dev/null: " << shell << " ms in all, " << start
        << " ms of it psql's start; ratio " << mine / (shell - start) << " (" << mine / shell
        << " against the whole psql run)" << Qt::endl;
    out << "statement:" << Qt::endl << QString::fromUtf8(serverText) << Qt::endl;
    return 0;
}
