/*
 * Tests GroupingModel on its own, using the books fixture and generated tables. It covers group
 * rows with counts and nested levels, group and overall footers with each summary function, stable
 * sorting with Null first, sorting by further columns, and stepwise ordering of large reset
 * sources. Most tests attach QAbstractItemModelTester, so each structural change is also checked
 * for consistent signals and parent links. The helpers topTexts and sourceRows read one level of
 * the tree, and expectations are written as source rows of the six-row books data. Stepwise tests
 * pair an eager model with a stepwise one over the same source and require identical results.
 */
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <algorithm>
#include <numeric>

using namespace widgets;
using widgetstest::BooksData;
using widgetstest::ru;

namespace {

// Collects the column 0 display text of every row under parent: group captions, or cell text for
// data rows.
QStringList topTexts(const GroupingModel &model, const QModelIndex &parent = {})
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, 0, parent).data().toString();
    return texts;
}

// Maps every row under parent back to its source row, so expectations can be written as source
// rows.
QList<int> sourceRows(const GroupingModel &model, const QModelIndex &parent = {})
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(parent); ++row)
        rows << model.sourceRow(model.index(row, 0, parent));
    return rows;
}

// Three thousand books: a category with case variants and Nulls, names that repeat in
// three cases.
struct ManyBooks {
    // Categories cycle by x % 10: every tenth row is Null, and the rest mix case variants of the
    // same words. Names take one of three spellings of the same prefix by x % 3, plus x * 7 % 500,
    // so many keys tie or differ only in case.
    BooksData data{R"(
create table B (id INTEGER PRIMARY KEY, Category VARCHAR(20), Name VARCHAR(50));
with recursive seq(x) as (select 0 union all select x + 1 from seq where x < 2999)
insert into B select x, case x % 10 when 9 then NULL when 0 then 'Поэзия' when 1 then 'поэзия'
  when 2 then 'Роман' when 3 then 'роман' when 4 then 'Ёлка' else 'Роман' end,
  case x % 3 when 0 then 'Книга ' when 1 then 'книга ' else 'КНИГА ' end || (x * 7 % 500)
  from seq;
)",
                   "select * from B order by id"};
    int category = data.column("Category");
    int name = data.column("Name");
};

} // namespace

class TestGroupingModel : public QObject {
    Q_OBJECT
private slots:
    void groupRowsReadValueAndCount()
    {
        BooksData data;
        GroupingModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        // Grouping by Category gives one top-level row for each distinct value, the Null value
        // included.
        model.setGroupColumns({data.column("Category")});
        // Null first, then the values in alphabetical order; the blank left by the removed
        // caption stays in front of the value.
        QCOMPARE(topTexts(model),
                 (QStringList{QStringLiteral("  (строк: 1)"), QStringLiteral(" Поэзия (строк: 2)"),
                              QStringLiteral(" Роман (строк: 3)")}));
        // Row 2 is the Роман group; its children, in dataset order, are source rows 0, 2 and 5.
        const QModelIndex novels = model.index(2, 0);
        QCOMPARE(model.rowKind(novels), RowKind::Group);
        QCOMPARE(model.groupRowCount(novels), 3);
        QCOMPARE(sourceRows(model, novels), (QList<int>{0, 2, 5}));
        QCOMPARE(model.index(1, 0, novels).data().toString(), QStringLiteral("Анна Каренина"));
        // indexOfSourceRow with a column returns the child index in that column under the row's
        // group.
        QCOMPARE(model.indexOfSourceRow(5, 2), model.index(2, 2, novels));
        QCOMPARE(model.parent(model.index(2, 2, novels)), novels);
    }

