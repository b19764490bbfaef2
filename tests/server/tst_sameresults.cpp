// The catalogue's texts give the same values on the embedded file and on the server.
#include "../platform/DbFixture.h"
#include "PgCluster.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

namespace {

// The same rows on both engines; d holds day numbers, b -1/0.
const char *rows = R"(
insert into t (id, b, d, s, n) values (1, -1, 45351.75, 'Жук', 2.5);
insert into t (id, b, d, s, n) values (2, 0, 45292, '05.06.2024', -2.5);
insert into t (id, b, d, s, n) values (3, 0, NULL, NULL, NULL);
)";

// The same table is declared with SQLite type names here and with server types in serverSchema. In
// sameOnBothEngines the server text is joined after types.sql into one script, so it can name
// yesno and datetime. Both schemas then take the same rows.
const char *sqliteSchema =
    "create table t (id INTEGER PRIMARY KEY, b BOOLEAN, d DATETIME, s VARCHAR(20), n REAL);";
const char *serverSchema = "create table t (id serial primary key, b yesno, d datetime, "
                           "s varchar(20), n double precision);";

// Holds either the first-column values of each fetched row or, once a DbError is thrown, its
// message. When the error comes mid-fetch, values holds only the rows read before it.
struct Outcome {
    QString error;
    QList<QVariant> values;
};

// Collects column 0 of every row, turning null fields into an invalid QVariant so nulls from both
// engines compare alike. A DbError from setSql, open or fetching is kept as the message instead of
// escaping, so an expected failure is an ordinary outcome the test can compare.
Outcome run(Connection &connection, const QString &sql)
{
    Outcome outcome;
    try {
        Query q(&connection);
        q.setSql(sql);
        q.open();
        for (q.first(); !q.eof(); q.next())
            outcome.values << (q.field(0).isNull() ? QVariant() : q.field(0).value());
    } catch (const DbError &error) {
        outcome.error = error.message();
    }
    return outcome;
}

bool same(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool na = false, nb = false;
    const double x = a.toDouble(&na), y = b.toDouble(&nb);
    if (na && nb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x == y;
    return a.toString() == b.toString();
}

// Renders an outcome for the failure message, with NULL for null values and " | " between values.
QString show(const Outcome &o)
{
    if (!o.error.isEmpty())
        return QStringLiteral("error: ") + o.error;
    QStringList parts;
    for (const QVariant &v : o.values)
        parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestSameResults : public QObject {
    Q_OBJECT
private slots:
    void sameOnBothEngines_data()
    {
        QTest::addColumn<QString>("sql");
        // Adds one data row named name whose sql column holds the UTF-8 text.
        const auto row = [](const char *name, const char *sql) {
            QTest::newRow(name) << QString::fromUtf8(sql);
        };
        row("date literal", "select CDate('01.02.2024') from t where id = 1");
        row("date and time literal", "select CDate('2024-02-01 12:30') from t where id = 1");
        row("lending term", "select d + 14 from t order by id");
        row("days between literals",
            "select CDate('01.03.2024') - CDate('01.02.2024') from t where id = 1");
        row("days since lending", "select Int(Date() - d) from t order by id");
        row("comparison with a literal",
            "select count(*) from t where d >= CDate('01.01.2024') and d < CDate('02.01.2024')");
        row("year, month, day", "select Year(d) * 10000 + Month(d) * 100 + Day(d) from t "
                                "order by id");
        row("Int rounds down", "select Int(n) from t order by id");
        row("DateAdd month at the end of February",
            "select DateAdd('m', 1, CDate('31.01.2024')) from t where id = 1");
        row("DateAdd years and hours",
            "select DateAdd('yyyy', -1, d) + DateAdd('h', 30, d) from t order by id");
        row("DateDiff kinds",
            "select DateDiff('d', CDate('01.01.2024'), d) * 1000000 + DateDiff('m', "
            "CDate('15.11.2023'), d) * 1000 + DateDiff('ww', CDate('01.01.2024'), d) from t "
            "order by id");
        row("DateDiff hours", "select DateDiff('h', CDate('01.01.2024'), d) from t order by id");
        row("CDate of a text column", "select CDate(s) from t where id = 2");
        // 31 February does not exist. The test checks only that both engines fail, not that their
        // messages match.
        row("a bad date is an error on both", "select CDate('31.02.2024') from t where id = 1");
        // Column b holds -1 for row 1 and 0 for the others, so this yields yes, no, no when -1
        // counts as true.
        row("IIF over a -1/0 column", "select IIF(b, 'yes', 'no') from t order by id");
        row("SWITCH with NOT", "select SWITCH(NOT b, 1, true, 2) from t order by id");
        row("IsNull, one and two arguments",
            "select IsNull(d) * 10 + IsNull(n, 7) from t order by id");
        row("Nz", "select Nz(s, '-') from t order by id");
        row("LIKE ignores Cyrillic case", "select id from t where s like 'жУ%'");
        row("true and false", "select count(*) from t where b = true or b = false");
        row("bracketed names and aliases",
            "select [T].[n] * 2 AS Twice, Twice + 1 AS More from [t] AS [T] order by [T].id");
        row("select alias reference is the expression",
            "select d + 1 AS Next, Next + 1 AS Later from t where id = 1");
    }
    void sameOnBothEngines()
    {
        QFETCH(QString, sql);
        LUMBREL_REQUIRE_PG(cluster);
        // Each data row builds a fresh file and a fresh server database, so nothing one query does
        // can carry over into the next row.
        dbtest::ScratchDb file((QByteArray(sqliteSchema) + rows).constData());
        auto embedded = file.connect();
        testsupport::PgDatabase database(cluster);
        auto server = database.connect();
        testsupport::runServerScript(*server,
                                     testsupport::serverSchemaFile(QStringLiteral("types.sql")) +
                                         QString::fromUtf8(serverSchema) + QString::fromUtf8(rows));

        const Outcome onFile = run(*embedded, sql);
        const Outcome onServer = run(*server, sql);
        const QString both =
            QStringLiteral("file: %1\nserver: %2").arg(show(onFile), show(onServer));
        // First both engines must agree on failing or succeeding. Then the counts must match, and
        // then each value must pass same(). The combined text shows both outcomes on any mismatch.
        QVERIFY2(onFile.error.isEmpty() == onServer.error.isEmpty(), qPrintable(both));
        QVERIFY2(onFile.values.size() == onServer.values.size(), qPrintable(both));
        for (qsizetype i = 0; i < onFile.values.size(); ++i)
            QVERIFY2(same(onFile.values[i], onServer.values[i]), qPrintable(both));
        // Rejects the case where both sides return no rows and no error, which would otherwise
        // pass without comparing anything.
        QVERIFY2(!onFile.values.isEmpty() || !onFile.error.isEmpty(), qPrintable(both));
    }
};
LUMBREL_TEST(TestSameResults)
#include "tst_sameresults.moc"
