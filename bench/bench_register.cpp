// Register "Книги" over N books, N people and N lending rows (half of them returned):
// metadata load time, and build + execute + load into the dataset against references
// measured in the same run on the same statement:
//   - a bare sqlite3_step loop over the translated text with our Jet functions registered;
//   - the sqlite3 shell printing the statement to /dev/null, the Jet Now() of the
//     catalogue's holder expression written as its SQLite equivalent (the shell has no
//     Jet functions).
// Usage: bench_register [template.db] [N]
#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteFunctions.h"
#include "register/Register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Copies the catalogue template to a temporary file and fills it through db::Connection with n
// books, people and lendings. It then loads the register "Книги" nine times and runs five rounds.
// Each round times the register's Execute, then bareStep on the JetTranslator text of the executed
// statement, then the sqlite3 shell on the same text with Now() rewritten. The medians of each
// series and their ratios are printed, followed by the statement and SQLite's query plan for it.
QTextStream out(stdout);

const QString filter = QStringLiteral(" and [Table_0].[Del] = 0");

// The recursive CTE in seq counts x from 1 to n and heads three of the inserts; the categories get
// their own count to 40. The last arg fills both %1 with n, which keeps Object_ID and People_ID in
// 1..n. SQLite's 64-bit integers hold x * 104729 without a cast. All four inserts share one
// transaction, and ANALYZE follows the commit so the planner has statistics for the filled tables.
void fill(db::Connection &connection, int n)
{
    db::Query q(&connection);
    q.setParamCheck(false);
    const QString seq = QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + "
                                       "1 FROM seq WHERE x < %1) ")
                            .arg(n);
    connection.beginTransaction();
    q.setSql(QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq "
                            "WHERE x < 40) INSERT INTO hl_Category (id, Name) SELECT x, "
                            "'Категория ' || x FROM seq"));
    q.execSql();
    q.setSql(seq + QStringLiteral("INSERT INTO hl_Books (id, ID_Category, Name, Autor, Publishers, "
                                  "Dop) SELECT x, x % 40 + 1, 'Книга ' || x, 'Автор ' || (x % "
                                  "5000), 'Издательство ' || (x % 300), NULL FROM seq"));
    q.execSql();
    q.setSql(seq + QStringLiteral("INSERT INTO hl_People (id, FIO, Adress) SELECT x, 'Человек ' "
                                  "|| x, 'Улица ' || (x % 700) FROM seq"));
    q.execSql();
    // Every book lent once, to a person spread over the people; odd rows came back.
    q.setSql(seq +
             QStringLiteral("INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, "
                            "DatePlan, DateFact) SELECT 2533, (x * 7919) % %1 + 1, (x * 104729) "
                            "% %1 + 1, 45000 + x % 400, 45014 + x % 400, CASE WHEN x % 2 = 1 "
                            "THEN 45005 + x % 400 END FROM seq")
                 .arg(n));
    q.execSql();
    connection.commit();
    connection.execute(QStringLiteral("ANALYZE"));
}

// Steps through every row of the translated statement with our functions registered.
double bareStep(const QString &path, const QString &sql, int &rows)
{
    // Each call opens the file read-only on a connection of its own. The timer starts before
    // prepare, so preparing counts. On a failed prepare -1 is returned and rows is left untouched.
    // Any step result other than SQLITE_ROW, an error included, ends the loop.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    db::registerJetFunctions(db);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        out << "prepare failed: " << sqlite3_errmsg(db) << Qt::endl;
        sqlite3_close(db);
        return -1;
    }
    rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c); // the shell reads every value as text too
        ++rows;
    }
    sqlite3_finalize(stmt);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// Prints the id, parent and detail columns of each EXPLAIN QUERY PLAN row, indented. A failed
// prepare prints nothing, and finalizing the null statement that follows it does no harm.
void printPlan(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    db::registerJetFunctions(db);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << "  " << sqlite3_column_int(stmt, 0) << " " << sqlite3_column_int(stmt, 1) << " "
                << reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)) << Qt::endl;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without arguments, the template is looked for under tests beside the build, and N is 100000.
    const QString source =
        args.size() > 1 ? args.at(1)
                        : app.applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    const int n = args.size() > 2 ? args.at(2).toInt() : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(source, path)) {
        out << "cannot copy the catalogue " << source << Qt::endl;
        return 1;
    }
    // Read and write for the owner make the copy writable whatever the template's permissions
    // were.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    QElapsedTimer timer;
    timer.start();
    fill(connection, n);
    out << "N = " << n << ", generated in " << timer.elapsed() << " ms" << Qt::endl;

    TRegister reg(&connection);
    reg.UserId = 1;
    std::vector<double> loads;
    for (int i = 0; i < 9; ++i) {
        timer.restart();
        reg.Load(QStringLiteral("Книги"));
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (!reg.MainTable) {
        out << "register not loaded" << Qt::endl;
        return 1;
    }

    std::vector<double> ours;
    std::vector<double> steps;
    std::vector<double> shells;
    int rows = 0;
    int stepRows = 0;
    QString executed;
    for (int i = 0; i < 5; ++i) {
        // Closing before the timer makes each Execute open afresh; the second close frees the rows
        // before the references run.
        reg.ResultQuery->close();
        timer.restart();
        db::Query &q = reg.Execute(filter, true, false);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = q.recordCount();
        executed = q.sql();
        reg.ResultQuery->close();

        // Translated each round from that round's executed text; bareStep and the shell get the
        // same translation.
        const QString translated = db::JetTranslator::translateText(executed);
        steps.push_back(bareStep(path, translated, stepRows));
        QString forShell = translated;
        // A plain text replacement, so only the exact spelling Now() is rewritten.
        forShell.replace(QStringLiteral("Now()"),
                         QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
        shells.push_back(bench::shellMs(path, forShell, out));
    }

    const double load = bench::median(loads);
    const double mine = bench::median(ours);
    const double step = bench::median(steps);
    const double sh = bench::median(shells);
    out << "metadata load of \"Книги\": " << load << " ms (median of 9)" << Qt::endl;
    out << "build + execute + load into dataset: " << mine << " ms, " << rows << " rows"
        << Qt::endl;
    // The ratios are ours over the reference, so above 1 means the register is slower: 300 ms
    // against 200 ms prints 1.5.
    out << "bare sqlite3_step with our Jet functions: " << step << " ms, " << stepRows
        << " rows; ratio " << mine / step << Qt::endl;
    out << "sqlite3 shell (Now() as its SQLite equivalent) to /dev/null: " << sh << " ms; ratio "
        << mine / sh << Qt::endl;
    out << "statement:" << Qt::endl << executed << Qt::endl;
    out << "query plan:" << Qt::endl;
    printPlan(path, db::JetTranslator::translateText(executed));
    return 0;
}
