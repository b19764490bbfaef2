/*
 * Tests the date filter condition and its multi-range form, driving each through an injected clock
 * so that "today" is fixed or moved by the test. Single conditions are checked for their starting
 * state, for stepping months and quarters with captions, and for the saved text they write and
 * read back. The multi-range tests build a list of ranges from the controls, refuse duplicates and
 * empty ranges, and round-trip a single range through the controls.
 */
#include "ConditionCases.h"
#include "TestRunner.h"

#include <QtTest>

using namespace filter;
using Period = DateFilterCondition::Period;

namespace {

// A clock the test moves.
struct MovableToday {
    // Starts on the shared fixed day; the tests below show it falls in April 2024, so its quarter
    // starts on 1 April.
    QDate day = filtertest::fixedToday();
    DateFilterCondition::Clock clock()
    {
        // The lambda captures this and reads day at each call, so the struct must outlive every
        // condition given this clock, and changing day changes what those conditions see.
        return [this] { return day; };
    }
};

} // namespace

class TestDateConditions : public QObject {
    Q_OBJECT
private slots:
    void startsOnTodaysMonth()
    {
        DateFilterCondition c([] { return QDate(2024, 2, 10); });
        // With 10 February 2024 as today, the month is the default period and every date field is
        // derived from that day.
        QCOMPARE(c.Selected, Period::Month);
        QCOMPARE(c.MonthStart, QDate(2024, 2, 1));
        QCOMPARE(c.QuarterStart, QDate(2024, 1, 1));
        QCOMPARE(c.DayDate, QDate(2024, 2, 10));
        QCOMPARE(c.IntervalBegin, QDate(2024, 2, 1));
        // 2024 is a leap year, so the month's interval ends on 29 February.
        QCOMPARE(c.IntervalEnd, QDate(2024, 2, 29));
        QVERIFY(c.IsActive());
    }

    void navigationAndCaptions_data()
    {
        QTest::addColumn<bool>("quarter");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("caption");
        // From the first quarter of 2024, one step back crosses into the fourth quarter of 2023.
        QTest::newRow("quarter down across a year")
            << true << QDate(2024, 1, 1) << -1 << "4 квартал 2023 г.";
        // Four quarter steps from the second quarter of 2024 land on the same quarter one year
        // later.
        QTest::newRow("quarter page up") << true << QDate(2024, 4, 1) << 4 << "2 квартал 2025 г.";
        QTest::newRow("month page up") << false << QDate(2024, 1, 1) << 12 << "Январь 2025 г.";
        QTest::newRow("month down across a year")
            << false << QDate(2024, 1, 1) << -1 << "Декабрь 2023 г.";
        QTest::newRow("month up") << false << QDate(2024, 8, 1) << 1 << "Сентябрь 2024 г.";
    }
    void navigationAndCaptions()
    {
        QFETCH(bool, quarter);
        QFETCH(QDate, start);
        QFETCH(int, steps);
        QFETCH(QString, caption);
        DateFilterCondition c([] { return filtertest::fixedToday(); });
        // Day is selected first, so the checks on Selected show that a step itself switches the
        // period to the one stepped.
        c.Selected = Period::Day;
        if (quarter) {
            c.QuarterStart = start;
            QVERIFY(c.StepQuarter(steps));
            QCOMPARE(c.QuarterCaption(), caption);
            QCOMPARE(c.Selected, Period::Quarter);
        } else {
            c.MonthStart = start;
            QVERIFY(c.StepMonth(steps));
            QCOMPARE(c.MonthCaption(), caption);
            QCOMPARE(c.Selected, Period::Month);
        }
    }

    void currentRowsDoNotStep()
    {
        DateFilterCondition c([] { return filtertest::fixedToday(); });
        c.SetCurrent(Period::Month, true);
        // While the month is current it does not step; StepMonth returns false and MonthStart
        // stays on today's month.
        QVERIFY(!c.StepMonth(1));
        QCOMPARE(c.MonthStart, QDate(2024, 4, 1));
        c.SetCurrent(Period::Month, false);
        QVERIFY(c.StepMonth(1));
        QCOMPARE(c.MonthStart, QDate(2024, 5, 1));
    }

