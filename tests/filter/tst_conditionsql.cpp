/*
 * Runs filter texts generated by each condition kind against a scratch database and compares the
 * ids of the selected rows. Each case builds a fresh database from schema(), names the condition's
 * field with the Table_0 alias used in the select, removes comments with StripComments and runs
 * the statement ordered by id. The second test uses its own table to show that comment signs typed
 * into a text search survive comment stripping and the engine's dialect translation as plain
 * characters.
 */
#include "ConditionCases.h"
#include "ScratchDatabase.h"
#include "TestRunner.h"
#include "meta/SqlText.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace filter;
using filtertest::maker;
using filtertest::Maker;
using Period = DateFilterCondition::Period;

namespace {

// Gives the day number db::toDayNumber yields for a date plus a fraction of a day, printed with
// six decimals for use as a literal; a fraction of 0.75 is 18:00, so day(2024, 3, 31, 0.75) lies
// late on 31 March.
QString day(int y, int m, int d, double fraction = 0)
{
    return QString::number(db::toDayNumber(QDate(y, m, d)) + fraction, 'f', 6);
}

// Six books with edge values: names in mixed case, with a quote and with Ё, pages from 50 to 301
// and one NULL, Lent as -1, 0 or NULL, and dates with times of day near month, quarter and year
// ends.
QByteArray schema()
{
    return QStringLiteral("create table hl_Books (id INTEGER PRIMARY KEY, Name VARCHAR(100), Pages "
                          "INTEGER, Lent BOOLEAN, DateOut DATETIME, People_ID INTEGER, Del BOOLEAN "
                          "DEFAULT 0);"
                          "insert into hl_Books (id, Name, Pages, Lent, DateOut, People_ID) values "
                          "(1, 'Книга о войне', 100, -1, %1, 3),"
                          "(2, 'Моя КНИЖКА', 250, 0, %2, 7),"
                          "(3, 'O''Brien stories', 300, 0, %3, NULL),"
                          "(4, 'Учебник', NULL, NULL, NULL, 12),"
                          "(5, 'war and peace', 50, -1, %4, 3),"
                          "(6, 'ЁЛКА', 301, 0, %5, 8);")
        .arg(day(2024, 4, 10), day(2024, 3, 31, 0.75), day(2023, 12, 31), day(2024, 1, 1),
             day(2024, 4, 30, 0.9))
        .toUtf8();
}

} // namespace

// Generated conditions run on the engine and pick the right rows.
class TestConditionSql : public QObject {
    Q_OBJECT
private slots:
    void conditionsSelectTheRightRows_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("ids");

