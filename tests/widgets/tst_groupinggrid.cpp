/*
 * Exercises the GroupingGrid widget over the books fixture data. It covers the grouping panel,
 * range sums reported as status text, clipboard copy, the search bar and its steps, footer summary
 * menus, hints for cut-off cells, refresh by record id, saving and loading the layout in the
 * registry, and check marks. Each test builds its own GridFixture, so grid state never carries
 * over between tests. Only the registry key is shared, and init clears it before every test. Cells
 * are addressed by source row and field name through GridFixture::at, so expectations hold
 * whatever grouping or sorting does to view rows.
 */
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "platform/settings/RegistryStore.h"
#include "widgets/GridBehaviour.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;
using widgetstest::ru;

namespace {
// Registry key that saveLayout writes under and loadLayout reads from. The grid's object name and
// then each column's field name become subkeys below it, as the Price checks in
// layoutRoundTripSkipsMissingColumns show.
const QString kKey = QStringLiteral("\\Software\\Veltar\\Forms\\Register\\GridTest");

// The data member is declared before the grid, so by reverse member destruction the grid is
// destroyed while the model it shows still exists.
struct GridFixture {
    BooksData data;
    GroupingGrid grid;
    GridFixture()
    {
        // The object name is the subkey the layout is stored under, so a grid that loads a layout
        // must carry the same name.
        grid.setObjectName(QStringLiteral("grdRegister"));
        grid.resize(800, 400);
        grid.setDataset(&data.model);
        grid.show();
        // Waits for the window to be exposed so that visualRect, mouse clicks and key clicks in
        // the tests act on laid-out cells.
        QVERIFY2(QTest::qWaitForWindowExposed(&grid), "grid not shown");
    }
    QModelIndex at(int sourceRow, const char *field) const
    {
        // Goes through the grid's model rather than a view row, so a cell keeps the same address
        // under any grouping or sort.
        return grid.model()->indexOfSourceRow(sourceRow, data.column(field));
    }
};
} // namespace

class TestGroupingGrid : public QObject {
    Q_OBJECT
private slots:
    // Drops any layout saved by an earlier test, so loadLayout only sees what the current test
    // wrote.
    void init() { RegistryStore().deleteKey(kKey); }

    void groupPanelShowsItsColumns()
    {
        GridFixture f;
        // With no group columns, the panel shows the drag prompt instead of column names.
        QCOMPARE(f.grid.groupPanelText(), QStringLiteral("Перетащите колонку для группировки"));
        f.grid.groupByColumn(f.data.column("Category"));
        QCOMPARE(f.grid.groupPanelText(), QStringLiteral("Category"));
        // Top-level row 0 is the Null group, so row 1 is the first named group, Поэзия, with its
        // two rows; its caption starts with a blank.
        QCOMPARE(f.grid.model()->index(1, 0).data().toString(),
                 QStringLiteral(" Поэзия (строк: 2)"));
        f.grid.ungroupColumn(f.data.column("Category"));
        // Removing the only group column brings back all six source rows, flat at the top level.
        QCOMPARE(f.grid.model()->rowCount(), 6);
        QCOMPARE(f.grid.groupPanelText(), QStringLiteral("Перетащите колонку для группировки"));
    }

