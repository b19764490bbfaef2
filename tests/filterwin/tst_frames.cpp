// Each editor frame: its controls written to its text and read back into a new frame.
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "filter/fr_BitFilterEditor.h"
#include "filter/fr_DateFilterEditor.h"
#include "filter/fr_LinkFilterEditor.h"
#include "filter/fr_MultiDateFilterEditor.h"
#include "filter/fr_NumericFilterEditor.h"
#include "filter/fr_QuickLinkFilter.h"
#include "filter/fr_TextFilterEditor.h"
#include "platform/db/Connection.h"
#include "shell/ConnectInfo.h"

#include "filter/ConditionText.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace {

// Fixed date for every date frame's clock, so captions such as "Апрель 2024 г." and the computed
// bounds do not depend on the day the tests run.
const QDate april15(2024, 4, 15);
QDate today()
{
    return april15;
}

// Writes, reads into a fresh frame of the same kind, and writes again.
template <class Frame> void roundTrip(Frame &source, Frame &copy, const QString &expected)
{
    // The spy is attached before Clear, so signals from both Clear and SetSaveText are counted;
    // only "at least one" is required because the exact count is not fixed.
    const QString text = source.GetFilterText();
    QCOMPARE(text, expected);
    QCOMPARE(source.GetSaveText(), text);
    QSignalSpy changed(&copy, &TFrameFilterEditor::changed);
    copy.Clear();
    copy.SetSaveText(text);
    QVERIFY(changed.count() >= 1);
    // Comparing the copy's own written text with the source's shows that a read followed by a
    // write reproduces the same text, down to spaces and markers.
    QCOMPARE(copy.GetFilterText(), text);
    QCOMPARE(copy.IsActive(), source.IsActive());
}

} // namespace

class TestFrames : public QObject {
    Q_OBJECT

private slots:
    void numberFrame()
    {
        // Both frames get the same field name, because the text names the field and the copy must
        // write it identically.
        TFrameNumericFilterEditor a, b;
        a.SetFieldName("[Table_0].[Pages]");
        b.SetFieldName("[Table_0].[Pages]");
        QVERIFY(!a.IsActive());
        QCOMPARE(a.GetFilterText(), QString());
        a.edLower->setText("100");
        // A comma typed as the decimal sign is accepted: "300,5" is written as 300.5000, with four
        // decimals, and is read back into b as "300.5".
        a.edUpper->setText("300,5");
        a.cbEmpty->setChecked(true);
        roundTrip(a, b,
                  "( ([Table_0].[Pages]/*c*/ >= 100.0000 and [Table_0].[Pages] <= "
                  "300.5000/*c*/) or [Table_0].[Pages]/*e*/ is null  )");
        QCOMPARE(b.edLower->text(), QStringLiteral("100"));
        QCOMPARE(b.edUpper->text(), QStringLiteral("300.5"));
        QVERIFY(b.cbEmpty->isChecked());
        QVERIFY(!b.cbInverse->isChecked());
        // A damaged number is refused and leaves the controls.
        QVERIFY_THROWS_EXCEPTION(filter::FilterTextError,
                                 b.SetSaveText("( x/*c*/ >= 1.2.3/*c*/ )"));
        // The failed SetSaveText above threw before touching b, so the lower bound still holds the
        // "100" loaded by the round trip.
        QCOMPARE(b.edLower->text(), QStringLiteral("100"));
    }

    void textFrame()
    {
        TFrameTextFilterEditor a, b;
        a.SetFieldName("[Table_0].[Name]");
        b.SetFieldName("[Table_0].[Name]");
        a.edText->setText("  O'war ");
        a.cbFromStart->setChecked(true);
        a.cbInverse->setChecked(true);
        roundTrip(a, b, " /*n*/ not ( [Table_0].[Name]/*b*//*c*/ like 'O''war%'/*c*/ )");
        QCOMPARE(b.edText->text(), QStringLiteral("O'war"));
        QVERIFY(b.cbFromStart->isChecked());
        QVERIFY(b.cbInverse->isChecked());
        QVERIFY(b.IsInverted());
    }

