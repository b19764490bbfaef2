/*
 * Runs Access-style SQL functions and conditions through a live connection on a scratch database,
 * rebuilt for each test from table t in the schema below. Expressions go through scalar, which
 * wraps them as a one-column select, or through ids, which returns the ids of matching rows in id
 * order. Null comes back as an invalid QVariant. The tests cover results, the range limits where
 * date functions give Null, argument errors raised as DbError, the clock, LIKE, and -1/0 booleans.
 */
#include "DbFixture.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

namespace {

// Booleans are stored as -1 for true and 0 for false, and dates as day numbers: 45292.0 is
// midnight of 1 January 2024 and 45300.75 is 18:00 on 9 January. Row 3 has a Null date, and the
// name in row 4 holds the characters % and _ for the escape test.
const char *schema = R"(
create table t (id INTEGER PRIMARY KEY, Name VARCHAR(50), Visible BOOLEAN, Status INTEGER,
  DateOut DATETIME);
insert into t values (1, 'Книга', -1, NULL, 45292.0), (2, 'КНИГОЛЮБ', 0, 1, 45300.75),
  (3, 'Straße', -1, 3, NULL), (4, '100%_ready', 0, 2, 45292.5);
)";

} // namespace

class TestJetFunctions : public QObject {
    Q_OBJECT

    std::unique_ptr<dbtest::ScratchDb> m_file;
    // Owned per test and released in cleanup before the scratch database it was opened on.
    std::unique_ptr<Connection> m_connection;

    // Wraps the expression as select … AS v and returns the first field of the first row; it suits
    // expressions that need no table.
    QVariant scalar(const QString &expression)
    {
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select ") + expression + QStringLiteral(" AS v"));
        q.open();
        return q.field(0).value();
    }
    // The condition is pasted into the where clause as plain text, so the caller must pass valid
    // SQL. Ordering by id makes the list comparisons exact.
    QList<qint64> ids(const QString &where)
    {
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select id from t where ") + where +
                 QStringLiteral(" order by id"));
        q.open();
        QList<qint64> out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asInteger();
        return out;
    }