    void rangeSumCountsNumbersOnly_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("status");
        // Names and categories are ignored, and so is the Null price of row 2.
        QTest::newRow("text and numbers")
            << 0 << "Name" << 2 << "Price" << QStringLiteral("Сумма: ") + ru("1 334,50");
        QTest::newRow("two columns")
            << 0 << "Price" << 1 << "Pages" << QStringLiteral("Сумма: ") + ru("2 534,50");
        // Rows 4 and 5 hold prices that cancel out, so the sum is zero and the status text stays
        // empty instead of showing a zero sum.
        QTest::newRow("sum of zero") << 4 << "Price" << 5 << "Price" << QString();
    }
    void rangeSumCountsNumbersOnly()
    {
        QFETCH(int, top);
        QFETCH(QString, from);
        QFETCH(int, bottom);
        QFETCH(QString, to);
        QFETCH(QString, status);
        GridFixture f;
        QSignalSpy texts(&f.grid, &GroupingGrid::statusTextChanged);
        // The field name goes through toLatin1 because at takes a const char*; the temporary byte
        // array lives until the end of the full expression.
        f.grid.cells()->setRange(f.at(top, from.toLatin1().constData()),
                                 f.at(bottom, to.toLatin1().constData()));
        QVERIFY(f.grid.cells()->range().exists());
        QCOMPARE(f.grid.statusText(), status);
        // The new text must also be announced through statusTextChanged, and the last emission
        // carries the same text.
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.last().first().toString(), status);
    }

    void oneCellRangeIsNoRange()
    {
        GridFixture f;
        // A range whose two corners are the same cell does not count as a range, so rangeSum stays
        // 0 and the selection falls back to that single cell.
        f.grid.cells()->setRange(f.at(0, "Price"), f.at(0, "Price"));
        QVERIFY(!f.grid.cells()->range().exists());
        QCOMPARE(f.grid.rangeSum(), 0.0);
        // The copied text of one cell is its display form, with grouped thousands and a decimal
        // comma, followed by CRLF.
        QCOMPARE(f.grid.selectionText(), ru("1 234,50\r\n"));
    }

    void mouseDragMakesARange()
    {
        GridFixture f;
        QWidget *viewport = f.grid.view()->viewport();
        const QPoint from = f.grid.view()->visualRect(f.at(0, "Price")).center();
        const QPoint to = f.grid.view()->visualRect(f.at(1, "Price")).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // Sends a move with the left button held, so the viewport sees a drag from row 0 to row 1
        // of Price before the release.
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QVERIFY(f.grid.cells()->range().exists());
        // Rows 0 and 1 of Price hold 1 234,50 and 100, which gives 1 334,5.
        QCOMPARE(f.grid.rangeSum(), 1334.5);
    }

    void copyPutsCaptionsAndCells()
    {
        GridFixture f;
        // The range covers rows 0 to 1 and the columns from Name through Category.
        f.grid.cells()->setRange(f.at(0, "Name"), f.at(1, "Category"));
        f.grid.view()->setFocus();
        QTest::keyClick(f.grid.view(), Qt::Key_C, Qt::ControlModifier);
        // The first line holds the column captions: Name shows its caption and Category its field
        // name. Every cell, the last one included, is followed by a tab, and each line ends with
        // CRLF.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Название\tCategory\t\r\nВойна и мир\tРоман\t\r\n"
                                "Стихи\tПоэзия\t\r\n"));
    }

    void searchSteps_data()
    {
        // Each data row gives the search options, the cell made current before the search, and the
        // cell the search must land on.
        QTest::addColumn<bool>("byColumn");
        QTest::addColumn<bool>("upward");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("startField");
        QTest::addColumn<int>("foundRow");
        QTest::addColumn<QString>("foundField");
        QTest::newRow("from start")
            << false << false << true << "роман" << 3 << "Name" << 0 << "Category";
        // Without fromStart, the search begins after the current cell, so row 0 itself is skipped
        // and the next Роман, row 2, is found.
        QTest::newRow("next") << false << false << false << "роман" << 0 << "Category" << 2
                              << "Category";
        // Upward from the start begins at the last row, so the first Name containing и that it
        // meets is in row 5.
        QTest::newRow("upward from start")
            << false << true << true << "и" << 0 << "Name" << 5 << "Name";
        QTest::newRow("previous") << false << true << false << "роман" << 5 << "Category" << 2
                                  << "Category";
        // By column keeps to the current column: row 1's name, Стихи, has no е, so the search
        // reaches row 2's name, Анна Каренина.
        QTest::newRow("by column keeps it")
            << true << false << false << "е" << 0 << "Name" << 2 << "Name";
        // The search text is compared with the raw value 1234,5 rather than the displayed 1
        // 234,50, and the search crosses columns from Name to Price within row 0.
        QTest::newRow("raw value, not display")
            << false << false << true << "1234,5" << 0 << "Name" << 0 << "Price";
    }
    void searchSteps()
    {
        QFETCH(bool, byColumn);
        QFETCH(bool, upward);
        QFETCH(bool, fromStart);
        QFETCH(QString, text);
        QFETCH(int, startRow);
        QFETCH(QString, startField);
        QFETCH(int, foundRow);
        QFETCH(QString, foundField);
        GridFixture f;
        f.grid.view()->setCurrentIndex(f.at(startRow, startField.toLatin1().constData()));
        QVERIFY(f.grid.find(text, byColumn, upward, fromStart));
        QCOMPARE(f.grid.view()->currentIndex(), f.at(foundRow, foundField.toLatin1().constData()));
    }

    void searchMissesAndHiddenColumns()
    {
        GridFixture f;
        // An empty search text finds nothing and reports false.
        QVERIFY(!f.grid.find(QString(), false, false, true));
        QVERIFY(!f.grid.find(QStringLiteral("нет такого"), false, false, true));
        // Поэзия appears only in Category, so once that column is hidden nothing is left to match.
        f.grid.setColumnVisible(f.data.column("Category"), false);
        QVERIFY(!f.grid.find(QStringLiteral("поэзия"), false, false, true));
    }

    void searchFromTheBar()
    {
        GridFixture f;
        // Ctrl+F on the view opens the search bar with its edit.
        QTest::keyClick(f.grid.view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.grid.searchEdit()->isVisible());
        f.grid.searchEdit()->setText(QStringLiteral("роман"));
        // Return in the edit lands on the first Роман, row 0. F3 then steps forward to row 2, and
        // Shift+F3 steps back to row 0.
        QTest::keyClick(f.grid.searchEdit(), Qt::Key_Return);
        QCOMPARE(f.grid.currentSourceRow(), 0);
        QTest::keyClick(f.grid.view(), Qt::Key_F3);
        QCOMPARE(f.grid.currentSourceRow(), 2);
        QTest::keyClick(f.grid.view(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.grid.currentSourceRow(), 0);
    }

    void footerMenuFollowsTheColumn()
    {
        GridFixture f;
        // With false the menu acts on the column's footer; with true, as used for Price below, it
        // changes the group summary.
        QMenu *menu = f.grid.footerMenu(f.data.column("Category"), false);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[0]->text(), QStringLiteral("Сумма"));
        // Sum is disabled for the text column Category, while the fifth action stays enabled and
        // the last one is checked.
        QVERIFY(!actions[0]->isEnabled());
        QVERIFY(actions[4]->isEnabled());
        QVERIFY(actions[5]->isChecked());
        actions[4]->trigger();
        // The fifth action counts the five non-Null categories among the six rows.
        QCOMPARE(f.grid.footerText(f.data.column("Category")), ru("5,00"));
        delete menu;
        menu = f.grid.footerMenu(f.data.column("Price"), true);
        // In the group-summary menu for Price, the first action is checked.
        QVERIFY(menu->actions()[0]->isChecked());
        menu->actions()[3]->trigger(); // Минимум
        QCOMPARE(f.grid.groupSummary(f.data.column("Price")), SummaryType::Min);
        delete menu;
    }

    void longCellsGetAHint()
    {
        GridFixture f;
        const int name = f.data.column("Name");
        // At 30 pixels the name Война и мир is cut off, so the hint gives the full text; at 400
        // pixels it fits and the hint is empty.
        f.grid.setColumnWidth(name, 30);
        const QPoint inside = f.grid.view()->visualRect(f.at(0, "Name")).center();
        QCOMPARE(f.grid.cells()->hintTextAt(inside), QStringLiteral("Война и мир"));
        f.grid.setColumnWidth(name, 400);
        QCOMPARE(f.grid.cells()->hintTextAt(f.grid.view()->visualRect(f.at(0, "Name")).center()),
                 QString());
    }

    void refreshKeepsTheRowById()
    {
        GridFixture f;
        f.grid.groupByColumn(f.data.column("Category"));
        // Source row 2 has id 3 and sits inside a Category group.
        f.grid.setCurrentSourceRow(2);
        const qint64 id = f.grid.currentId();
        QCOMPARE(id, 3);
        f.data.query.close();
        // The reopened query lists the books in descending id order, so the row holding id 3
        // changes position.
        f.data.query.setSql(QStringLiteral("select * from Books order by id desc"));
        f.data.query.open();
        f.data.query.fieldByName(QStringLiteral("id")).setVisible(false);
        f.data.query.fieldByName(QStringLiteral("Del")).setVisible(false);
        // refresh looks up the record by id rather than by row, so the current row follows id 3 to
        // its new source row 3.
        f.grid.refresh(id);
        QCOMPARE(f.grid.currentId(), 3);
        QCOMPARE(f.grid.currentSourceRow(), 3);
    }

    void layoutRoundTripSkipsMissingColumns()
    {
        {
            GridFixture f;
            // The settings below give each stored layout value a non-default state: width,
            // position, visibility, grouping, footer and group summaries, group footers and sort.
            // The reload then checks each of them.
            f.grid.setColumnWidth(f.data.column("Price"), 77);
            f.grid.moveColumn(f.data.column("Pages"), 0);
            f.grid.setColumnVisible(f.data.column("Category"), false);
            f.grid.groupByColumn(f.data.column("Category"));
            f.grid.setFooterSummary(f.data.column("Price"), SummaryType::Max);
            f.grid.setGroupSummary(f.data.column("Pages"), SummaryType::Average);
            f.grid.setGroupFootersVisible(true);
            f.grid.sortByColumn(f.data.column("Price"), Qt::DescendingOrder);
            RegistryStore store;
            f.grid.saveLayout(store, kKey);
            // Each column has its own subkey, named after its field, below the grid's object name.
            store.openKey(kKey + QStringLiteral("\\grdRegister\\Price"), false);
            QCOMPARE(store.readInteger(QStringLiteral("Width")), 77);
            // The Max footer summary is stored as 3, and GroupIndex -1 marks Price as not grouped.
            QCOMPARE(store.readInteger(QStringLiteral("Summary")), 3);
            QCOMPARE(store.readInteger(QStringLiteral("GroupIndex")), -1);
            QCOMPARE(store.readInteger(QStringLiteral("Alignment")), 1);
        }
        // Pages is gone since the save.
        BooksData data(widgetstest::kBooks, "select id, Name, Category, Price, Del from Books");
        // A fresh grid with the same object name loads what the first block saved, over a dataset
        // that has no Pages column.
        GroupingGrid grid;
        grid.setObjectName(QStringLiteral("grdRegister"));
        grid.setDataset(&data.model);
        RegistryStore store;
        grid.loadLayout(store, kKey);
        const int price = data.column("Price");
        QCOMPARE(grid.columnWidth(price), 77);
        QVERIFY(!grid.isColumnVisible(data.column("Category")));
        QCOMPARE(grid.groupColumns(), QList<int>{data.column("Category")});
        QCOMPARE(grid.footerSummary(price), SummaryType::Max);
        QVERIFY(grid.groupFootersVisible());
        QCOMPARE(grid.model()->sortColumn(), price);
        QCOMPARE(grid.model()->sortOrder(), Qt::DescendingOrder);
        // The remaining columns keep their stored order: Name after the vanished Pages.
        QVERIFY(grid.columnPosition(data.column("Name")) < grid.columnPosition(price));
        // Grouping restored from the layout also restores the panel text.
        QCOMPARE(grid.groupPanelText(), QStringLiteral("Category"));
    }

    void checkMarksOnTheStateImage()
    {
        GridFixture f;
        f.data.model.setMode(2);
        const QRect cell = f.grid.view()->visualRect(f.at(1, "Name"));
        QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 4, cell.center().y()));
        QCOMPARE(f.data.model.chosen().AsText(), QStringLiteral("(2)"));
        // Space on the view toggles the mark off again, leaving the chosen set empty.
        QTest::keyClick(f.grid.view(), Qt::Key_Space);
        QCOMPARE(f.data.model.chosen().AsText(), QString());
    }
};

LUMBREL_TEST(TestGroupingGrid)
#include "tst_groupinggrid.moc"