    void textFrameKeepsTypedCommentSigns()
    {
        TFrameTextFilterEditor a, b;
        a.SetFieldName("[Table_0].[Name]");
        b.SetFieldName("[Table_0].[Name]");
        a.edText->setText("a/*b");
        roundTrip(a, b, "( [Table_0].[Name]/*c*/ like '%a/*b%'/*c*/ )");
        QCOMPARE(b.edText->text(), QStringLiteral("a/*b"));
        QVERIFY(!b.cbInverse->isChecked());
        a.edText->setText("/*n*/ */");
        roundTrip(a, b, "( [Table_0].[Name]/*c*/ like '%/*n*/ */%'/*c*/ )");
        QCOMPARE(b.edText->text(), QStringLiteral("/*n*/ */"));
        QVERIFY(!b.cbInverse->isChecked());
        QVERIFY(!b.IsInverted());
    }

    void yesNoFrame()
    {
        TFrameBitFilterEditor a, b;
        a.SetFieldName("[Table_0].[Lent]");
        b.SetFieldName("[Table_0].[Lent]");
        // Only "No" plus "empty" are checked, giving "= 0" or'ed with "is null"; cbYes stays
        // unchecked after reading back.
        a.cbNo->setChecked(true);
        a.cbEmpty->setChecked(true);
        roundTrip(a, b, "( ([Table_0].[Lent]/*c*/ = 0 /*c*/) or [Table_0].[Lent] /*e*/ is null  )");
        QVERIFY(b.cbNo->isChecked());
        QVERIFY(!b.cbYes->isChecked());
        // Clear on a frame that was loaded from text resets every checkbox and makes the frame
        // inactive, so it contributes no condition.
        b.Clear();
        QVERIFY(!b.cbNo->isChecked() && !b.cbEmpty->isChecked());
        QVERIFY(!b.IsActive());
    }

    void dateFrame()
    {
        // today is passed as a function, and each frame starts in month mode on its month; the
        // expected captions are Russian, so the test relies on that locale.
        TFrameDateFilterEditor a(nullptr, today), b(nullptr, today);
        a.SetFieldName("[Table_0].[DateOut]");
        b.SetFieldName("[Table_0].[DateOut]");
        QVERIFY(a.rbMonth->isChecked());
        QCOMPARE(a.edMonth->text(), QStringLiteral("Апрель 2024 г."));
        // PageUp moves the month edit by a year: April 2024 becomes April 2025.
        QTest::keyClick(a.edMonth, Qt::Key_PageUp);
        QCOMPARE(a.edMonth->text(), QStringLiteral("Апрель 2025 г."));
        // The quarter edit keeps its own value, which starts from today (2nd quarter 2024) and not
        // from the month edit's 2025. One step down gives the 1st quarter of 2024 and switches the
        // radio to quarter.
        a.btnQuarterDown->click();
        QVERIFY(a.rbQuarter->isChecked());
        QCOMPARE(a.edQuarter->text(), QStringLiteral("1 квартал 2024 г."));
        a.btnQuarterDown->click();
        QCOMPARE(a.edQuarter->text(), QStringLiteral("4 квартал 2023 г."));
        // The 4th quarter of 2023 becomes the half-open range from 01.10.2023 to before
        // 01.01.2024. The quarter choice must come back in b from the text alone.
        roundTrip(a, b,
                  "( /*qs20231001*/[Table_0].[DateOut] >= CDate('01.10.2023') and "
                  "[Table_0].[DateOut] < CDate('01.01.2024') )");
        QVERIFY(b.rbQuarter->isChecked());
        QCOMPARE(b.edQuarter->text(), QStringLiteral("4 квартал 2023 г."));

        // Editing an interval date switches to interval mode. A begin date at its minimum gives no
        // lower bound, and the end 31.12.2024 is written as "< 01.01.2025", the exclusive next
        // day.
        a.edEnd->setDate({2024, 12, 31});
        a.edBegin->setDate(a.edBegin->minimumDate());
        QVERIFY(a.rbInterval->isChecked());
        roundTrip(a, b, "( /*ps0000000020241231*/[Table_0].[DateOut] < CDate('01.01.2025') )");
        QVERIFY(b.rbInterval->isChecked());
        QCOMPARE(b.edEnd->date(), QDate(2024, 12, 31));

        // "Current month" disables the month edit and resets it to today's April 2024, even though
        // it was moved to 2025 above.
        a.cbMonthCurrent->click();
        QVERIFY(!a.edMonth->isEnabled());
        QCOMPARE(a.edMonth->text(), QStringLiteral("Апрель 2024 г."));
        roundTrip(a, b,
                  "( /*mc20240401*/[Table_0].[DateOut] >= CDate('01.04.2024') and "
                  "[Table_0].[DateOut] < CDate('01.05.2024') )");
        QVERIFY(b.cbMonthCurrent->isChecked());
    }