    // A current period means the period of the day the condition is built or read.
    void currentPeriodFollowsToday()
    {
        MovableToday today;
        DateFilterCondition c(today.clock());
        c.FieldName = QStringLiteral("F");
        c.SetCurrent(Period::Quarter, true);
        const QString stored = c.GetFilterText();
        // The saved text carries the marker for a current quarter with that quarter's start date,
        // 2024-04-01 from the fixed day.
        QVERIFY(stored.contains(QLatin1String("/*qc20240401*/")));

        today.day = QDate(2024, 12, 31);
        // After the clock moves to 31 December, the same condition builds the fourth quarter, from
        // 01.10.2024 up to but not including 01.01.2025.
        QVERIFY(c.GetFilterText().startsWith(
            QLatin1String("( /*qc20241001*/F >= CDate('01.10.2024') and F < CDate('01.01.2025')")));

        DateFilterCondition later(today.clock());
        later.FieldName = QStringLiteral("F");
        // Reading text saved in April while the clock says December gives the fourth quarter, so a
        // current period ignores its stored date and takes today's.
        later.SetSaveText(stored);
        QCOMPARE(later.Selected, Period::Quarter);
        QCOMPARE(later.QuarterStart, QDate(2024, 10, 1));
        QCOMPARE(later.QuarterCaption(), QStringLiteral("4 квартал 2024 г."));
    }

    void currentDayAndMonthAtTheYearEnd()
    {
        MovableToday today;
        today.day = QDate(2023, 12, 31);
        DateFilterCondition c(today.clock());
        c.FieldName = QStringLiteral("F");
        c.SetCurrent(Period::Day, true);
        // The upper bound is the start of the next day, so a current 31 December runs to
        // 01.01.2024 and crosses the year.
        QCOMPARE(c.GetFilterText(),
                 QStringLiteral("( /*dc20231231*/F >= CDate('31.12.2023') and F < "
                                "CDate('01.01.2024') )"));
        c.SetCurrent(Period::Month, true);
        // The same holds for the month: December 2023 ends before 01.01.2024.
        QCOMPARE(c.GetFilterText(),
                 QStringLiteral("( /*mc20231201*/F >= CDate('01.12.2023') and F < "
                                "CDate('01.01.2024') )"));
    }

    // The window does not clear date editors before loading, so a loaded text decides
    // "Пустые" and "Инверсия" by itself.
    void readingSetsEmptyAndInversionBothWays()
    {
        DateFilterCondition c([] { return filtertest::fixedToday(); });
        c.Empty = true;
        c.Inverted = true;
        c.SetSaveText(QStringLiteral("( /*ms20240101*/F >= CDate('01.01.2024') and F < "
                                     "CDate('01.02.2024') )"));
        // Text without those parts turns both flags off, even though they were set before reading.
        QVERIFY(!c.Empty);
        QVERIFY(!c.Inverted);
        QCOMPARE(c.MonthStart, QDate(2024, 1, 1));
    }

    void intervalWithoutDatesIsEmpty()
    {
        DateFilterCondition c([] { return filtertest::fixedToday(); });
        c.FieldName = QStringLiteral("F");
        c.IntervalBegin = c.IntervalEnd = QDate();
        c.Selected = Period::Interval;
        // An interval with neither date has no condition, so it is inactive and its text is empty.
        QVERIFY(!c.IsActive());
        QCOMPARE(c.GetFilterText(), QString());
        c.Empty = true;
        // Asking for empty values alone makes the condition active.
        QVERIFY(c.IsActive());
    }