    void nestedGroupingAndFooters()
    {
        BooksData data;
        GroupingModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        // Two group columns nest the Pages groups inside each Category group.
        model.setGroupColumns({data.column("Category"), data.column("Pages")});
        // Group footers add one row at the end of every group, at each level of nesting.
        model.setShowGroupFooters(true);
        const QModelIndex novels = model.index(2, 0);
        // Three page groups and the group's footer.
        QCOMPARE(model.rowCount(novels), 4);
        QCOMPARE(topTexts(model, novels).mid(0, 3),
                 (QStringList{QStringLiteral(" 600 (строк: 1)"), QStringLiteral(" 800 (строк: 1)"),
                              QStringLiteral(" 1200 (строк: 1)")}));
        // The Роман footer's Price is the sum of its non-Null prices: 1 234,50 from row 0 plus −10
        // from row 5, with row 2 Null, giving 1 224,50.
        const QModelIndex footer = model.index(3, data.column("Price"), novels);
        QCOMPARE(model.rowKind(footer), RowKind::GroupFooter);
        QCOMPARE(footer.data().toString(), ru("1 224,50"));
        const QModelIndex inner = model.index(0, 0, novels);
        // The 600-page group holds only source row 5, plus its own footer.
        QCOMPARE(model.rowCount(inner), 2); // the row and its footer
        QCOMPARE(model.sourceRow(model.index(0, 0, inner)), 5);
        QCOMPARE(model.indexOfSourceRow(5).parent(), inner);
        model.setGroupSummary(data.column("Price"), SummaryType::Count);
        // After switching to Count, the same footer index shows the count of the group's two
        // non-Null prices.
        QCOMPARE(footer.data().toString(), ru("2,00"));
        model.removeGroupColumn(data.column("Category"));
        // Without Category, only the Pages groups remain at the top level.
        QCOMPARE(model.rowCount(), 6); // six different page counts, Null among them
    }

