/*
 * Tests how GroupingGrid switches between its flat view and a tree view when the six-book fixture
 * is grouped by Category. ViewsFixture shows an 800×400 grid. at() finds a source row's index
 * through the grid model, so it works in either view, and setGrouped groups or ungroups by
 * Category. The checks cover the live view and header, the setup hook, copying, what survives a
 * switch, header sorting, cell ranges, check marks, and saving and loading the layout.
 */
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "platform/settings/RegistryStore.h"
#include "widgets/FlatGridView.h"
#include "widgets/GridBehaviour.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;

namespace {

struct ViewsFixture {
    BooksData data;
    GroupingGrid grid;
    ViewsFixture()
    {
        grid.resize(800, 400);
        grid.setDataset(&data.model);
        grid.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&grid), "grid not shown");
    }
    int column(const char *field) const { return data.column(field); }
    QModelIndex at(int sourceRow, const char *field) const
    {
        // In the tree, row numbers differ from source rows, so cells are looked up by source row.
        return grid.model()->indexOfSourceRow(sourceRow, data.column(field));
    }
    void setGrouped(bool grouped)
    {
        if (grouped)
            grid.groupByColumn(column("Category"));
        else
            grid.ungroupColumn(column("Category"));
    }
};

} // namespace

class TestGridViews : public QObject {
    Q_OBJECT
private slots:
    void theViewFollowsTheGrouping()
    {
        ViewsFixture f;
        QVERIFY(f.grid.isFlat());
        auto *flatView = qobject_cast<FlatGridView *>(f.grid.view());
        QVERIFY(flatView);
        QCOMPARE(f.grid.header(), flatView->horizontalHeader());
        // While the grid is flat, the flat view is its only view.
        QCOMPARE(f.grid.views(), QList<QAbstractItemView *>{f.grid.view()});
        QCOMPARE(f.grid.view()->model(), f.grid.model());
        QAbstractItemView *flat = f.grid.view();

        f.setGrouped(true);
        QVERIFY(!f.grid.isFlat());
        // A QPointer turns null when the tree is destroyed, which the last check relies on.
        QPointer<QTreeView> tree = qobject_cast<QTreeView *>(f.grid.view());
        QVERIFY(tree);
        QVERIFY(tree->isVisible());
        QCOMPARE(f.grid.header(), tree->header());
        // The hidden flat view keeps no rows of its own.
        QVERIFY(flat->isHidden());
        // The hidden flat view is detached from the grid's model.
        QVERIFY(flat->model() != f.grid.model());
        QCOMPARE(f.grid.views().size(), 2);

        // Flat again: the tree and all it kept for its rows are gone.
        f.setGrouped(false);
        QVERIFY(f.grid.isFlat());
        // Ungrouping brings back the same flat view object rather than a new one.
        QCOMPARE(f.grid.view(), flat);
        QVERIFY(flat->isVisible());
        QVERIFY(tree.isNull());
    }

    void everyViewGetsTheSetup()
    {
        ViewsFixture f;
        QList<QAbstractItemView *> setUp;
        // The setup runs at once on the existing view, and then on each view created later.
        // Grouping adds the tree as the second one.
        f.grid.setViewSetup([&setUp](QAbstractItemView *view) { setUp << view; });
        QCOMPARE(setUp, QList<QAbstractItemView *>{f.grid.view()});
        f.setGrouped(true);
        QCOMPARE(setUp.size(), 2);
        QCOMPARE(setUp.last(), f.grid.view());
    }

