/*
 * Checks how filter conditions react to stored texts they cannot read. SetSaveText on a damaged
 * text throws FilterTextError, whose message and what() carry the same words, and the condition
 * keeps the state it had. ReadStoredConditions reads a saved filter condition by condition, keeps
 * going past failures and returns the errors, which LoadErrorsText joins into one message. Texts
 * that are odd but not detectably damaged must still be read to an end.
 */
#include "ConditionCases.h"
#include "TestRunner.h"
#include "filter/ConditionLoading.h"

#include <QtTest>

using namespace filter;
using filtertest::maker;
using filtertest::Maker;

class TestConditionErrors : public QObject {
    Q_OBJECT
private slots:
    // A damaged stored text fails with a message saying what is wrong and leaves the
    // condition as it was.
    void damagedTextIsReported_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each maker sets one value, so a configured condition differs from a fresh one and any
        // partial overwrite on failure would show in Describe.
        const Maker number = maker<NumericFilterCondition>([](auto &c) { c.Lower = 1; });
        const Maker text =
            maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("x"); });
        const Maker bit = maker<BitFilterCondition>([](auto &c) { c.Yes = true; });
        const Maker link = maker<LinkFilterCondition>([](auto &c) { c.SelectedIds.Add(1); });
        const Maker date = maker<DateFilterCondition>([](auto &c) { c.Empty = true; });
        const Maker dates = maker<MultiDateFilterCondition>([](auto &c) {
            c.Controls.MonthStart = QDate(2020, 5, 1);
            c.Add();
        });
        // Every message starts with this prefix, followed by the specific fault.
        const QString damaged = QStringLiteral("Условие фильтра повреждено: ");

        QTest::newRow("number, letters")
            << number << "( F/*c*/ >= abc/*c*/ )" << damaged + "«abc» не является числом";
        QTest::newRow("number, two points") << number << "( F/*c*/ >= 1.2.3 and F <= 4/*c*/ )"
                                            << damaged + "«1.2.3» не является числом";
        QTest::newRow("number, bad upper")
            << number << "( F/*c*/ <= -/*c*/ )" << damaged + "«-» не является числом";
        QTest::newRow("number, marker without its pair")
            << number << "( F/*c*/ >= 100.0000 )" << damaged + "нет парной отметки /*c*/";
        QTest::newRow("text, marker without its pair")
            << text << "( F/*c*/ like '%war%' )" << damaged + "нет парной отметки /*c*/";
        // A text comparison needs a quoted literal; a missing literal and a quote that never
        // closes are reported with different messages.
        QTest::newRow("text, no literal")
            << text << "( F/*c*/ like %war%/*c*/ )" << damaged + "нет строки поиска";
        QTest::newRow("text, literal not closed")
            << text << "( F/*c*/ like '%war/*c*/ )" << damaged + "строка поиска не закрыта";
        QTest::newRow("yes/no, marker without its pair")
            << bit << "( F/*c*/ = 0 )" << damaged + "нет парной отметки /*c*/";
        // Link texts carry no markers; the id list itself is checked for non-numbers and for a
        // missing closing parenthesis.
        QTest::newRow("link, not a number")
            << link << "( F in (3,x,12) )" << damaged + "«x» в списке записей не является числом";
        QTest::newRow("link, list not closed")
            << link << "( F in (3,7" << damaged + "список записей «(3,7» не закрыт";
        // The eight digits of a date marker must form a real date; 20240231 would be 31 February
        // and is rejected.
        QTest::newRow("date, no such day") << date << "( /*ms20240231*/F >= CDate('31.02.2024') )"
                                           << damaged + "«20240231» не является датой";
        QTest::newRow("date, letters for digits")
            << date << "( /*ds2024o101*/F >= 1 )" << damaged + "«2024o101» не является датой";
        // A month marker holding only a year is too short, so it is reported as incomplete rather
        // than as a bad date.
        QTest::newRow("date, cut marker")
            << date << "( /*ms2024*/F >= 1 )" << damaged + "неполная отметка периода «/*ms2024*/»";
        // An interval marker holds two dates; here the second has month 13, while a marker with
        // only one date is reported as cut.
        QTest::newRow("date, interval month 13") << date << "( /*ps2024011320241340*/F >= 1 )"
                                                 << damaged + "«20241340» не является датой";
        QTest::newRow("date, cut interval")
            << date << "( /*ps20240113*/F >= 1 )"
            << damaged + "неполная отметка интервала «/*ps20240113*/»";
        // One bad range among several fails the whole text, and the condition keeps the single
        // range it had before.
        QTest::newRow("dates, second range damaged")
            << dates
            << "(( /*ms20240101*/F >= CDate('01.01.2024') and F < CDate('01.02.2024') ) or "
               "/*or*/( /*ms20241301*/F >= 1 ))"
            << damaged + "«20241301» не является датой";
    }
    void damagedTextIsReported()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Snapshots of Describe and GetFilterText taken before the call let the test prove the
        // failed read changed nothing.
        const auto condition = make(true);
        condition->FieldName = QStringLiteral("F");
        const QString before = condition->Describe();
        const QString textBefore = condition->GetFilterText();
        try {
            condition->SetSaveText(text);
            // Reached only when SetSaveText returns without throwing.
            QFAIL("no error");
        } catch (const FilterTextError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(QString::fromStdString(error.what()), message);
        }
        QCOMPARE(condition->Describe(), before);
        QCOMPARE(condition->GetFilterText(), textBefore);
    }

    // One damaged condition of a saved filter: the others still load, and the message names
    // the filter and the column.
    void otherConditionsStillLoad()
    {
        TextFilterCondition name;
        NumericFilterCondition pages;
        BitFilterCondition lent;
        // Each entry pairs the column caption used in messages with the condition to fill and its
        // stored text.
        const std::vector<StoredCondition> stored{
            {QStringLiteral("Название"), &name, QStringLiteral("( F/*c*/ like '%war%'/*c*/ )")},
            {QStringLiteral("Страниц"), &pages, QStringLiteral("( F/*c*/ >= 1x/*c*/ )")},
            {QStringLiteral("Выдана"), &lent, QStringLiteral("( F/*c*/ = 0 /*c*/ )")},
        };
        const auto errors = ReadStoredConditions(stored);
        QCOMPARE(name.Text, QStringLiteral("war"));
        QVERIFY(lent.No && !lent.Yes);
        // The pages condition failed, so it stays unset, while the conditions before and after it
        // still load.
        QVERIFY(!pages.IsActive());
        QCOMPARE(errors.size(), size_t(1));
        // The message names the filter, then each failed column with its own error on a new line.
        QCOMPARE(LoadErrorsText(QStringLiteral("Мои книги"), errors),
                 QStringLiteral("Фильтр «Мои книги» загружен не полностью:\n«Страниц»: Условие "
                                "фильтра повреждено: «1x» не является числом"));
    }

    // Odd texts that are not damaged in a way the reader can tell end without looping; a
    // piece without a condition adds no range, a piece with one adds its range.
    void oddTextsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ranges");
        QTest::newRow("or marker alone") << "/*or*/" << 0;
        QTest::newRow("or markers only") << "/*or*//*or*//*or*/" << 0;
        QTest::newRow("or marker at the end") << "(( /*ms20240101*/F >= 1 ) or /*or*/" << 1;
    }
    void oddTextsEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, ranges);
        // The fixed clock keeps the read independent of the real date.
        MultiDateFilterCondition dates([] { return filtertest::fixedToday(); });
        dates.FieldName = QStringLiteral("F");
        dates.SetSaveText(text);
        QCOMPARE(int(dates.Ranges.size()), ranges);
        if (ranges == 1)
            QCOMPARE(dates.Ranges.front().Begin, QDate(2024, 1, 1));
    }
};

LUMBREL_TEST(TestConditionErrors)
#include "tst_conditionerrors.moc"
