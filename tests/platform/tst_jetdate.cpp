/*
 * Checks the conversions between QDateTime and day numbers, where day 0 is midnight of 30 December
 * 1899 and the fraction is the time of day. It also checks the CDate literal builder, the text
 * parser and the range guards. Most slots are data-driven: each *_data slot fills a table, and
 * QtTest feeds its rows one at a time to the slot of the same name, so a failure names the row
 * tag. Conversions are checked in both directions.
 */
#include "TestRunner.h"
#include "platform/db/JetDate.h"

#include <QtTest>
#include <limits>

using namespace db;

class TestJetDate : public QObject {
    Q_OBJECT
private slots:
    void dayNumbers_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("day");
        QTest::newRow("zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon of day one") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
        QTest::newRow("2024") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << 45292.0;
        QTest::newRow("six in the morning")
            << QDateTime(QDate(2024, 1, 1), QTime(6, 0)) << 45292.25;
        // Before day zero the time counts away from zero: 29 December is day -1, and six hours, a
        // quarter day, make -1.25 rather than -0.75.
        QTest::newRow("before zero") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    }
    void dayNumbers()
    {
        QFETCH(QDateTime, moment);
        QFETCH(double, day);
        QCOMPARE(toDayNumber(moment), day);
        // The reverse conversion must give back the exact moment, so rounding may not drift by
        // even a millisecond.
        QCOMPARE(fromDayNumber(day), moment);
    }

    void secondsSurviveTheRoundTrip()
    {
        // A time such as 23:59:59 is no exact binary fraction of a day, yet the round trip must
        // still land on the same second.
        const QDateTime moment(QDate(2023, 7, 14), QTime(23, 59, 59));
        QCOMPARE(fromDayNumber(toDayNumber(moment)), moment);
    }

    void literal_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("literal");
        QTest::newRow("date") << QDateTime(QDate(2024, 4, 1), QTime(0, 0))
                              << QStringLiteral("CDate('01.04.2024')");
        QTest::newRow("date and time") << QDateTime(QDate(2024, 4, 1), QTime(14, 5, 9))
                                       << QStringLiteral("CDate('01.04.2024 14:05:09')");
    }
    void literal()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, literal);
        QCOMPARE(AccessDateLiteral(moment), literal);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("day");
        QTest::newRow("iso") << "2024-01-01" << true << 45292.0;
        QTest::newRow("iso time") << "2024-01-01 06:00" << true << 45292.25;
        QTest::newRow("iso T seconds") << "2024-01-01T18:00:00" << true << 45292.75;
        QTest::newRow("short") << "01.01.2024" << true << 45292.0;
        QTest::newRow("short time") << "01.01.2024 12:00:00" << true << 45292.5;
        QTest::newRow("one-digit day") << "1.1.2024" << true << 45292.0;
        // Text with only a time gives a fraction of day zero: 06:00 is a quarter day, 0.25.
        QTest::newRow("time only") << "06:00" << true << 0.25;
        // A plain number is taken as a day number as it stands, and so is a negative one.
        QTest::newRow("number") << "45292.5" << true << 45292.5;
        QTest::newRow("negative") << "-2" << true << -2.0;
        QTest::newRow("blanks") << "  01.01.2024 " << true << 45292.0;
        // A day that fails the calendar check is refused, not rolled over into March.
        QTest::newRow("no such day") << "31.02.2024" << false << 0.0;
        QTest::newRow("bad hour") << "25:00" << false << 0.0;
        QTest::newRow("words") << "yesterday" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // Any text left after a readable date makes the whole text unreadable.
        QTest::newRow("trailing junk") << "01.01.2024 x" << false << 0.0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, day);
        const auto parsed = parseDayNumber(text);
        QCOMPARE(parsed.has_value(), valid);
        // The day is compared only on success, because an unreadable text has no value.
        if (valid)
            QCOMPARE(*parsed, day);
    }

    void outsideTheRangeIsNoDate_data()
    {
        QTest::addColumn<double>("day");
        QTest::newRow("huge") << 1e300;
        QTest::newRow("huge negative") << -1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("beyond int64") << 1e19;
        // Day 2958466 is the first day of year 10000, so the last accepted day is one less.
        QTest::newRow("year 10000") << 2958466.0;
        // The fraction falls less than a millisecond short of a whole day, so rounding to
        // milliseconds carries it into the first day of year 10000.
        QTest::newRow("last millisecond rounds into 10000") << 2958465.9999999999;
        // Half a day before day -693594, which lies in year 0; rangeEnds shows that -693593 is the
        // first accepted day.
        QTest::newRow("year 0") << -693594.5;
    }
    void outsideTheRangeIsNoDate()
    {
        QFETCH(double, day);
        QVERIFY(!dayNumberInRange(day));
        QVERIFY(!fromDayNumber(day).isValid());
        QVERIFY(!dateOfDayNumber(day).isValid());
        // The outputs are preset to valid values, so the checks below prove that a failed split
        // clears them to a null date and zero milliseconds.
        QDate date(2024, 1, 1);
        qint64 ms = 5;
        QVERIFY(!splitDayNumber(day, date, ms));
        QVERIFY(date.isNull());
        QCOMPARE(ms, 0);
        // These compose checks ignore the row's day and simply run once for every row.
        QVERIFY(!composeDayNumber(QDate(10000, 1, 1), 0));
        QVERIFY(!composeDayNumber(QDate(), 0));
    }

    void rangeEnds()
    {
        QCOMPARE(fromDayNumber(toDayNumber(QDateTime(lastDate(), QTime(23, 59, 59)))),
                 QDateTime(lastDate(), QTime(23, 59, 59)));
        // -693593.5 is noon of the first accepted date, so the date part comes from the whole-day
        // part.
        QCOMPARE(dateOfDayNumber(-693593.5), firstDate());
        QCOMPARE(fromDayNumber(-693593.5), QDateTime(firstDate(), QTime(12, 0)));
        // A time a hair before midnight rounds into the next day on either side of day zero.
        QCOMPARE(fromDayNumber(-1.9999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(fromDayNumber(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    }

    void literalReadsBack()
    {
        const QDateTime moment(QDate(2031, 12, 31), QTime(7, 30, 15));
        const QString literal = AccessDateLiteral(moment);
        // The literal reads CDate('…'). mid(7, size - 9) drops the seven characters of CDate(' in
        // front and the two of ') at the end, which leaves the bare text for the parser.
        const QString inner = literal.mid(7, literal.size() - 9);
        QCOMPARE(fromDayNumber(*parseDayNumber(inner)), moment);
    }
};
LUMBREL_TEST(TestJetDate)
#include "tst_jetdate.moc"
