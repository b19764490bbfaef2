#include "ConditionCases.h"
#include "TestRunner.h"
#include "meta/SqlText.h"

#include <QtTest>

using namespace filter;
using filtertest::maker;
using filtertest::Maker;
using Period = DateFilterCondition::Period;

namespace {

// Field names as the conditions receive them: an aliased column in brackets, or a linked table's
// id.
const QString Pages = QStringLiteral("[Table_0].[Pages]");
const QString Name = QStringLiteral("[Table_0].[Name]");
const QString Lent = QStringLiteral("[Table_0].[Lent]");
const QString People = QStringLiteral("[Table_2].id");
const QString DateOut = QStringLiteral("[Table_0].[DateOut]");

// Formats a date the way date conditions write it: lit(2024, 4, 1) gives CDate('01.04.2024').
QString lit(int y, int m, int d)
{
    return QStringLiteral("CDate('%1')").arg(QDate(y, m, d).toString(QStringLiteral("dd.MM.yyyy")));
}

// "F >= lit(from) and F < lit(to)"
QString span(const QDate &from, const QDate &to)
{
    // The range is half-open, from included and to excluded, so span from 1 December 2023 to 1
    // January 2024 covers all of December.
    return DateOut + QStringLiteral(" >= ") + lit(from.year(), from.month(), from.day()) +
           QStringLiteral(" and ") + DateOut + QStringLiteral(" < ") +
           lit(to.year(), to.month(), to.day());
}

void setMonth(DateFilterCondition &c, int year, int month)
{
    // Selected picks which of the condition's stored dates is written, so it is set together with
    // the month.
    c.MonthStart = QDate(year, month, 1);
    c.Selected = Period::Month;
}

void setInterval(DateFilterCondition &c, const QDate &begin, const QDate &end)
{
    // Either date may be null, which leaves that side of the interval open.
    c.IntervalBegin = begin;
    c.IntervalEnd = end;
    c.Selected = Period::Interval;
}

} // namespace

class TestConditionText : public QObject {
    Q_OBJECT
private slots:
    // Every kind of editor: the text it writes, and that reading it back into an editor as it
    // starts restores the same state, which writes the same text again.
    void writeAndReadBack_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // Numbers.
        QTest::newRow("number, both bounds and empty")
            << maker<NumericFilterCondition>([](auto &c) {
                   c.Lower = 100;
                   c.Upper = 300;
                   c.Empty = true;
               })
            << Pages
            << "( ([Table_0].[Pages]/*c*/ >= 100.0000 and [Table_0].[Pages] <= 300.0000/*c*/) "
               "or [Table_0].[Pages]/*e*/ is null  )";
        // With one bound only that comparison sits between the markers.
        QTest::newRow("number, lower only")
            << maker<NumericFilterCondition>([](auto &c) { c.Lower = 100; }) << Pages
            << "( [Table_0].[Pages]/*c*/ >= 100.0000/*c*/ )";
        QTest::newRow("number, negative upper only, inverted")
            << maker<NumericFilterCondition>([](auto &c) {
                   c.Upper = -2.5;
                   c.Inverted = true;
               })
            << Pages << " /*n*/ not ( [Table_0].[Pages]/*c*/ <= -2.5000/*c*/ )";
        // Values are rounded to four decimals, so 1.23456 is written as 1.2346.
        QTest::newRow("number, rounded to four decimals")
            << maker<NumericFilterCondition>([](auto &c) { c.Lower = 1.23456; }) << Pages
            << "( [Table_0].[Pages]/*c*/ >= 1.2346/*c*/ )";
        QTest::newRow("number, empty alone")
            << maker<NumericFilterCondition>([](auto &c) { c.Empty = true; }) << Pages
            << "( [Table_0].[Pages]/*e*/ is null  )";
        // The reader must find the markers rather than take the >, digits and commas inside the
        // field for the comparison.
        QTest::newRow("number, calculated field with signs and digits")
            << maker<NumericFilterCondition>([](auto &c) {
                   c.Lower = 5;
                   c.Upper = 7;
               })
            << "IIf([Table_0].[Pages]>0,1,2)"
            << "( IIf([Table_0].[Pages]>0,1,2)/*c*/ >= 5.0000 and IIf([Table_0].[Pages]>0,1,2) "
               "<= 7.0000/*c*/ )";
        // Nothing set gives an empty text, which the test below requires to mean an inactive
        // condition.
        QTest::newRow("number, none")
            << maker<NumericFilterCondition>([](auto &) {}) << Pages << "";