    void footerFunctions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // The five non-Null prices sum to 1 584,75, and Average divides by those five values,
        // giving 316,95, rather than by all six rows.
        QTest::newRow("sum ignores null") << "Price" << int(SummaryType::Sum) << ru("1 584,75");
        QTest::newRow("average over values")
            << "Price" << int(SummaryType::Average) << ru("316,95");
        QTest::newRow("minimum") << "Price" << int(SummaryType::Min) << ru("-10,00");
        QTest::newRow("maximum") << "Price" << int(SummaryType::Max) << ru("1 234,50");
        // Count counts only non-Null values, five of the six rows, for numbers and texts alike.
        QTest::newRow("count of values") << "Price" << int(SummaryType::Count) << ru("5,00");
        QTest::newRow("count of texts") << "Category" << int(SummaryType::Count) << ru("5,00");
        // Sum over a text column yields an empty string rather than a number.
        QTest::newRow("sum of texts is nothing") << "Category" << int(SummaryType::Sum) << "";
        QTest::newRow("none") << "Price" << int(SummaryType::None) << "";
        QTest::newRow("integer sum") << "Pages" << int(SummaryType::Sum) << ru("2 950,00");
    }
    void footerFunctions()
    {
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(QString, text);
        BooksData data;
        GroupingModel model;
        model.setSourceModel(&data.model);
        const int column = data.model.columnOfField(field);
        model.setFooterSummary(column, SummaryType(type));
        QCOMPARE(model.footerText(column), text);
    }

    void footerOverNullsOnly()
    {
        // Only the books whose price is Null are selected.
        BooksData data(widgetstest::kBooks, "select * from Books where Price is null");
        GroupingModel model;
        model.setSourceModel(&data.model);
        const int price = data.column("Price");
        // Before any summary is chosen the footer already shows 0,00. Average over no values is
        // empty, since there is nothing to divide by, while Count gives 0,00.
        QCOMPARE(model.footerText(price), ru("0,00"));
        model.setFooterSummary(price, SummaryType::Average);
        QCOMPARE(model.footerText(price), QString());
        model.setFooterSummary(price, SummaryType::Count);
        QCOMPARE(model.footerText(price), ru("0,00"));
    }

    void sortIsStableWithNullFirst_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("rows");
        // Ascending puts the Null row 2 first, then −10 (row 5), and ends with 1 234,50 (row 0).
        // Descending mirrors this, with Null last.
        QTest::newRow("price up") << "Price" << int(Qt::AscendingOrder)
                                  << QList<int>{2, 5, 4, 1, 3, 0};
        QTest::newRow("price down")
            << "Price" << int(Qt::DescendingOrder) << QList<int>{0, 3, 1, 4, 5, 2};
        // Equal categories keep the dataset's order in both directions.
        QTest::newRow("category up")
            << "Category" << int(Qt::AscendingOrder) << QList<int>{4, 1, 3, 0, 2, 5};
        QTest::newRow("category down")
            << "Category" << int(Qt::DescendingOrder) << QList<int>{0, 2, 5, 1, 3, 4};
        QTest::newRow("name up") << "Name" << int(Qt::AscendingOrder)
                                 << QList<int>{2, 4, 0, 3, 5, 1};
    }
    void sortIsStableWithNullFirst()
    {
        QFETCH(QString, field);
        QFETCH(int, order);
        QFETCH(QList<int>, rows);
        BooksData data;
        GroupingModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        model.sort(data.model.columnOfField(field), Qt::SortOrder(order));
        QCOMPARE(sourceRows(model), rows);
    }

    void sortThenByFurtherColumns_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("rows");
        // Within Поэзия, Name puts row 3 before row 1; within Роман, the order is rows 2, 0 and 5.
        QTest::newRow("category up, name up")
            << int(Qt::AscendingOrder) << QList<int>{4, 3, 1, 2, 0, 5};
        // The further column stays ascending.
        QTest::newRow("category down, name up")
            << int(Qt::DescendingOrder) << QList<int>{2, 0, 5, 3, 1, 4};
    }
    void sortThenByFurtherColumns()
    {
        QFETCH(int, order);
        QFETCH(QList<int>, rows);
        BooksData data;
        GroupingModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        model.sortThenBy(data.column("Category"), Qt::SortOrder(order), {data.column("Name")});
        QCOMPARE(sourceRows(model), rows);
        // sortColumn reports only the first key.
        QCOMPARE(model.sortColumn(), data.column("Category"));
        // A source reset keeps the order; a plain sort drops the further column.
        data.model.refresh();
        QCOMPARE(sourceRows(model), rows);
        // A plain sort clears the further columns, so the Поэзия rows fall back to dataset order:
        // 1, then 3.
        model.sort(data.column("Category"), Qt::AscendingOrder);
        QCOMPARE(sourceRows(model), (QList<int>{4, 1, 3, 0, 2, 5}));
        QVERIFY(model.thenByColumns().isEmpty());
    }

    // However many key bits there are (one 64-bit number a row, key and row apart, or a
    // comparison sort), the order is the stable one; rows come in pairs that tie on every key.
    void manyKeyColumnsSortStably_data()
    {
        // The number of further columns beyond c0, each added as a then-by key.
        QTest::addColumn<int>("further");
        QTest::addColumn<int>("order");
        QTest::newRow("keys and row in 64 bits") << 1 << int(Qt::AscendingOrder);
        QTest::newRow("keys in 64 bits") << 5 << int(Qt::DescendingOrder);
        QTest::newRow("keys beyond 64 bits") << 7 << int(Qt::AscendingOrder);
    }
    void manyKeyColumnsSortStably()
    {
        QFETCH(int, further);
        QFETCH(int, order);
        // c0 = x % 3 takes only three values. c1 to c7 depend on x / 2, so consecutive rows share
        // those keys.
        BooksData data(R"(
create table T (id INTEGER PRIMARY KEY, c0 INTEGER, c1 INTEGER, c2 INTEGER, c3 INTEGER,
  c4 INTEGER, c5 INTEGER, c6 INTEGER, c7 INTEGER);
with recursive seq(x) as (select 0 union all select x + 1 from seq where x < 2999)
insert into T select x, x % 3, (x / 2 * 7) % 2003, (x / 2 * 11) % 2003, (x / 2 * 13) % 2003,
  (x / 2 * 17) % 2003, (x / 2 * 19) % 2003, (x / 2 * 23) % 2003, (x / 2 * 29) % 2003 from seq;
)",
                       "select * from T order by id");
        const int rows = data.model.rowCount();
        QCOMPARE(rows, 3000);
        std::vector<int> columns;
        QList<int> thenBy;
        // c0 is the primary key; c1 up to c<further> go to thenBy in that order.
        for (int c = 0; c <= further; ++c) {
            columns.push_back(data.column(QByteArray("c" + QByteArray::number(c)).constData()));
            if (c > 0)
                thenBy << columns.back();
        }
        QList<int> expected(rows);
        std::iota(expected.begin(), expected.end(), 0);
        // Builds the reference order with std::stable_sort over source row numbers, comparing the
        // keys in turn. Only the first key follows the requested direction and the further keys
        // stay ascending, so full ties keep dataset order.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            for (size_t k = 0; k < columns.size(); ++k) {
                const qint64 x = data.model.rawValue(a, columns[k]).toLongLong();
                const qint64 y = data.model.rawValue(b, columns[k]).toLongLong();
                if (x != y)
                    return k == 0 && order == Qt::DescendingOrder ? x > y : x < y;
            }
            return false;
        });
        GroupingModel model;
        model.setSourceModel(&data.model);
        model.sortThenBy(columns[0], Qt::SortOrder(order), thenBy);
        QCOMPARE(sourceRows(model), expected);
    }

    // A large reset source sorted by two columns shows its first screen in the order the
    // complete keys give, paints empty below it, and reaches the complete order in steps.
    void stepwiseOrderingMatchesTheFullOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("ascending") << int(Qt::AscendingOrder);
        QTest::newRow("descending") << int(Qt::DescendingOrder);
    }
    void stepwiseOrderingMatchesTheFullOrder()
    {
        QFETCH(int, order);
        ManyBooks books;
        GroupingModel eager, stepwise;
        // With −1 the eager model always orders at once; with 1000, the stepwise model may order
        // this 3000-row source in steps.
        eager.setStepwiseOrderingFrom(-1);
        stepwise.setStepwiseOrderingFrom(1000);
        for (GroupingModel *model : {&eager, &stepwise}) {
            model->setSourceModel(&books.data.model);
            model->sortThenBy(books.category, Qt::SortOrder(order), {books.name});
        }
        QVERIFY(!stepwise.isOrdering()); // a sort by the user orders at once
        // Resetting the source is what starts stepwise ordering on the model that allows it.
        books.data.model.refresh();
        QVERIFY(!eager.isOrdering());
        QVERIFY(stepwise.isOrdering());
        const QList<int> full = sourceRows(eager);
        QList<int> screen;
        // The first 512 rows are already in the complete order while the rest are still pending.
        for (int row = 0; row < 512; ++row)
            screen << stepwise.sourceRow(stepwise.index(row, 0));
        QCOMPARE(screen, full.mid(0, 512));
        // rowCount already reports every row while the ordering is unfinished.
        QCOMPARE(stepwise.rowCount(), 3000);
        QVERIFY(stepwise.isOrdering());
        {
            // Inside a PaintScope, reading a row that is not yet ordered does not complete the
            // order: data is invalid and SourceRowRole gives −1, so a view paints the row empty.
            const GroupingModel::PaintScope painting; // a view painting rows not in order yet
            QVERIFY(!stepwise.index(2999, books.name).data().isValid());
            QCOMPARE(stepwise.index(2999, books.name).data(SourceRowRole), QVariant(-1));
        }
        QVERIFY(stepwise.isOrdering());
        QSignalSpy finished(&stepwise, &GroupingModel::orderingFinished);
        // Left alone, the steps finish while the event loop runs, and orderingFinished is then
        // emitted.
        QVERIFY(finished.wait());
        QVERIFY(!stepwise.isOrdering());
        QCOMPARE(sourceRows(stepwise), full);
        QCOMPARE(stepwise.index(2999, books.name).data(), eager.index(2999, books.name).data());
    }

    // Whatever needs the place of rows beyond the first screen completes the order first; a
    // persistent index keeps its row unless the model is reset.
    // A source just set and sorted gets its first screen ordered at once; a row of it is
    // found without completing the order.
    void newSourceSortsInStepsAndFindsFirstRowsAtOnce()
    {
        ManyBooks books;
        GroupingModel eager, stepwise;
        eager.setStepwiseOrderingFrom(-1);
        stepwise.setStepwiseOrderingFrom(1000);
        QAbstractItemModelTester tester(&stepwise,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        eager.setSourceModel(&books.data.model);
        eager.sortThenBy(books.category, Qt::AscendingOrder, {books.name});
        stepwise.setSourceModel(&books.data.model);
        // sortNewSource starts ordering in steps at once, whereas sortThenBy on a source that was
        // just set orders in full.
        stepwise.sortNewSource(books.category, Qt::AscendingOrder, {books.name});
        QVERIFY(stepwise.isOrdering());
        for (int row = 0; row < 100; ++row)
            QCOMPARE(stepwise.sourceRow(stepwise.index(row, 0)),
                     eager.sourceRow(eager.index(row, 0)));
        // Row 5 lies in the ordered first screen, so looking it up leaves ordering running; row
        // 2999 lies beyond it, so that lookup completes the order.
        QCOMPARE(stepwise.indexOfSourceRow(eager.sourceRow(eager.index(5, 0))).row(), 5);
        QVERIFY(stepwise.isOrdering());
        QCOMPARE(stepwise.indexOfSourceRow(eager.sourceRow(eager.index(2999, 0))).row(), 2999);
        QVERIFY(!stepwise.isOrdering());
    }

    void stepwiseOrderingCompletesWhenNeeded_data()
    {
        QTest::addColumn<QString>("need");
        QTest::newRow("value read below the screen") << "data";
        QTest::newRow("row of a source row") << "indexOfSourceRow";
        QTest::newRow("source row below the screen") << "sourceRow";
        QTest::newRow("rows below the root") << "sourceRowsBelow";
        QTest::newRow("sort") << "sort";
        QTest::newRow("group") << "group";
        QTest::newRow("nothing: the steps end it") << "wait";
    }
    void stepwiseOrderingCompletesWhenNeeded()
    {
        QFETCH(QString, need);
        ManyBooks books;
        GroupingModel eager, stepwise;
        eager.setStepwiseOrderingFrom(-1);
        stepwise.setStepwiseOrderingFrom(1000);
        QAbstractItemModelTester tester(&stepwise,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (GroupingModel *model : {&eager, &stepwise}) {
            model->setSourceModel(&books.data.model);
            model->sortThenBy(books.category, Qt::AscendingOrder, {books.name});
        }
        books.data.model.refresh();
        QVERIFY(stepwise.isOrdering());
        // A persistent index taken before completion must point to the same source row afterwards.
        const QPersistentModelIndex current = stepwise.index(7, 0);
        const int currentRow = stepwise.sourceRow(current);
        const int last = eager.sourceRow(eager.index(2999, 0));
        // Records wait-cursor requests: completing must show the cursor exactly once and return to
        // depth 0.
        testsupport::RecordingMessages messages;
        if (need == "data") {
            QCOMPARE(stepwise.index(2999, books.name).data(), eager.index(2999, books.name).data());
        } else if (need == "indexOfSourceRow") {
            QCOMPARE(stepwise.indexOfSourceRow(last).row(), 2999);
        } else if (need == "sourceRow") {
            QCOMPARE(stepwise.sourceRow(stepwise.index(2999, 0)), last);
        } else if (need == "sourceRowsBelow") {
            const std::vector<qint32> rows = stepwise.sourceRowsBelow({});
            QCOMPARE(QList<int>(rows.begin(), rows.end()), sourceRows(eager));
        } else if (need == "sort") {
            // Sorting first completes the pending order and then applies the new one; the eager
            // model is sorted the same way for comparison.
            stepwise.sort(books.name, Qt::AscendingOrder);
            eager.sort(books.name, Qt::AscendingOrder);
        } else if (need == "group") {
            stepwise.setGroupColumns({books.category});
            eager.setGroupColumns({books.category});
        } else {
            QSignalSpy finished(&stepwise, &GroupingModel::orderingFinished);
            QVERIFY(finished.wait());
        }
        QVERIFY(!stepwise.isOrdering());
        QCOMPARE(messages.waitCount, 1); // completing shows the wait cursor
        QCOMPARE(messages.waitDepth, 0);
        QCOMPARE(topTexts(stepwise), topTexts(eager));
        if (need == "group")
            return; // grouping resets the model
        QCOMPARE(stepwise.sourceRow(current), currentRow);
        QCOMPARE(sourceRows(stepwise), sourceRows(eager));
    }

    void sortInsideGroupsKeepsPersistentIndexes()
    {
        BooksData data;
        GroupingModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSourceModel(&data.model);
        model.setShowGroupFooters(true);
        model.setGroupColumns({data.column("Category")});
        // Persistent indexes to the Роман group, to row 0 inside it, and to the group's footer.
        const QPersistentModelIndex novels = model.index(2, 0);
        const QPersistentModelIndex war = model.indexOfSourceRow(0, 1);
        const QPersistentModelIndex footer = model.index(3, 0, novels);
        // Sorting by Pages reorders rows only inside each group. Descending gives 0, 2, 5 (1200,
        // 800 and 600 pages), and ascending reverses that.
        model.sort(data.column("Pages"), Qt::DescendingOrder);
        QCOMPARE(sourceRows(model, novels).mid(0, 3), (QList<int>{0, 2, 5}));
        model.sort(data.column("Pages"), Qt::AscendingOrder);
        QCOMPARE(sourceRows(model, novels).mid(0, 3), (QList<int>{5, 2, 0}));
        QCOMPARE(novels.row(), 2);
        QCOMPARE(model.sourceRow(war), 0);
        // After the ascending sort, source row 0 has moved to the third place in its group, and
        // the persistent index followed it.
        QCOMPARE(war.row(), 2);
        QCOMPARE(model.rowKind(footer), RowKind::GroupFooter);
        // Sorting the grouping column downwards reverses the groups.
        model.sort(data.column("Category"), Qt::DescendingOrder);
        QCOMPARE(topTexts(model).first(), QStringLiteral(" Роман (строк: 3)"));
        // A descending Category sort puts Роман first, so the persistent group index moves to row
        // 0 and the footer stays under it.
        QCOMPARE(novels.row(), 0);
        QCOMPARE(footer.parent(), QModelIndex(novels));
    }
};

LUMBREL_TEST(TestGroupingModel)
#include "tst_groupingmodel.moc"