    void copyWorksInBothViews_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void copyWorksInBothViews()
    {
        QFETCH(bool, grouped);
        ViewsFixture f;
        f.setGrouped(grouped);
        // Source row 1's Name is "Стихи". Ctrl+C copies it with a CRLF row ending, the same in
        // both views.
        f.grid.setCurrentSourceRow(1, f.column("Name"));
        f.grid.view()->setFocus();
        QTest::keyClick(f.grid.view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Стихи\r\n"));
    }

    void switchingKeepsTheRowAndTheColumns_data()
    {
        QTest::addColumn<bool>("fromGrouped");
        QTest::newRow("flat to grouped") << false;
        QTest::newRow("grouped to flat") << true;
    }
    void switchingKeepsTheRowAndTheColumns()
    {
        QFETCH(bool, fromGrouped);
        ViewsFixture f;
        f.setGrouped(fromGrouped);
        const int price = f.column("Price"), pages = f.column("Pages");
        const int category = f.column("Category");
        // Width, column order, visibility, sort and the current cell are all set on the starting
        // view. The switch that follows must carry every one of them over.
        f.grid.setColumnWidth(price, 77);
        f.grid.moveColumn(pages, 0);
        f.grid.setColumnVisible(category, false);
        f.grid.sortByColumn(price, Qt::DescendingOrder);
        f.grid.setCurrentSourceRow(3, price);
        // The spies are attached just before the switch, so they record only what the switch
        // itself causes.
        QSignalSpy sorts(f.grid.model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy rows(f.grid.view()->selectionModel(), &QItemSelectionModel::currentChanged);

        f.setGrouped(!fromGrouped);

        QCOMPARE(f.grid.isFlat(), fromGrouped);
        QCOMPARE(f.grid.currentSourceRow(), 3);
        QCOMPARE(f.grid.view()->currentIndex().column(), price);
        QCOMPARE(f.grid.columnWidth(price), 77);
        QCOMPARE(f.grid.columnPosition(pages), 0);
        QVERIFY(!f.grid.isColumnVisible(category));
        QCOMPARE(f.grid.header()->sortIndicatorSection(), price);
        QCOMPARE(f.grid.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Handing the rows to the other view does not sort them again.
        QCOMPARE(sorts.count(), 0);
        QCOMPARE(f.grid.model()->sortColumn(), price);
        // One selection model serves both views: listeners of the current row keep hearing.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(f.grid.view()->selectionModel()->currentIndex(), f.at(3, "Price"));
    }

    void clickingAHeaderSorts_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void clickingAHeaderSorts()
    {
        QFETCH(bool, grouped);
        ViewsFixture f;
        f.setGrouped(grouped);
        QHeaderView *header = f.grid.header();
        const int price = f.column("Price");
        // The click point is the middle of the Price header section. It is computed from the
        // header the grid currently shows, so it works flat or grouped.
        const QPoint centre(header->sectionViewportPosition(price) + header->sectionSize(price) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(f.grid.model()->sortColumn(), price);
        const Qt::SortOrder first = f.grid.model()->sortOrder();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        // A second click on the same header reverses the order.
        QVERIFY(f.grid.model()->sortOrder() != first);
    }

    void rangeInsideAGroup()
    {
        ViewsFixture f;
        f.setGrouped(true);
        f.grid.expandAll();
        // The novels' group: books 1, 3 and 6; Price and Pages of all three.
        f.grid.cells()->setRange(f.at(0, "Price"), f.at(5, "Pages"));
        QVERIFY(f.grid.cells()->range().exists());
        QCOMPARE(f.grid.rangeSum(), 1234.5 + 1200 + 800 - 10 + 600);
        QVERIFY(f.grid.cells()->cellInRange(f.at(2, "Pages")));
        QVERIFY(!f.grid.cells()->cellInRange(f.at(1, "Price"))); // another group
        // A new view starts without a range.
        f.setGrouped(false);
        QVERIFY(!f.grid.cells()->range().exists());
        QCOMPARE(f.grid.rangeSum(), 0.0);
        // Source rows 0 to 2 give 1234.5+1200, 100+NULL and NULL+800 in the sum. In selectionText,
        // a NULL cell copies as empty text, and each line, the header included, ends with a tab
        // before CRLF.
        f.grid.cells()->setRange(f.at(0, "Price"), f.at(2, "Pages"));
        QCOMPARE(f.grid.rangeSum(), 1234.5 + 1200 + 100 + 800);
        QCOMPARE(f.grid.selectionText(),
                 QStringLiteral("Price\tPages\t\r\n") + widgetstest::ru("1 234,50") +
                     QStringLiteral("\t1200\t\r\n") + widgetstest::ru("100,00") +
                     QStringLiteral("\t\t\r\n\t800\t\r\n"));
    }

    void checkMarksInBothViews_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("flat") << false;
        QTest::newRow("grouped") << true;
    }
    void checkMarksInBothViews()
    {
        QFETCH(bool, grouped);
        ViewsFixture f;
        // The check mode is set before grouping, so both views draw the marks.
        f.data.model.setMode(2);
        f.setGrouped(grouped);
        f.grid.setCurrentSourceRow(1);
        const QRect cell = f.grid.view()->visualRect(f.at(1, "Name"));
        // A point 4 pixels inside the left edge of row 1's Name cell hits the check image and
        // chooses id 2.
        QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 4, cell.center().y()));
        QCOMPARE(f.data.model.chosen().AsText(), QStringLiteral("(2)"));
        // A click on the text, not the image, only moves the focus.
        f.grid.setCurrentSourceRow(5);
        const QRect other = f.grid.view()->visualRect(f.at(5, "Name"));
        QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {},
                          QPoint(other.right() - 4, other.center().y()));
        QCOMPARE(f.data.model.chosen().AsText(), QStringLiteral("(2)"));
        // Space toggles the current row, source row 5 with id 6, which is added next to id 2.
        QTest::keyClick(f.grid.view(), Qt::Key_Space);
        QCOMPARE(f.data.model.chosen().AsText(), QStringLiteral("(2,6)"));
    }

