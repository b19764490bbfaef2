/*
 * Tests the flat view of GroupingGrid over 300 generated books, enough rows to scroll. The slots
 * cover keyboard moves over shown columns, keeping the current row in sight, matching points to
 * cells, clicking a cell, and best fit. FlatFixture shows a 500×300 grid and checks that the
 * ungrouped grid uses a FlatGridView. at() turns a row and a field name into an index of the
 * grid's model.
 */
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "widgets/FlatGridView.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;

namespace {

// Three hundred books, more than a screen of rows.
const char *kManyBooks = R"(
create table Books (id INTEGER PRIMARY KEY, Name VARCHAR(100), Category VARCHAR(50),
  Price CURRENCY, Pages INTEGER, Del BOOLEAN DEFAULT 0);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 300)
insert into Books select i, 'Книга ' || i, 'Раздел ' || (i % 7), i * 1.5, i * 10, 0 from n;
)";

// Members are built in declaration order, so data exists before grid.setDataset reads its model.
struct FlatFixture {
    BooksData data{kManyBooks};
    GroupingGrid grid;
    FlatGridView *view = nullptr;
    FlatFixture()
    {
        grid.resize(500, 300);
        grid.setDataset(&data.model);
        grid.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&grid), "grid not shown");
        // The view is fetched only after the grid is shown and exposed.
        view = qobject_cast<FlatGridView *>(grid.view());
        QVERIFY2(view, "an ungrouped grid shows the flat view");
    }
    QModelIndex at(int row, const char *field) const
    {
        return grid.model()->index(row, data.column(field));
    }
};

} // namespace

class TestFlatGridView : public QObject {
    Q_OBJECT
private slots:
    void keysMoveOverShownColumns_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("startField");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        // Columns in view order: Name, Category (hidden), Price, Pages.
        QTest::newRow("down") << 0 << "Name" << int(Qt::Key_Down) << 0 << 1 << "Name";
        QTest::newRow("up at the top") << 0 << "Name" << int(Qt::Key_Up) << 0 << 0 << "Name";
        QTest::newRow("right skips hidden")
            << 5 << "Name" << int(Qt::Key_Right) << 0 << 5 << "Price";
        QTest::newRow("left skips hidden") << 5 << "Price" << int(Qt::Key_Left) << 0 << 5 << "Name";
        QTest::newRow("end of row") << 5 << "Name" << int(Qt::Key_End) << 0 << 5 << "Pages";
        QTest::newRow("home of row") << 5 << "Pages" << int(Qt::Key_Home) << 0 << 5 << "Name";
        // Ctrl+End jumps to the last row, 299, and keeps the column.
        QTest::newRow("last row") << 5 << "Price" << int(Qt::Key_End) << int(Qt::ControlModifier)
                                  << 299 << "Price";
        // Page Down from row 295 would pass the end, so it stops at row 299.
        QTest::newRow("page down stops at the end")
            << 295 << "Name" << int(Qt::Key_PageDown) << 0 << 299 << "Name";
    }
    void keysMoveOverShownColumns()
    {
        QFETCH(int, startRow);
        QFETCH(QString, startField);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        QFETCH(QString, field);
        FlatFixture f;
        // Category is hidden before the start cell is set. Left and Right then step straight
        // between Name and Price.
        f.grid.setColumnVisible(f.data.column("Category"), false);
        f.view->setCurrentIndex(f.at(startRow, startField.toLatin1().constData()));
        f.view->setFocus();
        QTest::keyClick(f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.view->currentIndex(), f.at(row, field.toLatin1().constData()));
    }

    void theCurrentRowStaysInSight()
    {
        FlatFixture f;
        // Row 250 lies far below the 300-pixel viewport, so the view has to scroll. A positive
        // scroll value shows that it did.
        f.grid.setCurrentSourceRow(250);
        const QRect cell = f.view->visualRect(f.view->currentIndex());
        QVERIFY(f.view->viewport()->rect().contains(cell));
        QVERIFY(f.view->verticalScrollBar()->value() > 0);
        // Back up to the first row by key: the view scrolls back too.
        f.view->setFocus();
        // Ctrl+Home returns to row 0, and the scroll bar must also return to 0.
        QTest::keyClick(f.view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(f.view->currentIndex().row(), 0);
        QCOMPARE(f.view->verticalScrollBar()->value(), 0);
    }

    void pointsAndCellsAgree_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::newRow("first") << 0 << "Name";
        QTest::newRow("scrolled down and right") << 200 << "Pages";
    }
    void pointsAndCellsAgree()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        FlatFixture f;
        // Four visible columns at 200 pixels make 800 pixels, wider than the 500-pixel grid. Row
        // 200's Pages cell therefore needs both horizontal and vertical scrolling.
        for (int column = 0; column < f.grid.model()->columnCount(); ++column)
            f.grid.setColumnWidth(column, 200);
        const QModelIndex cell = f.at(row, field.toLatin1().constData());
        f.view->scrollTo(cell);
        const QRect rect = f.view->visualRect(cell);
        QVERIFY(f.view->viewport()->rect().intersects(rect));
        // The centre and both corners must map back to the same cell. QRect::bottomRight is the
        // last pixel inside the cell.
        QCOMPARE(f.view->indexAt(rect.center()), cell);
        QCOMPARE(f.view->indexAt(rect.topLeft()), cell);
        QCOMPARE(f.view->indexAt(rect.bottomRight()), cell);
        // The header scrolls with the rows.
        QCOMPARE(f.grid.header()->sectionViewportPosition(cell.column()), rect.left());
        // Scrolled to the end, the last row is the bottom one in view and below it there is
        // no cell.
        f.view->scrollTo(f.at(299, "Name"));
        // After scrolling to the end, the last row's centre must lie inside the viewport.
        const QRect last = f.view->visualRect(f.at(299, "Name"));
        QVERIFY(f.view->viewport()->rect().contains(last.center()));
        QCOMPARE(f.view->indexAt(last.center()), f.at(299, "Name"));
        // One row height up is row 298. One row height down is past the last row, so indexAt gives
        // an invalid index.
        QCOMPARE(f.view->indexAt(last.center() - QPoint(0, last.height())), f.at(298, "Name"));
        QVERIFY(!f.view->indexAt(last.center() + QPoint(0, last.height())).isValid());
    }

    void clickMakesTheCellCurrent()
    {
        FlatFixture f;
        // Starting at row 120 scrolls that part into view, so row 122 can be clicked by its centre
        // point.
        f.grid.setCurrentSourceRow(120, f.data.column("Price"));
        const QModelIndex target = f.at(122, "Pages");
        const QRect rect = f.view->visualRect(target);
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f.view->currentIndex(), target);
        QVERIFY(f.view->selectionModel()->isSelected(target));
        // The grid is not sorted, so view row 122 is also source row 122.
        QCOMPARE(f.grid.currentSourceRow(), 122);
    }

    void bestFitMeasuresTheRowsOnScreen()
    {
        FlatFixture f;
        const int name = f.data.column("Name");
        // Narrowing Name to 10 pixels forces bestFit to widen it. The width must fit at least the
        // first row's text and stay under 400 pixels.
        f.grid.setColumnWidth(name, 10);
        f.grid.bestFit();
        const int width = f.grid.columnWidth(name);
        QVERIFY(width >= f.view->fontMetrics().horizontalAdvance(QStringLiteral("Книга 1")));
        QVERIFY(width < 400);
    }
};

LUMBREL_TEST(TestFlatGridView)
#include "tst_flatgridview.moc"