        // Matching ignores case for Cyrillic too: кни finds Книга and КНИЖКА.
        QTest::newRow("cyrillic text in any case")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("кни"); })
            << "[Name]"
            << "1,2";
        QTest::newRow("yo in another case")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("ёлк"); })
            << "[Name]"
            << "6";
        QTest::newRow("text with a quote")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("o'brien"); })
            << "[Name]"
            << "3";
        QTest::newRow("text from the start") << maker<TextFilterCondition>([](auto &c) {
            c.Text = QStringLiteral("УЧЕБ");
            c.FromStart = true;
        }) << "[Name]"
                                             << "4";
        // Every name is set, so inversion here simply keeps the four rows that do not contain кни
        // in any case.
        QTest::newRow("text inverted") << maker<TextFilterCondition>([](auto &c) {
            c.Text = QStringLiteral("КНИ");
            c.Inverted = true;
        }) << "[Name]"
                                       << "3,4,5,6";
        QTest::newRow("typed comment opener runs")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("x/*"); })
            << "[Name]"
            << "";
        // Both bounds are inclusive: 100 and 300 match, 50 and 301 do not, and row 4 comes in
        // through its NULL.
        QTest::newRow("number range or empty") << maker<NumericFilterCondition>([](auto &c) {
            c.Lower = 100;
            c.Upper = 300;
            c.Empty = true;
        }) << "[Pages]"
                                               << "1,2,3,4";
        // Only 50 is below 100; row 4's NULL page count is not returned, since not applied to an
        // unknown comparison stays unknown.
        QTest::newRow("number inverted") << maker<NumericFilterCondition>([](auto &c) {
            c.Lower = 100;
            c.Inverted = true;
        }) << "[Pages]"
                                         << "5";
        // No matches Lent 0 in rows 2, 3 and 6, and Empty adds row 4's NULL.
        QTest::newRow("no or empty") << maker<BitFilterCondition>([](auto &c) {
            c.No = true;
            c.Empty = true;
        }) << "[Lent]"
                                     << "2,3,4,6";
        QTest::newRow("yes and no")
            << maker<BitFilterCondition>([](auto &c) { c.Yes = c.No = true; }) << "[Lent]"
            << "1,2,3,5,6";
        QTest::newRow("link records or empty") << maker<LinkFilterCondition>([](auto &c) {
            c.SelectedIds.Add(3);
            c.SelectedIds.Add(12);
            c.Empty = true;
        }) << "[People_ID]"
                                               << "1,3,4,5";
        // Inverting a link also drops row 3, whose person is NULL, because no empty test was asked
        // for.
        QTest::newRow("link inverted") << maker<LinkFilterCondition>([](auto &c) {
            c.SelectedIds.Add(3);
            c.Inverted = true;
        }) << "[People_ID]"
                                       << "2,4,6";
        // With today fixed at 15 April 2024 the month is April: row 6 at 21:36 on 30 April is
        // inside because the upper bound is below 1 May, and row 2 at 18:00 on 31 March is not.
        QTest::newRow("current month, times of day included")
            << maker<DateFilterCondition>([](auto &c) { c.SetCurrent(Period::Month, true); })
            << "[DateOut]"
            << "1,6";
        // Row 2's evening of 31 March still falls in the first quarter, and row 5 lies on 1
        // January.
        QTest::newRow("stated first quarter") << maker<DateFilterCondition>([](auto &c) {
            c.QuarterStart = QDate(2024, 1, 1);
            c.Selected = Period::Quarter;
        }) << "[DateOut]"
                                              << "2,5";
        QTest::newRow("last day of a year") << maker<DateFilterCondition>([](auto &c) {
            c.DayDate = QDate(2023, 12, 31);
            c.Selected = Period::Day;
        }) << "[DateOut]"
                                            << "3";
        // An interval with no begin has only an upper bound, so only the 2023 row qualifies; the
        // end day is included in full.
        QTest::newRow("interval up to the end of a year")
            << maker<DateFilterCondition>([](auto &c) {
                   c.IntervalBegin = QDate();
                   c.IntervalEnd = QDate(2023, 12, 31);
                   c.Selected = Period::Interval;
               })
            << "[DateOut]"
            << "3";
        // Rows 2 and 5 lie inside January to March and drop out, rows 1, 3 and 6 lie outside it,
        // and row 4 comes in through Empty.
        QTest::newRow("interval, inverted, or empty") << maker<DateFilterCondition>([](auto &c) {
            c.IntervalBegin = QDate(2024, 1, 1);
            c.IntervalEnd = QDate(2024, 3, 31);
            c.Selected = Period::Interval;
            c.Inverted = true;
            c.Empty = true;
        }) << "[DateOut]"
                                                      << "1,3,6";
        // Two months are joined by or: January gives row 5 and March gives row 2.
        QTest::newRow("january or march") << maker<MultiDateFilterCondition>([](auto &c) {
            c.Controls.MonthStart = QDate(2024, 1, 1);
            c.Add();
            c.Controls.MonthStart = QDate(2024, 3, 1);
            c.Add();
        }) << "[DateOut]"
                                          << "2,5";
    }
    void conditionsSelectTheRightRows()
    {
        QFETCH(Maker, make);
        QFETCH(QString, column);
        QFETCH(QString, ids);
        const QByteArray text = schema();
        filtertest::ScratchDatabase file(text);
        auto connection = file.connect();
        const auto condition = make(true);
        // The alias must match Table_0 in the select below.
        condition->FieldName = QStringLiteral("[Table_0].") + column;
        db::Query q(connection.get());
        q.setParamCheck(false);
        // Comments are stripped first, because the markers in the filter text are not meant for
        // the engine.
        q.setSql(
            StripComments(QStringLiteral("select id from hl_Books as Table_0 where 1 = 1 and ") +
                          condition->GetFilterText() + QStringLiteral(" order by id")));
        q.open();
        QStringList found;
        // Ids are joined in id order, so the expected value is a comma list such as 1,2, or empty
        // when nothing matched.
        for (q.first(); !q.eof(); q.next())
            found << q.field(0).asString();
        QCOMPARE(found.join(QLatin1Char(',')), ids);
    }

    // A text holding comment signs is searched as typed, through comment stripping and the
    // engine's dialect translation.
    void typedCommentSignsAreSearchedAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<QString>("ids");
        QTest::newRow("comment inside") << "a/*b*/c" << false << "1";
        // The opener occurs in rows 1 and 3 and the closer in rows 1 and 2; inverted, the closer
        // leaves rows 3 and 4.
        QTest::newRow("opener") << "/*" << false << "1,3";
        QTest::newRow("closer") << "*/" << false << "1,2";
        QTest::newRow("closer inverted") << "*/" << true << "3,4";
        QTest::newRow("line comment sign") << "--" << false << "3";
        // A text that closes a comment and adds an always-true test still matches only names
        // containing it, and none do.
        QTest::newRow("injection attempt") << "x*/' or 1=1 /*" << false << "";
    }
    void typedCommentSignsAreSearchedAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, inverted);
        QFETCH(QString, ids);
        filtertest::ScratchDatabase file(
            "create table t (id INTEGER PRIMARY KEY, Name VARCHAR(50));"
            "insert into t values (1, 'a/*b*/c'), (2, 'x*/y'), "
            "(3, 'p /* -- q'), (4, 'plain');");
        auto connection = file.connect();
        TextFilterCondition condition;
        condition.FieldName = QStringLiteral("[Table_0].[Name]");
        condition.Text = typed;
        condition.Inverted = inverted;
        db::Query q(connection.get());
        q.setParamCheck(false);
        q.setSql(
            StripComments(QStringLiteral("select id from t as Table_0 /*x*/ where 1 = 1 and ") +
                          condition.GetFilterText() + QStringLiteral(" order by id")));
        q.open();
        QStringList found;
        for (q.first(); !q.eof(); q.next())
            found << q.field(0).asString();
        QCOMPARE(found.join(QLatin1Char(',')), ids);
    }
};

LUMBREL_TEST(TestConditionSql)
#include "tst_conditionsql.moc"