    // Squeezed to its minimum, in the usual font and a larger one, the frame still shows every
    // month and quarter caption whole.
    void dateCaptionsAreNotCut()
    {
        // Both frame kinds are checked, the several-dates frame through the single-date frame's
        // pointer type, because they share the month and quarter edits.
        TFrameDateFilterEditor single(nullptr, today);
        TFrameMultiDateFilterEditor several(nullptr, today);
        for (TFrameDateFilterEditor *frame :
             std::initializer_list<TFrameDateFilterEditor *>{&single, &several}) {
            for (const qreal scale : {1.0, 1.6}) {
                QFont font = QApplication::font();
                font.setPointSizeF(font.pointSizeF() * scale);
                frame->setFont(font);
                frame->show();
                // Squeezed to its minimum size hint; the wait and processEvents let the layout
                // settle before widths are measured.
                frame->resize(frame->minimumSizeHint());
                QVERIFY(QTest::qWaitForWindowExposed(frame));
                QCoreApplication::processEvents();
                for (QLineEdit *edit : {frame->edMonth, frame->edQuarter}) {
                    const int frameWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
                    // Usable text width is the edit's width minus its frame on both sides and 4
                    // more pixels of margin.
                    const int room = edit->width() - 2 * frameWidth - 4;
                    // Twelve clicks step through twelve months or twelve quarters, so every
                    // caption form is measured at least once.
                    for (int step = 0; step < 12; ++step) {
                        (edit == frame->edMonth ? frame->btnMonthUp : frame->btnQuarterUp)->click();
                        QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room,
                                 qPrintable(edit->text()));
                    }
                }
            }
            frame->hide();
        }
    }

    void severalDatesFrame()
    {
        TFrameMultiDateFilterEditor a(nullptr, today), b(nullptr, today);
        a.SetFieldName("[Table_0].[DateOut]");
        b.SetFieldName("[Table_0].[DateOut]");
        // Nothing can be deleted while the list is empty.
        QVERIFY(!a.btnDelete->isEnabled());
        // Three steps down from today's April 2024 reach January 2024.
        for (int i = 0; i < 3; ++i)
            a.btnMonthDown->click(); // January 2024
        a.btnAdd->click();
        a.btnAdd->click(); // the same month once
        a.btnMonthUp->click();
        a.btnMonthUp->click(); // March
        a.btnAdd->click();
        // January was added twice but is listed once; March makes the second entry.
        QCOMPARE(a.lbRanges->count(), 2);
        QCOMPARE(a.lbRanges->item(0)->text(), QStringLiteral("01.01.2024 - 31.01.2024"));
        roundTrip(a, b,
                  "(( /*ms20240101*/[Table_0].[DateOut] >= CDate('01.01.2024') and "
                  "[Table_0].[DateOut] < CDate('01.02.2024') ) or /*or*/( /*ms20240301*/"
                  "[Table_0].[DateOut] >= CDate('01.03.2024') and [Table_0].[DateOut] < "
                  "CDate('01.04.2024') ))");
        QCOMPARE(b.lbRanges->count(), 2);
        b.lbRanges->setCurrentRow(1);
        QVERIFY(b.btnDelete->isEnabled());
        // After the last row is deleted, the current row moves to the remaining row 0.
        b.btnDelete->click();
        QCOMPARE(b.lbRanges->count(), 1);
        QCOMPARE(b.lbRanges->currentRow(), 0);
    }
};

// The link editor over a small table of its own.
class TestLinkFrames : public QObject {
    Q_OBJECT