        // Texts.
        QTest::newRow("text, inverted") << maker<TextFilterCondition>([](auto &c) {
            // A contains search wraps the text in % on both sides.
            c.Text = QStringLiteral("war");
            c.Inverted = true;
        }) << Name << " /*n*/ not ( [Table_0].[Name]/*c*/ like '%war%'/*c*/ )";
        QTest::newRow("text, from the start") << maker<TextFilterCondition>([](auto &c) {
            c.Text = QStringLiteral("Война");
            c.FromStart = true;
        }) << Name << "( [Table_0].[Name]/*b*//*c*/ like 'Война%'/*c*/ )";
        // A single quote is doubled inside the literal.
        QTest::newRow("text, single quote")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("O'Brien"); })
            << Name << "( [Table_0].[Name]/*c*/ like '%O''Brien%'/*c*/ )";
        QTest::newRow("text, blanks around")
            << maker<TextFilterCondition>([](auto &c) {
                   c.Text = QStringLiteral("  war ");
                   c.Empty = true;
               })
            << Name
            << "( ([Table_0].[Name]/*c*/ like '%war%'/*c*/) or [Table_0].[Name] /*e*/ is null  )";
        QTest::newRow("text, only blanks, empty") << maker<TextFilterCondition>([](auto &c) {
            // Blanks alone leave no search, so only the null test is written.
            c.Text = QStringLiteral("   ");
            c.Empty = true;
        }) << Name << "( [Table_0].[Name] /*e*/ is null  )";
        // Typed % and _ go into the literal unchanged, so they act as LIKE wildcards.
        QTest::newRow("text, typed wildcards")
            << maker<TextFilterCondition>([](auto &c) { c.Text = QStringLiteral("50%_x"); }) << Name
            << "( [Table_0].[Name]/*c*/ like '%50%_x%'/*c*/ )";
        QTest::newRow("text, from the start with a typed percent")
            << maker<TextFilterCondition>([](auto &c) {
                   c.Text = QStringLiteral("%war");
                   c.FromStart = true;
               })
            << Name << "( [Table_0].[Name]/*b*//*c*/ like '%war%'/*c*/ )";

        // Yes/no.
        QTest::newRow("yes/no, no and empty") << maker<BitFilterCondition>([](auto &c) {
            // Yes is written as -1 and No as 0; both together become in (-1,0).
            c.No = true;
            c.Empty = true;
        }) << Lent << "( ([Table_0].[Lent]/*c*/ = 0 /*c*/) or [Table_0].[Lent] /*e*/ is null  )";
        QTest::newRow("yes/no, both") << maker<BitFilterCondition>([](auto &c) {
            c.Yes = true;
            c.No = true;
        }) << Lent << "( [Table_0].[Lent]/*c*/ in (-1,0) /*c*/ )";
        QTest::newRow("yes/no, yes inverted") << maker<BitFilterCondition>([](auto &c) {
            c.Yes = true;
            c.Inverted = true;
        }) << Lent << "/*n*/ not ( [Table_0].[Lent]/*c*/ = -1 /*c*/ )";
        QTest::newRow("yes/no, empty alone")
            << maker<BitFilterCondition>([](auto &c) { c.Empty = true; }) << Lent
            << "( [Table_0].[Lent] /*e*/ is null  )";

        // Links.
        QTest::newRow("link, three records") << maker<LinkFilterCondition>([](auto &c) {
            for (const int id : {12, 3, 7})
                c.SelectedIds.Add(id);
        }) << People << "( [Table_2].id in (3,7,12) )";
        QTest::newRow("link, empty and inverted") << maker<LinkFilterCondition>([](auto &c) {
            c.SelectedIds.Add(5);
            c.Empty = true;
            c.Inverted = true;
        }) << People << " not ( ([Table_2].id in (5)) or [Table_2].id is null  )";
        QTest::newRow("link, empty alone")
            << maker<LinkFilterCondition>([](auto &c) { c.Empty = true; }) << People
            << "( [Table_2].id is null  )";
        // The words null and not inside the field name must not be read as the null test or as
        // inversion.
        QTest::newRow("link, field naming null and not")
            << maker<LinkFilterCondition>([](auto &c) { c.SelectedIds.Add(4); })
            << "[Table_1].[annotation_null]"
            << "( [Table_1].[annotation_null] in (4) )";
        // A field text carrying its own condition before the id is kept whole in front of in.
        QTest::newRow("link, selector prefix")
            << maker<LinkFilterCondition>([](auto &c) { c.SelectedIds.Add(9); })
            << "IIf([Table_0].[Kind] in (1,2),1,0) = 3 and  [Table_4].id"
            << "( IIf([Table_0].[Kind] in (1,2),1,0) = 3 and  [Table_4].id in (9) )";

        // One date period (today is 15 April 2024).
        QTest::newRow("date, current month")
            << maker<DateFilterCondition>([](auto &c) { c.SetCurrent(Period::Month, true); })
            << DateOut
            << "( /*mc20240401*/[Table_0].[DateOut] >= CDate('01.04.2024') and "
               "[Table_0].[DateOut] < CDate('01.05.2024') )";
        // Date markers hold the period letter m, q, d or p, then s for a stated or c for a current
        // period, then the start as yyyyMMdd; the current month above is April because today is
        // fixed at 15 April.
        QTest::newRow("date, stated december")
            << maker<DateFilterCondition>([](auto &c) { setMonth(c, 2023, 12); }) << DateOut
            << "( /*ms20231201*/" + span({2023, 12, 1}, {2024, 1, 1}) + " )";
        QTest::newRow("date, stated fourth quarter") << maker<DateFilterCondition>([](auto &c) {
            c.QuarterStart = QDate(2023, 10, 1);
            c.Selected = Period::Quarter;
        }) << DateOut << "( /*qs20231001*/" + span({2023, 10, 1}, {2024, 1, 1}) + " )";
        QTest::newRow("date, current quarter")
            << maker<DateFilterCondition>([](auto &c) { c.SetCurrent(Period::Quarter, true); })
            << DateOut << "( /*qc20240401*/" + span({2024, 4, 1}, {2024, 7, 1}) + " )";
        QTest::newRow("date, stated last day of a year") << maker<DateFilterCondition>([](auto &c) {
            // A single day spans to the next day, here crossing into 2025.
            c.DayDate = QDate(2024, 12, 31);
            c.Selected = Period::Day;
        }) << DateOut << "( /*ds20241231*/" + span({2024, 12, 31}, {2025, 1, 1}) + " )";
        QTest::newRow("date, current day, inverted") << maker<DateFilterCondition>([](auto &c) {
            // The current day is today, 15 April 2024.
            c.SetCurrent(Period::Day, true);
            c.Inverted = true;
        }) << DateOut << " /*n*/ not ( /*dc20240415*/" + span({2024, 4, 15}, {2024, 4, 16}) + " )";
        QTest::newRow("date, interval") << maker<DateFilterCondition>([](auto &c) {
            // The interval's end day is included, so the upper bound is 21 February, and the
            // marker holds both dates.
            setInterval(c, {2024, 1, 10}, {2024, 2, 20});
        }) << DateOut << "( /*ps2024011020240220*/" + span({2024, 1, 10}, {2024, 2, 21}) + " )";
        QTest::newRow("date, interval ending on the last day of a year")
            << maker<DateFilterCondition>([](auto &c) {
                   // A missing begin is written as 00000000 in the marker and leaves only the
                   // upper bound.
                   setInterval(c, {}, {2024, 12, 31});
               })
            << DateOut << "( /*ps0000000020241231*/[Table_0].[DateOut] < CDate('01.01.2025') )";
        QTest::newRow("date, open interval, empty, inverted")
            << maker<DateFilterCondition>([](auto &c) {
                   // A missing end leaves only the lower bound; with Empty the range is bracketed
                   // before or.
                   setInterval(c, {2024, 3, 1}, {});
                   c.Empty = true;
                   c.Inverted = true;
               })
            << DateOut
            << " /*n*/ not ( (/*ps2024030100000000*/[Table_0].[DateOut] >= CDate('01.03.2024')) "
               "or [Table_0].[DateOut]/*e*/ is null  )";
        QTest::newRow("date, empty alone") << maker<DateFilterCondition>([](auto &c) {
            // With neither date set only the null test remains.
            setInterval(c, {}, {});
            c.Empty = true;
        }) << DateOut << "( [Table_0].[DateOut]/*e*/ is null  )";

        // Several date periods.
        QTest::newRow("dates, january and march")
            << maker<MultiDateFilterCondition>([](auto &c) {
                   setMonth(c.Controls, 2024, 1);
                   c.Add();
                   setMonth(c.Controls, 2024, 3);
                   c.Add();
               })
            << DateOut
            << "(( /*ms20240101*/[Table_0].[DateOut] >= CDate('01.01.2024') and "
               "[Table_0].[DateOut] < CDate('01.02.2024') ) or /*or*/( "
               "/*ms20240301*/[Table_0].[DateOut] >= CDate('01.03.2024') and "
               "[Table_0].[DateOut] < CDate('01.04.2024') ))";
        QTest::newRow("dates, no list") << maker<MultiDateFilterCondition>([](auto &c) {
            // Without any Add the Controls themselves make the single range.
            c.Controls.SetCurrent(Period::Month, true);
        }) << DateOut << "(( /*mc20240401*/" + span({2024, 4, 1}, {2024, 5, 1}) + " ))";
        QTest::newRow("dates, each range with its own null and inversion")
            << maker<MultiDateFilterCondition>([](auto &c) {
                   // Controls change between Add calls, and each stored range keeps only the null
                   // test and inversion set when it was added.
                   c.Controls.SetCurrent(Period::Quarter, true);
                   c.Controls.Empty = true;
                   c.Add();
                   c.Controls.Empty = false;
                   c.Controls.DayDate = QDate(2023, 12, 31);
                   c.Controls.Selected = Period::Day;
                   c.Controls.Inverted = true;
                   c.Add();
                   c.Controls.Inverted = false;
                   setInterval(c.Controls, {2025, 1, 1}, {});
                   c.Add();
               })
            << DateOut
            << "(( (/*qc20240401*/" + span({2024, 4, 1}, {2024, 7, 1}) +
                   ") or [Table_0].[DateOut]/*e*/ is null  ) or /*or*/ /*n*/ not ( /*ds20231231*/" +
                   span({2023, 12, 31}, {2024, 1, 1}) +
                   " ) or /*or*/( /*ps2025010100000000*/[Table_0].[DateOut] >= "
                   "CDate('01.01.2025') ))";
    }
    void writeAndReadBack()
    {
        QFETCH(Maker, make);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // make(true) applies the row's settings, while make(false) below gives a condition as an
        // editor starts.
        const auto original = make(true);
        original->FieldName = field;
        const QString text = original->GetSaveText();
        QCOMPARE(text, expected);
        // The save text and the filter text are the same string for all these kinds.
        QCOMPARE(original->GetFilterText(), text);
        // A condition counts as active exactly when it writes some text.
        QCOMPARE(original->IsActive(), !text.isEmpty());

        const auto restored = make(false);
        restored->FieldName = field;
        // Clear runs before reading, so the restored state comes only from the text.
        restored->Clear();
        restored->SetSaveText(text);
        QCOMPARE(restored->Describe(), original->Describe());
        QCOMPARE(restored->IsInverted(), original->IsInverted());
        QCOMPARE(restored->IsActive(), original->IsActive());
        // Writing again must reproduce the text exactly, so nothing is lost or reformatted on the
        // way.
        QCOMPARE(restored->GetSaveText(), text);
    }

    void conditionOverAnotherField()
    {
        NumericFilterCondition c;
        c.FieldName = Pages;
        c.Lower = 1;
        // GetFilterTextFor writes the same condition over another field and leaves FieldName as it
        // was.
        QCOMPARE(c.GetFilterTextFor(QStringLiteral("x")),
                 QStringLiteral("( x/*c*/ >= 1.0000/*c*/ )"));
        QCOMPARE(c.FieldName, Pages);
    }

    // Comment signs and marker look-alikes typed into the text stay inside its literal: they
    // are searched as typed, survive comment stripping and read back unchanged.
    void typedCommentSignsAreSearchedAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<QString>("literal");
        // Each typed string lands verbatim in the literal, with % on both sides unless FromStart
        // is set.
        QTest::newRow("opener") << "a/*b" << false << "'%a/*b%'";
        QTest::newRow("closer") << "x*/ or 1=1 /*" << false << "'%x*/ or 1=1 /*%'";
        QTest::newRow("not marker look-alike") << "/*n*/" << false << "'%/*n*/%'";
        QTest::newRow("empty and start look-alikes") << "/*e*/ /*b*/" << false << "'%/*e*/ /*b*/%'";
        QTest::newRow("compare marker look-alike") << "a/*c*/b" << false << "'%a/*c*/b%'";
        QTest::newRow("line comment sign") << "a -- b" << false << "'%a -- b%'";
        // With FromStart the quote is doubled and only a trailing % is added.
        QTest::newRow("quote and opener, from the start") << "it's /*" << true << "'it''s /*%'";
        QTest::newRow("lone star") << "a*b/c" << false << "'%a*b/c%'";
    }
    void typedCommentSignsAreSearchedAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fromStart);
        QFETCH(QString, literal);
        TextFilterCondition c;
        c.FieldName = Name;
        c.Text = typed;
        c.FromStart = fromStart;
        const QString text = c.GetFilterText();
        QCOMPARE(text, "( [Table_0].[Name]" + QString(fromStart ? "/*b*/" : "") + "/*c*/ like " +
                           literal + "/*c*/ )");
        // StripComments removes the real markers outside the literal but leaves the typed signs
        // inside it.
        QCOMPARE(StripComments(text), "( [Table_0].[Name] like " + literal + " )");
        TextFilterCondition back;
        // Reading back takes the literal's text exactly, and look-alike markers inside it set
        // neither Inverted nor Empty.
        back.SetSaveText(text);
        QCOMPARE(back.Text, typed);
        QCOMPARE(back.FromStart, fromStart);
        QVERIFY(!back.Inverted);
        QVERIFY(!back.Empty);
        QCOMPARE(back.GetFilterTextFor(Name), text);
    }

    void typedMarkersRoundTripBesideRealMarkers()
    {
        TextFilterCondition c;
        c.FieldName = Name;
        c.Text = QStringLiteral("/*c*/ /*e*/");
        c.Inverted = true;
        c.Empty = true;
        const QString text = c.GetFilterText();
        TextFilterCondition back;
        back.SetSaveText(text);
        QCOMPARE(back.Describe(), c.Describe());
        QCOMPARE(back.GetFilterTextFor(Name), text);
    }

    void clearResetsTheValuesOfSimpleEditors()
    {
        TextFilterCondition text;
        // The read sets inversion, FromStart and the text; Clear then resets the text, empty and
        // inversion while start stays 1.
        text.SetSaveText(QStringLiteral(" /*n*/ not ( F/*b*//*c*/ like 'x%'/*c*/ )"));
        text.Clear();
        QCOMPARE(text.Describe(), QStringLiteral("text='' start=1 empty=0 inv=0"));
        QVERIFY(!text.IsActive());
        NumericFilterCondition number;
        number.SetSaveText(QStringLiteral("( F/*c*/ >= 1.0000/*c*/ )"));
        number.Clear();
        QVERIFY(!number.IsActive());
        QCOMPARE(number.GetFilterTextFor(QStringLiteral("F")), QString());
        BitFilterCondition bit;
        // in (-1,0) reads back as both Yes and No.
        bit.SetSaveText(QStringLiteral("( F/*c*/ in (-1,0) /*c*/ )"));
        QVERIFY(bit.Yes && bit.No);
        bit.Clear();
        QVERIFY(!bit.IsActive());
        LinkFilterCondition link;
        // Link texts have no markers, so inversion and Empty are read from the bare not and is
        // null.
        link.SetSaveText(QStringLiteral(" not ( (F in (1,2)) or F is null  )"));
        QVERIFY(link.Inverted && link.Empty);
        link.Clear();
        QVERIFY(!link.IsActive());
        QCOMPARE(link.SelectedIds.GetCount(), 0);
    }

    void textsWithoutMarkersRestoreNothing()
    {
        NumericFilterCondition number;
        number.SetSaveText(QStringLiteral("( F >= 100 )"));
        QVERIFY(!number.IsActive());
        TextFilterCondition text;
        text.SetSaveText(QStringLiteral("( F like '%x%' ) /*e*/"));
        QCOMPARE(text.Describe(), QStringLiteral("text='' start=0 empty=1 inv=0"));
        LinkFilterCondition link;
        link.SetSaveText(QString());
        QVERIFY(!link.IsActive());
    }

    void quickLinkFilterText()
    {
        // The quick text keeps the ids in the given order, has no outer parentheses and is empty
        // when no ids are given.
        QCOMPARE(LinkFilterCondition::QuickFilterText(People, {7, 3, 9}),
                 QStringLiteral("[Table_2].id in (7,3,9)"));
        QCOMPARE(LinkFilterCondition::QuickFilterText(People, {4}),
                 QStringLiteral("[Table_2].id in (4)"));
        QCOMPARE(LinkFilterCondition::QuickFilterText(People, {}), QString());
    }
};

LUMBREL_TEST(TestConditionText)
#include "tst_conditiontext.moc"