    void rangesOfSeveralPeriods()
    {
        MultiDateFilterCondition c([] { return filtertest::fixedToday(); });
        c.FieldName = QStringLiteral("[Table_0].[DateOut]");
        c.Controls.MonthStart = QDate(2024, 1, 1);
        QVERIFY(c.Add());
        // Add refuses a range the list already holds and returns false.
        QVERIFY(!c.Add()); // the same month twice
        QCOMPARE(c.Ranges.size(), size_t(1));
        // A stored range uses $$$ where the field name goes, not the field name set on the
        // condition.
        QCOMPARE(c.Ranges[0].Condition,
                 QStringLiteral("( /*ms20240101*/$$$ >= CDate('01.01.2024') and $$$ < "
                                "CDate('01.02.2024') )"));
        // The caption shows the last day inclusive, 31.01.2024, while the condition's bound is the
        // exclusive 01.02.2024.
        QCOMPARE(MultiDateFilterCondition::RangeCaption(c.Ranges[0]),
                 QStringLiteral("01.01.2024 - 31.01.2024"));

        c.Controls.DayDate = QDate(2024, 2, 29);
        c.Controls.Selected = Period::Day;
        QVERIFY(c.Add());
        c.Controls.IntervalBegin = QDate();
        c.Controls.IntervalEnd = QDate(2023, 12, 31);
        c.Controls.Selected = Period::Interval;
        QVERIFY(c.Add());
        // An interval with no begin date gives a caption that starts with " - ".
        QCOMPARE(MultiDateFilterCondition::RangeCaption(c.Ranges[2]),
                 QStringLiteral(" - 31.12.2023"));

        // The list decides the condition; the controls are not part of it.
        c.Controls.SetCurrent(Period::Quarter, true);
        // Once ranges exist, the text is built from the list: the day range appears and the
        // current quarter set in the controls does not.
        QVERIFY(c.GetFilterText().contains(QLatin1String("/*ds20240229*/")));
        QVERIFY(!c.GetFilterText().contains(QLatin1String("/*qc")));
        c.Controls.Inverted = true;
        // Likewise, inversion in the controls does not invert the list's condition.
        QVERIFY(!c.IsInverted());

        // Replacing with a range another entry has is refused.
        c.Controls.MonthStart = QDate(2024, 1, 1);
        c.Controls.Selected = Period::Month;
        // Replacing entry 1 with January is refused because entry 0 already holds January.
        QVERIFY(!c.Replace(1));
        c.Controls.MonthStart = QDate(2024, 3, 1);
        // Inversion is cleared again before the accepted replacement with March.
        c.Controls.Inverted = false;
        QVERIFY(c.Replace(1));
        QCOMPARE(c.Ranges[1].Begin, QDate(2024, 3, 1));

        // Focusing shows a range in the controls.
        c.Focus(0);
        QCOMPARE(c.Controls.Selected, Period::Month);
        QCOMPARE(c.Controls.MonthStart, QDate(2024, 1, 1));
        c.Focus(2);
        QCOMPARE(c.Controls.Selected, Period::Interval);
        QCOMPARE(c.Controls.IntervalEnd, QDate(2023, 12, 31));

        // Deleting the last focuses the one before it; the first, the next one.
        QCOMPARE(c.Remove(2), 1);
        QCOMPARE(c.Remove(0), 0);
        QCOMPARE(c.Ranges.size(), size_t(1));
        QCOMPARE(c.Remove(0), -1);
        QVERIFY(c.Ranges.empty());
    }

    void rangeWithoutConditionIsRefused()
    {
        MultiDateFilterCondition c([] { return filtertest::fixedToday(); });
        c.Controls.IntervalBegin = c.Controls.IntervalEnd = QDate();
        c.Controls.Selected = Period::Interval;
        // An interval with no dates gives no condition, so Add refuses it and the list stays
        // inactive.
        QVERIFY(!c.Add());
        QVERIFY(!c.IsActive());
        c.Controls.Empty = true; // empty values alone are a condition
        QVERIFY(c.Add());
        QVERIFY(c.IsActive());
    }

    // One range is stored without "/*or*/": it comes back in the controls, with the same
    // text.
    void singleRangeComesBackInTheControls()
    {
        MultiDateFilterCondition c([] { return filtertest::fixedToday(); });
        c.FieldName = QStringLiteral("F");
        c.Controls.MonthStart = QDate(2023, 12, 1);
        c.Add();
        // Clearing the controls leaves the list as the only source of the text.
        c.Controls.Reset();
        const QString text = c.GetFilterText();
        MultiDateFilterCondition back([] { return filtertest::fixedToday(); });
        back.FieldName = QStringLiteral("F");
        back.SetSaveText(text);
        // A text with a single range is read into the controls, not into the list, and it rebuilds
        // the same text.
        QVERIFY(back.Ranges.empty());
        QCOMPARE(back.Controls.MonthStart, QDate(2023, 12, 1));
        QCOMPARE(back.GetFilterText(), text);
    }
};

LUMBREL_TEST(TestDateConditions)
#include "tst_dateconditions.moc"