    struct Env {
        // Members are built in this order, so the file's connection string exists before the
        // connection opens it.
        testsupport::TestDatabase file;
        db::Connection connection;
        testsupport::RecordingMessages messages;
        Env()
        {
            connection.setConnectionString(file.connectionString());
            connection.open();
            // Row 4 is marked deleted (Del = -1), and row 6 names parent 99, which does not exist;
            // both cases are checked below.
            connection.execute(QStringLiteral(
                "create table tst_Cat (id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                "Parent_ID INTEGER, Del BOOLEAN NOT NULL DEFAULT 0);"
                "insert into tst_Cat values (1, 'Проза', NULL, 0), (2, 'Поэзия', NULL, 0),"
                "(3, 'Роман', 1, 0), (4, 'Повесть', 1, -1), (5, 'Сонет', 2, 0),"
                "(6, 'Сирота', 99, 0);"));
            // The editors reach the database through the global ConnectInfo. The destructor body
            // clears it before the connection member is destroyed, so no test leaves a dangling
            // pointer.
            ConnectInfo.Connection = &connection;
            ConnectInfo.UserId = 1;
        }
        ~Env()
        {
            ConnectInfo.Connection = nullptr;
            ConnectInfo.UserId = -1;
        }
    };

    static void prepare(TFrameLinkFilterEditor &editor, bool tree)
    {
        editor.SetFieldName("[Table_2].id");
        // The tree query adds Parent_ID, which gives the hierarchy; the flat query has only id,
        // Del and Name.
        editor.ListSQL = tree ? QStringLiteral("select id, Del, Name, Parent_ID from tst_Cat")
                              : QStringLiteral("select id, Del, Name from tst_Cat /*x*/");
        editor.Prepare();
    }

