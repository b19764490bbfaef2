// A text condition on the book's name ("Содержит подстроку", a Cyrillic pattern) applied
// through the register "Книги" over N books: the statement built with the condition,
// stripped, executed and every row loaded into the dataset, against the sqlite3 shell
// running the same stripped and translated statement to /dev/null with the engine's own
// (ASCII-folding) LIKE, in the same run. The pattern is written in the letter case the
// names use, so both count the same rows.
// Usage: bench_filter_text [template.db] [N]   (default N = 1000000)
#include "BenchSupport.h"
#include "filter/TextFilterCondition.h"
#include "meta/MetaTable.h"
#include "meta/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/Query.h"
#include "register/Register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);

// The same letters are searched by the register's condition and by the shell's LIKE.
const QString pattern = QStringLiteral("каз"); // of "Сказки": about one name in sixteen

// N books named from two of 32 words and a number, 1,000 people, N / 10 lending rows.
void fill(db::Connection &connection, int n)
{
    const QString words = QStringLiteral(
        "'Книга','книжка','Война','мир','Мастер','Маргарита','Anna','Karenina','The','Book',"
        "'of','Records','Ёлка','Пушкин','Stories','Сказки','детские','Кино','Hobbit','Lord',"
        "'Rings','Остров','сокровищ','Dune','Солярис','Пикник','обочине','Тёмная','башня',"
        "'Cinema','Paradise','Лес'");
    db::Query q(&connection);
    q.setParamCheck(false);
    const QString seq = QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + "
                                       "1 FROM seq WHERE x < %1) ");
    connection.beginTransaction();
    q.setSql(QStringLiteral("CREATE TEMP TABLE w (i INTEGER PRIMARY KEY, t TEXT)"));
    q.execSql();
    const QStringList list = words.split(QLatin1Char(','));
    for (int i = 0; i < list.size(); ++i) {
        q.setSql(QStringLiteral("INSERT INTO w VALUES (%1, %2)").arg(i).arg(list.at(i)));
        q.execSql();
    }
    q.setSql(seq.arg(40) + QStringLiteral("INSERT INTO hl_Category (id, Name) SELECT x, "
                                          "'Категория ' || x FROM seq"));
    q.execSql();
    q.setSql(seq.arg(n) +
             QStringLiteral("INSERT INTO hl_Books (id, ID_Category, Name, Autor, Publishers) "
                            "SELECT x, x % 40 + 1, (SELECT t FROM w WHERE i = (x * 7919) % 32) || "
                            "' ' || (SELECT t FROM w WHERE i = (x * 104729) % 31) || ' ' || x, "
                            "'Автор ' || (x % 5000), 'Издательство ' || (x % 300) FROM seq"));
    q.execSql();
    q.setSql(seq.arg(1000) + QStringLiteral("INSERT INTO hl_People (id, FIO, Adress) SELECT x, "
                                            "'Человек ' || x, 'Улица ' || (x % 700) FROM seq"));
    q.execSql();
    // Here .arg(n) applies only to the second literal, filling the %1 in "(x * 7919) % %1". The
    // other %-signs are followed by a space and stay SQL modulo. Object_ID lands in 1 to n, and
    // DateFact is set only for odd x.
    q.setSql(seq.arg(n / 10) +
             QStringLiteral("INSERT INTO hl_Out (Cat, Object_ID, People_ID, DateOut, DatePlan, "
                            "DateFact) SELECT 2533, (x * 7919) % %1 + 1, x % 1000 + 1, 45000 + "
                            "x % 400, 45014 + x % 400, CASE WHEN x % 2 = 1 THEN 45005 + x % 400 "
                            "END FROM seq")
                 .arg(n));
    q.execSql();
    connection.commit();
    // Collects statistics for the planner after the data is committed.
    connection.execute(QStringLiteral("ANALYZE"));
}

// Counts the rows the statement returns; 0 when the shell fails or prints something that is not a
// number.
int shellCount(const QString &path, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"),
                  {path, QStringLiteral("select count(*) from (") + sql + QStringLiteral(")")});
    process.waitForFinished(-1);
    return process.readAllStandardOutput().trimmed().toInt();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source =
        args.size() > 1 ? args.at(1)
                        : app.applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    const int n = args.size() > 2 ? args.at(2).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(source, path)) {
        out << "cannot copy the catalogue " << source << Qt::endl;
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    QElapsedTimer timer;
    timer.start();
    fill(connection, n);
    // elapsed() is in milliseconds here, unlike the other timings, which use nsecsElapsed.
    out << "N = " << n << " books, generated in " << timer.elapsed() << " ms" << Qt::endl;

    TRegister reg(&connection);
    reg.UserId = 1;
    reg.Load(QStringLiteral("Книги"));
    // A null MainTable is taken as a failed Load.
    if (!reg.MainTable) {
        out << "register not loaded" << Qt::endl;
        return 1;
    }
    TMetaColumn *name = reg.MainTable->FindByName(QStringLiteral("Name"));
    if (!name) {
        out << "no Name column" << Qt::endl;
        return 1;
    }
    filter::TextFilterCondition condition;
    condition.FieldName = name->GetValueSQL();
    condition.Text = pattern;
    // What the filter window appends: the marker, the live rows, the condition.
    const QString where = WhereFilterMarker + QStringLiteral(" and ") +
                          reg.MainTable->GetAliasSQL() + QStringLiteral(".Del = 0 and ") +
                          condition.GetFilterText();

    std::vector<double> ours;
    std::vector<double> shells;
    int rows = 0;
    QString executed;
    // Each round closes the result and clears LastFilter, so every round starts from the same
    // state as the first. The timer covers Execute and recordCount.
    for (int i = 0; i < 5; ++i) {
        reg.ResultQuery->close();
        reg.LastFilter.clear();
        timer.restart();
        db::Query &q = reg.Execute(where, true, false);
        rows = q.recordCount();
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Read after the lap is recorded, so fetching the text is not timed.
        executed = q.sql();
        reg.ResultQuery->close();

        // Translates the executed statement for the shell and replaces Now() with an expression
        // the shell can evaluate.
        QString forShell = db::JetTranslator::translateText(executed);
        forShell.replace(QStringLiteral("Now()"),
                         QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
        shells.push_back(bench::shellMs(path, forShell, out));
    }
    // Rebuilt from the last round's statement to count the shell's rows outside any timed lap.
    QString forShell = db::JetTranslator::translateText(executed);
    forShell.replace(QStringLiteral("Now()"),
                     QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
    const int shellRows = shellCount(path, forShell);

    // Median of five, which is the third-fastest lap.
    const double mine = bench::median(ours);
    const double sh = bench::median(shells);
    out << "condition: " << condition.GetFilterText() << Qt::endl;
    out << "register query (build + strip + execute + load): " << mine << " ms, " << rows
        << " rows (median of 5)" << Qt::endl;
    out << "sqlite3 shell, same statement, ASCII LIKE, to /dev/null: " << sh << " ms, " << shellRows
        << " rows (median of 5)" << Qt::endl;
    // A ratio above 1 means the register path is slower than the shell.
    out << "ratio " << mine / sh << " (aim <= 1.5)" << Qt::endl;
    out << "statement:" << Qt::endl << executed << Qt::endl;
    return 0;
}