private slots:
    void init()
    {
        // QtTest runs init and cleanup around every test function, and for data-driven slots
        // around each row, so changes made by one test never reach another.
        m_file = std::make_unique<dbtest::ScratchDb>(schema);
        m_connection = m_file->connect();
    }
    void cleanup()
    {
        // The connection is dropped first, the reverse of the order in init.
        m_connection.reset();
        m_file.reset();
    }

    void scalars_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("switch first true")
            << "SWITCH(1 = 2, 'a', 2 = 2, 'b', 3 = 3, 'c')" << QVariant(QStringLiteral("b"));
        QTest::newRow("switch -1 is true")
            << "SWITCH(-1, 'yes', 1, 'no')" << QVariant(QStringLiteral("yes"));
        // No condition holds, since 0 is false and Null does not count as true, so SWITCH yields
        // Null.
        QTest::newRow("switch none") << "SWITCH(0, 1, NULL, 2)" << QVariant();
        QTest::newRow("iif -1") << "IIF(-1, 1, 0)" << QVariant(1LL);
        QTest::newRow("iif true literal") << "IIF(true, 'y', 'n')" << QVariant(QStringLiteral("y"));
        QTest::newRow("iif not -1") << "IIF(NOT -1, 'y', 'n')" << QVariant(QStringLiteral("n"));
        // Null as a condition takes the false branch.
        QTest::newRow("iif null") << "IIF(NULL, 'y', 'n')" << QVariant(QStringLiteral("n"));
        QTest::newRow("cdate short") << "CDate('01.04.2024')" << QVariant(45383.0);
        QTest::newRow("cdate iso time") << "CDate('2024-04-01 18:00')" << QVariant(45383.75);
        QTest::newRow("cdate time only") << "CDate('06:00:00')" << QVariant(0.25);
        QTest::newRow("cdate number") << "CDate(45383)" << QVariant(45383.0);
        QTest::newRow("cdate null") << "CDate(NULL)" << QVariant();
        QTest::newRow("year") << "Year(45383.75)" << QVariant(2024LL);
        QTest::newRow("month of text") << "Month('2024-04-01')" << QVariant(4LL);
        QTest::newRow("day of short text") << "Day('17.04.2024')" << QVariant(17LL);
        QTest::newRow("year of null") << "Year(NULL)" << QVariant();
        QTest::newRow("int positive") << "Int(2.7)" << QVariant(2LL);
        // Int rounds down, not toward zero: -2.5 gives -3.
        QTest::newRow("int negative") << "Int(-2.5)" << QVariant(-3LL);
        QTest::newRow("int integer") << "Int(7)" << QVariant(7LL);
        QTest::newRow("isnull one arg") << "IsNull(NULL)" << QVariant(-1LL);
        QTest::newRow("isnull one arg, value") << "IsNull(5)" << QVariant(0LL);
        QTest::newRow("isnull two args") << "IsNull(NULL, 'x')" << QVariant(QStringLiteral("x"));
        QTest::newRow("isnull two args, value") << "IsNull(4, 'x')" << QVariant(4LL);
        // Nz with one argument gives an empty string, which is a valid variant and not Null.
        QTest::newRow("nz default") << "Nz(NULL)" << QVariant(QString());
        QTest::newRow("nz given") << "Nz(NULL, 0)" << QVariant(0LL);
        QTest::newRow("nz value") << "Nz(3, 0)" << QVariant(3LL);
        QTest::newRow("ltrim rtrim") << "LTrim(RTrim('  x  '))" << QVariant(QStringLiteral("x"));
    }
    void scalars()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        // This row goes through the embedded-only macro with the reason it gives: the replacement
        // 'x' has another type than the value 4.
        if (QByteArrayView(QTest::currentDataTag()) == "isnull two args, value")
            LUMBREL_EMBEDDED_ONLY("a replacement of another type than the value's: the server "
                                  "gives the result the value's type and refuses the text");
        const QVariant actual = scalar(expression);
        // Null comes back as no value at all, so '' and Null stay apart.
        QCOMPARE(actual.isValid(), expected.isValid());
        // Comparing as strings lets a 2LL expectation match an integer of whatever width the
        // driver returns.
        QCOMPARE(actual.toString(), expected.toString());
    }

    void dateAdd_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // The base is 31 January, so month steps land on shorter months.
        const QDateTime base(QDate(2024, 1, 31), QTime(10, 30));
        QTest::newRow("yyyy") << "yyyy" << 1 << base
                              << QDateTime(QDate(2025, 1, 31), QTime(10, 30));
        // One quarter is three months; 31 April does not exist, so the day is clamped to 30.
        QTest::newRow("q") << "q" << 1 << base << QDateTime(QDate(2024, 4, 30), QTime(10, 30));
        // 2024 is a leap year, so one month from 31 January clamps to 29 February.
        QTest::newRow("m clamps") << "m" << 1 << base
                                  << QDateTime(QDate(2024, 2, 29), QTime(10, 30));
        QTest::newRow("m back") << "m" << -2 << base
                                << QDateTime(QDate(2023, 11, 30), QTime(10, 30));
        QTest::newRow("d") << "d" << 14 << base << QDateTime(QDate(2024, 2, 14), QTime(10, 30));
        // y and w both step by single days, so one of either moves the date to 1 February.
        QTest::newRow("y") << "y" << 1 << base << QDateTime(QDate(2024, 2, 1), QTime(10, 30));
        QTest::newRow("w") << "w" << 1 << base << QDateTime(QDate(2024, 2, 1), QTime(10, 30));
        QTest::newRow("ww") << "ww" << 2 << base << QDateTime(QDate(2024, 2, 14), QTime(10, 30));
        // Fourteen hours from 10:30 pass midnight into the next day, which is also the next month.
        QTest::newRow("h over midnight")
            << "h" << 14 << base << QDateTime(QDate(2024, 2, 1), QTime(0, 30));
        QTest::newRow("n back") << "n" << -31 << base
                                << QDateTime(QDate(2024, 1, 31), QTime(9, 59));
        QTest::newRow("s") << "s" << 45 << base << QDateTime(QDate(2024, 1, 31), QTime(10, 30, 45));
        QTest::newRow("upper case")
            << "D" << 1 << base << QDateTime(QDate(2024, 2, 1), QTime(10, 30));
    }
    void dateAdd()
    {
        QFETCH(QString, interval);
        QFETCH(int, count);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select DateAdd(:i, :n, :d) AS v"));
        q.setParam(QStringLiteral("i"), interval);
        q.setParam(QStringLiteral("n"), count);
        q.setParam(QStringLiteral("d"), from);
        q.open();
        // DateAdd returns a day number, which is turned back into a moment for the comparison.
        QCOMPARE(fromDayNumber(q.field(0).asFloat()), to);
    }

    void dateDiff_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("expected");
        // a and b lie 13 days and 2.5 hours apart, yet the counts below go by boundaries crossed
        // rather than by whole intervals elapsed.
        const QDateTime a(QDate(2023, 12, 31), QTime(23, 0)); // a Sunday
        const QDateTime b(QDate(2024, 1, 14), QTime(1, 30));  // a Sunday
        // One year boundary lies between 31 December and 14 January, so yyyy, q and m each give 1.
        QTest::newRow("yyyy") << "yyyy" << a << b << 1;
        QTest::newRow("q") << "q" << a << b << 1;
        QTest::newRow("m") << "m" << a << b << 1;
        // Fourteen midnights are crossed although less than 14 days pass.
        QTest::newRow("d") << "d" << a << b << 14;
        QTest::newRow("y") << "y" << a << b << 14;
        QTest::newRow("d backwards") << "d" << b << a << -14;
        // This row and the next match the day count divided by 7 and rounded down: 14 / 7 = 2
        // here, and 13 / 7 = 1 for 13 January.
        QTest::newRow("w") << "w" << a << b << 2;
        QTest::newRow("w partial") << "w" << a << QDateTime(QDate(2024, 1, 13), QTime(0, 0)) << 1;
        // ww counts the Sundays passed: Saturday 6 to Sunday 7 January gives 1, and Sunday to the
        // following Saturday gives 0.
        QTest::newRow("ww sundays") << "ww" << QDateTime(QDate(2024, 1, 6), QTime(0, 0))
                                    << QDateTime(QDate(2024, 1, 7), QTime(0, 0)) << 1;
        QTest::newRow("ww same week") << "ww" << QDateTime(QDate(2024, 1, 7), QTime(0, 0))
                                      << QDateTime(QDate(2024, 1, 13), QTime(0, 0)) << 0;
        // Hour boundaries from 23:00 to 01:30 thirteen days later: 13 × 24 + 2 = 314.
        QTest::newRow("h") << "h" << a << b << 13 * 24 + 2;
        // From 23:00 to 00:01 the next day is 60 + 1 = 61 minutes.
        QTest::newRow("n") << "n" << a << QDateTime(QDate(2024, 1, 1), QTime(0, 1)) << 61;
        QTest::newRow("s") << "s" << a << QDateTime(QDate(2023, 12, 31), QTime(23, 0, 59)) << 59;
    }
    void dateDiff()
    {
        QFETCH(QString, interval);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, expected);
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select DateDiff(:i, :a, :b) AS v"));
        q.setParam(QStringLiteral("i"), interval);
        q.setParam(QStringLiteral("a"), from);
        q.setParam(QStringLiteral("b"), to);
        q.open();
        QCOMPARE(q.field(0).asInteger(), qint64(expected));
    }

    void badArgumentsRaise_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("cdate text") << "CDate('вчера')";
        QTest::newRow("switch odd") << "SWITCH(1, 2, 3)";
        QTest::newRow("dateadd interval") << "DateAdd('x', 1, 0)";
        QTest::newRow("datediff interval") << "DateDiff('x', 1, 0)";
        // An ESCAPE clause takes a single character, so two characters must raise.
        QTest::newRow("escape too long") << "'a' LIKE 'a' ESCAPE 'ab'";
    }
    void badArgumentsRaise()
    {
        QFETCH(QString, expression);
        // The DbError must escape scalar itself, because nothing in the helper catches it.
        QVERIFY_THROWS_EXCEPTION(DbError, scalar(expression));
    }

    // Beyond years 1 to 9999, and for day numbers no integer can hold, every date function
    // answers Null instead of computing with a date that is not one.
    void outOfRangeIsNull_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("year of a huge number") << "Year(1e300)";
        QTest::newRow("month of a huge negative number") << "Month(-1e300)";
        QTest::newRow("day after 9999") << "Day(2958466)";
        QTest::newRow("year before year 1") << "Year(-693594)";
        // Text holding a number is read as a day number, and '1e18' lies far outside the range.
        QTest::newRow("year of a huge text") << "Year('1e18')";
        QTest::newRow("cdate of a huge number") << "CDate(9.2e18)";
        QTest::newRow("cdate of a huge text") << "CDate('-9e18')";
        QTest::newRow("dateadd to a huge date") << "DateAdd('d', 1, 1e300)";
        QTest::newRow("dateadd past 9999") << "DateAdd('d', 1, '31.12.9999')";
        QTest::newRow("dateadd before year 1") << "DateAdd('s', -1, '0001-01-01')";
        // A count of 5e9 years does not fit a 32-bit integer, and the result must be Null.
        QTest::newRow("dateadd years beyond int") << "DateAdd('yyyy', 5e9, 45000)";
        QTest::newRow("dateadd months beyond int") << "DateAdd('m', -3e9, 45000)";
        // 40000 quarters are 10000 years, which passes year 9999 from any start.
        QTest::newRow("dateadd quarters past 9999") << "DateAdd('q', 40000, 45000)";
        QTest::newRow("dateadd hours beyond int64") << "DateAdd('h', 9e18, 0)";
        QTest::newRow("dateadd seconds of a huge count") << "DateAdd('s', 1e300, 0)";
        QTest::newRow("dateadd weeks beyond int64") << "DateAdd('ww', -2e18, 0)";
        QTest::newRow("datediff from a huge date") << "DateDiff('s', -1e300, 0)";
        QTest::newRow("datediff to a huge date") << "DateDiff('d', 0, 1e18)";
        QTest::newRow("datediff years to a huge date") << "DateDiff('yyyy', 0, 3e9)";
    }
    void outOfRangeIsNull()
    {
        QFETCH(QString, expression);
        const QVariant actual = scalar(expression);
        // On failure the message shows the value that came back instead of Null.
        QVERIFY2(!actual.isValid(), qPrintable(actual.toString()));
    }

    // The first and last moments of the range still compute exactly.
    void rangeEndsCompute_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year of the last day") << "Year('31.12.9999 23:59:59')"
                                              << "9999";
        QTest::newRow("year of the first day") << "Year('0001-01-01')"
                                               << "1";
        // Days from the first moment to the last midnight: 3652059 × 86400 = 315537897600, and
        // stopping one second short leaves 315537897599, more than a 32-bit integer holds.
        QTest::newRow("seconds across the range")
            << "DateDiff('s', '0001-01-01', '9999-12-31 23:59:59')"
            << "315537897599";
        // Only the year numbers count here: 9999 − 1 = 9998.
        QTest::newRow("years across the range") << "DateDiff('yyyy', '0001-01-01', '9999-12-31')"
                                                << "9998";
        // IIF turns the comparison into 1 or 0, so the exact day number need not be written out.
        QTest::newRow("dateadd onto the last day")
            << "IIF(DateAdd('yyyy', 9998, '0001-12-31') = CDate('31.12.9999'), 1, 0)"
            << "1";
    }
    void rangeEndsCompute()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(scalar(expression).toString(), expected);
    }

    void clockFunctions()
    {
        // Two local clock readings bracket the query, so Now() is checked without a fixed value;
        // the 1e-6 day slack is under 0.1 second.
        const double before = toDayNumber(QDateTime::currentDateTime());
        const double now = scalar(QStringLiteral("Now()")).toDouble();
        const double after = toDayNumber(QDateTime::currentDateTime());
        QVERIFY(now >= before - 1e-6 && now <= after + 1e-6);
        // Date() is the whole-day part of the current moment.
        QCOMPARE(scalar(QStringLiteral("Date()")).toLongLong(), qint64(std::floor(after)));
        QCOMPARE(scalar(QStringLiteral("Date() - Int(Now())")).toLongLong(), 0);
    }

    // Every row of one answer sees the same moment; the next run of the statement reads the
    // clock again.
    void clockIsReadOncePerRunOfAStatement()
    {
        Query q(m_connection.get());
        // Across 200000 generated rows, a single distinct value of Now() and of Date() shows that
        // every row shares one clock reading.
        q.setSql(QStringLiteral(
            "with recursive seq(x) as (select 1 union all select x + 1 from seq where x < 200000) "
            "select count(distinct Now()) AS moments, min(Now()) AS now, "
            "count(distinct Date()) AS days from seq"));
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("moments")).asInteger(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("days")).asInteger(), 1);
        const double first = q.fieldByName(QStringLiteral("now")).value().toDouble();
        q.close();
        // A few milliseconds of clock, so that the next moment differs.
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        // Busy-waits at least 3 ms, which a day number resolves easily, so the next reading must
        // compare greater.
        while (QDateTime::currentMSecsSinceEpoch() < start + 3) {
        }
        // Reopening the same query runs the statement again and reads the clock anew.
        q.open();
        QVERIFY(q.fieldByName(QStringLiteral("now")).value().toDouble() > first);
    }

    void likeFiltersRowsBothWays()
    {
        // Lower-case Cyrillic also matches upper-case names, so rows 1 and 2 both match.
        QCOMPARE(ids(QStringLiteral("Name like '%кни%'")), (QList<qint64>{1, 2}));
        // КНИГОЛЮБ does not contain КНИГА, so only row 1 matches.
        QCOMPARE(ids(QStringLiteral("Name like '%КНИГА%'")), (QList<qint64>{1}));
        // The capital sharp S matches the ß in Straße.
        QCOMPARE(ids(QStringLiteral("Name like 'STRAẞE'")), (QList<qint64>{3}));
        // With ! as the escape, !% and !_ match a literal % and _, so only names starting 100%_
        // match; the final % stays a wildcard.
        QCOMPARE(ids(QStringLiteral("Name like '100!%!_%' escape '!'")), (QList<qint64>{4}));
    }

    void booleansAndDatesInConditions()
    {
        QCOMPARE(ids(QStringLiteral("Visible = -1")), (QList<qint64>{1, 3}));
        QCOMPARE(ids(QStringLiteral("Visible = true")), (QList<qint64>{1, 3}));
        // not Visible is true only for 0, which picks rows 2 and 4.
        QCOMPARE(ids(QStringLiteral("Visible in (-1,0) and not Visible")), (QList<qint64>{2, 4}));
        QCOMPARE(ids(QStringLiteral("IIF(Visible, 1, 0) = 1")), (QList<qint64>{1, 3}));
        const QString from = AccessDateLiteral(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        const QString to = AccessDateLiteral(QDateTime(QDate(2024, 1, 9), QTime(0, 0)));
        // Row 2 is 18:00 on 9 January, which falls on the excluded end, and row 3 is Null and
        // matches no comparison.
        QCOMPARE(ids(QStringLiteral("DateOut >= %1 and DateOut < %2").arg(from, to)),
                 (QList<qint64>{1, 4}));
        const QString noon = AccessDateLiteral(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        // Row 4 holds 45292.5, exactly noon of 1 January.
        QCOMPARE(ids(QStringLiteral("DateOut = %1").arg(noon)), (QList<qint64>{4}));
        // 20 January is day 45311. Only row 2 passes, with 45300.75 + 14 = 45314.75, while rows 1
        // and 4 reach 45306 and 45306.5.
        QCOMPARE(ids(QStringLiteral("DateOut + 14 > CDate('20.01.2024')")), (QList<qint64>{2}));
    }

    void registerColumnStatementWithAliasReference()
    {
        m_connection->execute(QStringLiteral(
            "create table S (RegisterColumn_ID INTEGER, User_ID INTEGER, Visible BOOLEAN);"
            "insert into S values (1, 7, 0), (3, 7, -1);"));
        Query q(m_connection.get());
        // SWITCH uses SV, the alias of an earlier item in the same select list; inside the
        // sub-select, the unqualified Visible belongs to S.
        q.setSqlLines({
            QStringLiteral(" select t.id, t.Visible AS Visible, "),
            QStringLiteral(" (SELECT IIF(Visible, 1, 0) FROM S WHERE S.RegisterColumn_ID = t.Id "
                           "AND S.User_ID = 7) AS SV, "),
            QStringLiteral(" SWITCH( NOT Visible, 0, "),
            QStringLiteral(
                "         IIF(t.Status IS NULL, 0, t.Status) = 0, IIF(SV IS NULL, 1, SV), "),
            QStringLiteral(
                "         IIF(t.Status IS NULL, 0, t.Status) = 1, IIF(SV IS NULL, 0, SV), "),
            QStringLiteral("         IIF(t.Status IS NULL, 0, t.Status) = 2, 1, "),
            QStringLiteral(
                "         IIF(t.Status IS NULL, 0, t.Status) = 3, 0) AS VisibleInFilter "),
            QStringLiteral(" from t order by t.id"),
        });
        q.open();
        QList<qint64> visibleInFilter;
        QList<QVariant> sv;
        for (q.first(); !q.eof(); q.next()) {
            visibleInFilter << q.fieldByName(QStringLiteral("VisibleInFilter")).asInteger();
            sv << q.value(QStringLiteral("SV"));
        }
        // id 1: visible, status NULL -> 0, SV 0 (user hid it); id 2: not visible -> 0;
        // id 3: visible, status 3 -> 0; id 4: not visible -> 0.
        QCOMPARE(visibleInFilter, (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(sv.at(0).toLongLong(), 0);
        // S has no row for id 2 and user 7, so the sub-select gives Null.
        QVERIFY(!sv.at(1).isValid());
        QCOMPARE(sv.at(2).toLongLong(), 1);

        // With every row visible and no user settings, Status alone decides the result.
        m_connection->execute(QStringLiteral("update t set Visible = -1; delete from S;"));
        q.open();
        visibleInFilter.clear();
        for (q.first(); !q.eof(); q.next())
            visibleInFilter << q.fieldByName(QStringLiteral("VisibleInFilter")).asInteger();
        // No user setting: status NULL or 0 -> 1, 1 -> 0, 2 -> 1, 3 -> 0.
        QCOMPARE(visibleInFilter, (QList<qint64>{1, 0, 0, 1}));
    }

    void ownerPrefixIsDropped()
    {
        m_connection->execute(
            QStringLiteral("create table _ConstraintByColumn (column_id INTEGER)"));
        // The insert names the table with the dbo. prefix, which is dropped before the statement
        // runs, so it reaches the table created without one.
        m_connection->execute(QStringLiteral("insert into dbo._ConstraintByColumn values (2)"));
        QCOMPARE(ids(QStringLiteral("id in (select column_id from dbo._ConstraintByColumn cc)")),
                 (QList<qint64>{2}));
    }
};
LUMBREL_TEST(TestJetFunctions)
#include "tst_jetfunctions.moc"