private slots:
    void listIsSortedAndHung()
    {
        Env env;
        TFrameLinkFilterEditor flat;
        prepare(flat, false);
        QAbstractItemModelTester tester(flat.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Six rows, minus deleted row 4, leaves 5.
        QCOMPARE(flat.Model()->rowCount(), 5); // the deleted one hidden
        // By character codes; the deleted "Повесть" would come first.
        QCOMPARE(flat.Model()->index(0, 0).data().toString(), QStringLiteral("Поэзия"));
        TFrameLinkFilterEditor tree;
        prepare(tree, true);
        QAbstractItemModelTester treeTester(tree.Model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The roots are the two rows without a parent plus the orphan Сирота. Проза shows one
        // child, Роман, until deleted rows are shown, which gives 2.
        QCOMPARE(tree.Model()->rowCount(), 3); // Поэзия, Проза, Сирота (its parent is absent)
        const QModelIndex prose = tree.Model()->index(1, 0);
        QCOMPARE(prose.data().toString(), QStringLiteral("Проза"));
        QCOMPARE(tree.Model()->rowCount(prose), 1);
        tree.actShowDeleted->setChecked(true);
        QCOMPARE(tree.Model()->rowCount(tree.Model()->index(1, 0)), 2);
    }

    void textWithEmptyAndInversion()
    {
        Env env;
        TFrameLinkFilterEditor a, b;
        prepare(a, true);
        prepare(b, true);
        // Checking a parent checks what is below it; with Ctrl only the parent.
        const QModelIndex prose = a.Model()->index(1, 0);
        QVERIFY(a.Model()->setData(prose, Qt::Checked, Qt::CheckStateRole));
        // Checking Проза selects ids 1, 3 and 4, so the hidden deleted child 4 is included.
        QCOMPARE(a.SelectedIds().AsText(), QStringLiteral("(1,3,4)"));
        // The last argument decides whether entries below are affected: Проза is unchecked with
        // its children, then Поэзия is checked alone, so only id 2 remains.
        a.Model()->Check(a.Model()->EntryAt(prose), false, true);
        a.Model()->Check(a.Model()->EntryAt(a.Model()->index(0, 0)), true, false);
        QCOMPARE(a.SelectedIds().AsText(), QStringLiteral("(2)"));
        a.cbEmpty->setChecked(true);
        QCOMPARE(a.GetFilterText(),
                 QStringLiteral("( ([Table_2].id in (2)) or [Table_2].id is null  )"));
        a.cbInverse->setChecked(true);
        const QString text = a.GetFilterText();
        QCOMPARE(text, QStringLiteral(" not ( ([Table_2].id in (2)) or [Table_2].id is null  )"));
        // The saved text holds only id 2, but reading it checks Поэзия with its child, giving
        // (2,5).
        b.SetSaveText(text);
        QVERIFY(b.cbEmpty->isChecked());
        QVERIFY(b.cbInverse->isChecked());
        // Read back, the parent's check reaches the entries below it again.
        QCOMPARE(b.SelectedIds().AsText(), QStringLiteral("(2,5)"));
        b.Clear();
        QCOMPARE(b.GetFilterText(), QString());
        // With nothing selected, cbEmpty alone still gives a condition: just "is null".
        b.cbEmpty->setChecked(true);
        QCOMPARE(b.GetFilterText(), QStringLiteral("( [Table_2].id is null  )"));
    }

    void searchKeepsOnlyMatchingText()
    {
        Env env;
        TFrameLinkFilterEditor a;
        prepare(a, true);
        a.Search(QStringLiteral("сон"));
        QCOMPARE(a.Model()->RecordOf(a.FocusedEntry()).Name, QStringLiteral("Сонет"));
        // "сонх" matches nothing, so the search edit is cut back to the last matching text "сон".
        a.Search(QStringLiteral("сонх"));
        QCOMPARE(a.edSearch->text(), QStringLiteral("сон"));
        a.edSearch->setText(QStringLiteral("о"));
        a.Search(QStringLiteral("о"));
        // Both calls succeed because several names contain "о".
        QVERIFY(a.FindNext(true));
        QVERIFY(a.FindNext(true));
        a.edSearch->setText(QStringLiteral("zzz"));
        // A failed FindNext reports "Не найдено" through the recorded messages.
        QVERIFY(!a.FindNext(true));
        QCOMPARE(env.messages.texts().last(), QStringLiteral("Не найдено"));
    }

    void emptySearchFocusesFirstShownEntry()
    {
        Env env;
        TFrameLinkFilterEditor flat;
        prepare(flat, false);
        flat.Search(QStringLiteral("сон"));
        QCOMPARE(flat.Model()->RecordOf(flat.FocusedEntry()).Name, QStringLiteral("Сонет"));
        // The hidden deleted "Повесть" comes first by name: the first shown entry is taken.
        flat.Search(QString());
        QCOMPARE(flat.Model()->RecordOf(flat.FocusedEntry()).Name, QStringLiteral("Поэзия"));
    }

    void quickFilterWaitsForItsTimer()
    {
        Env env;
        TFrameQuickLinkFilter quick;
        prepare(quick, true);
        // The quick filter hides cbEmpty and has no check boxes, so CheckStateRole returns an
        // empty QVariant.
        QVERIFY(quick.cbEmpty->isHidden());
        QCOMPARE(quick.Model()->data(quick.Model()->index(0, 0), Qt::CheckStateRole), QVariant());
        QSignalSpy changed(&quick, &TFrameFilterEditor::changed);
        // Nothing focused: the first entry and everything below it.
        QCOMPARE(quick.GetFilterText(), QStringLiteral("[Table_2].id in (2,5)"));
        quick.FocusEntry(quick.Model()->EntryOfId(5));
        quick.FocusEntry(quick.Model()->EntryOfId(1));
        // Two focus moves only start the timer. No changed signal is sent until OnTimer, which
        // sends one for both moves and stops the timer.
        QVERIFY(quick.tmrChange->isActive());
        QCOMPARE(changed.count(), 0);
        quick.OnTimer();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!quick.tmrChange->isActive());
        // Focusing Проза covers it and its children, including the deleted 4, in the order 1,4,3.
        QCOMPARE(quick.GetFilterText(), QStringLiteral("[Table_2].id in (1,4,3)"));
        quick.SetWithChildren(false);
        QCOMPARE(quick.GetFilterText(), QStringLiteral("[Table_2].id in (1)"));
        // The second changed signal after SetWithChildren is awaited with the event loop running,
        // for up to five seconds.
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
    }
};

LUMBREL_TEST(TestFrames)
LUMBREL_TEST(TestLinkFrames)
#include "tst_frames.moc"