    void flatLayoutRoundTrip()
    {
        const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Register\\FlatViewsTest");
        // The key is deleted first, so a layout saved by an earlier run cannot satisfy the checks.
        RegistryStore().deleteKey(key);
        {
            // The inner scope destroys the first grid and its store after saving, before the
            // second grid loads.
            ViewsFixture f;
            f.grid.setObjectName(QStringLiteral("grdRegister"));
            f.grid.setColumnWidth(f.column("Price"), 66);
            f.grid.moveColumn(f.column("Pages"), 0);
            f.grid.setColumnVisible(f.column("Category"), false);
            f.grid.sortByColumn(f.column("Name"), Qt::DescendingOrder);
            RegistryStore store;
            f.grid.saveLayout(store, key);
        }
        ViewsFixture f;
        f.grid.setObjectName(QStringLiteral("grdRegister"));
        f.setGrouped(true); // loading ungroups first, then lays out the flat view
        RegistryStore store;
        f.grid.loadLayout(store, key);
        QVERIFY(f.grid.isFlat());
        QCOMPARE(f.grid.columnWidth(f.column("Price")), 66);
        QCOMPARE(f.grid.columnPosition(f.column("Pages")), 0);
        QVERIFY(!f.grid.isColumnVisible(f.column("Category")));
        // The loaded sort reaches both the model and the header's sort indicator.
        QCOMPARE(f.grid.model()->sortColumn(), f.column("Name"));
        QCOMPARE(f.grid.model()->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(f.grid.header()->sortIndicatorSection(), f.column("Name"));
    }

    void theModelStaysSoundWhileTheViewsChange()
    {
        BooksData data;
        GroupingGrid grid;
        // The tester is attached before the dataset is set, so every reset and layout change in
        // the sequence below is checked.
        QAbstractItemModelTester tester(grid.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setDataset(&data.model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.groupByColumn(data.column("Category"));
        grid.expandAll();
        grid.sortByColumn(data.column("Price"), Qt::DescendingOrder);
        grid.ungroupColumn(data.column("Category"));
        grid.sortByColumn(data.column("Name"), Qt::AscendingOrder);
        // Grouping by two columns and then by none must leave the grid flat again with all six
        // rows.
        grid.setGroupColumns({data.column("Category"), data.column("Pages")});
        grid.setGroupColumns({});
        QVERIFY(grid.isFlat());
        QCOMPARE(grid.model()->rowCount(), 6);
    }
};

LUMBREL_TEST(TestGridViews)
#include "tst_gridviews.moc"
