/*
 * Tests the grid's dataset model over the Books fixture. The slots check which fields become
 * columns, display and raw cell text, background and foreground colours, check marks, and
 * refreshing after the query is reopened. Each slot builds its own BooksData, so the scratch
 * database, query and model start fresh every time.
 */
#include "TestRunner.h"
#include "WidgetFixtures.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;
using widgetstest::ru;

namespace {
// Colours the Name cell of source row 0 green unless it is selected. The test can then tell the
// styler's colour apart from the model's own colours.
class GreenNames : public ICellStyler {
public:
    int nameColumn = -1;
    void styleCell(int sourceRow, int column, bool selected, CellStyle &style) const override
    {
        if (column == nameColumn && sourceRow == 0 && !selected)
            style.foreground = QColor(Qt::green);
    }
};
} // namespace

class TestDatasetModel : public QObject {
    Q_OBJECT
private slots:
    void columnsAreVisibleFieldsWithCaptions()
    {
        BooksData data;
        QAbstractItemModelTester tester(&data.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Six fields less the hidden id and Del leave four columns: Name, Category, Price and
        // Pages.
        QCOMPARE(data.model.columnCount(), 4);
        QCOMPARE(data.model.rowCount(), 6);
        QCOMPARE(data.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(data.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Category"));
        // A hidden field has no column, so its lookup gives -1.
        QCOMPARE(data.column("id"), -1);
    }

    void displayFollowsTypeAndFormat_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("raw");
        // Under the Russian locale, 1234.5 displays grouped with two decimals. RawTextRole gives
        // the unformatted number with a comma decimal.
        QTest::newRow("currency grouped") << 0 << "Price" << ru("1 234,50") << "1234,5";
        QTest::newRow("currency whole") << 1 << "Price" << ru("100,00") << "100";
        QTest::newRow("negative") << 5 << "Price" << ru("-10,00") << "-10";
        // Row 2 has a NULL price, which reads as empty text in both roles.
        QTest::newRow("null currency") << 2 << "Price"
                                       << ""
                                       << "";
        QTest::newRow("integer") << 0 << "Pages"
                                 << "1200"
                                 << "1200";
        QTest::newRow("text") << 0 << "Name"
                              << "Война и мир"
                              << "Война и мир";
    }
    void displayFollowsTypeAndFormat()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QString, display);
        QFETCH(QString, raw);
        BooksData data;
        const int column = data.model.columnOfField(field);
        QCOMPARE(data.model.index(row, column).data().toString(), display);
        QCOMPARE(data.model.index(row, column).data(RawTextRole).toString(), raw);
    }

    void deletedRowsAreSilverAndOwnerColoursApply()
    {
        BooksData data;
        GreenNames styler;
        styler.nameColumn = data.column("Name");
        data.model.setCellStyler(&styler);
        // Row 3 has Del = -1, so the whole row gets the silver deleted-row background.
        QCOMPARE(data.model.index(3, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(192, 192, 192));
        QVERIFY(!data.model.index(0, 1).data(Qt::BackgroundRole).isValid());
        // Row 0's Name cell is column 0, where GreenNames applies its colour.
        QCOMPARE(data.model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::green));
        // When the cell is selected, the styler sets nothing. A selected deleted row also loses
        // its silver background.
        QVERIFY(!data.model.cellStyle(0, 0, true).foreground);
        QVERIFY(!data.model.cellStyle(3, 0, true).background);
    }

    void checkMarksFollowChosen()
    {
        BooksData data;
        QAbstractItemModelTester tester(&data.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // In the default mode no row shows a state image, so the result is -1.
        QCOMPARE(data.model.stateImage(0), -1);
        data.model.setMode(2);
        QSignalSpy changed(&data.model, &DatasetModel::chosenChanged);
        // Rows 1 and 4 hold ids 2 and 5. Toggling row 1 a second time removes id 2, and each of
        // the three toggles emits chosenChanged once.
        data.model.toggleChecked(1);
        data.model.toggleChecked(4);
        QCOMPARE(data.model.chosen().AsText(), QStringLiteral("(2,5)"));
        QCOMPARE(data.model.index(1, 0).data(StateImageRole).toInt(), 1);
        QCOMPARE(data.model.index(0, 0).data(StateImageRole).toInt(), 0);
        QVERIFY(data.model.index(1, 0).data(Qt::DecorationRole).isValid());
        data.model.toggleChecked(1);
        QCOMPARE(data.model.chosen().AsText(), QStringLiteral("(5)"));
        QCOMPARE(changed.count(), 3);
        // In mode 1 only the focused row is marked. Id 3 is row 2, so it shows image 1 and other
        // rows show 0.
        data.model.setMode(1);
        data.model.setFocusedId(3);
        QCOMPARE(data.model.stateImage(2), 1);
        QCOMPARE(data.model.stateImage(4), 0);
    }

    void refreshReadsTheReopenedQuery()
    {
        BooksData data;
        QAbstractItemModelTester tester(&data.model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The query is closed and reopened with new SQL, then refresh makes the model reread it.
        // Ids 3 to 6 give four rows, id 5 lands at row 2, and only Name stays visible.
        data.query.close();
        data.query.setSql(QStringLiteral("select id, Name from Books where id > 2 order by id"));
        data.query.open();
        data.query.field(0).setVisible(false);
        data.model.refresh();
        QCOMPARE(data.model.rowCount(), 4);
        QCOMPARE(data.model.columnCount(), 1);
        QCOMPARE(data.model.rowOfId(5), 2);
        QCOMPARE(data.model.idAt(0), 3);
        QCOMPARE(data.model.rowOfId(99), -1);
    }
};

LUMBREL_TEST(TestDatasetModel)
#include "tst_datasetmodel.moc"
