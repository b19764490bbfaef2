/*
 * Tests the export of grids and tree lists to xlsx workbooks. BuildGridWorkbook reads a widget
 * through gridSourceOf into an export object, whose Save writes the file; Workbook reads the file
 * back so cells, styles, formulas, merges and outline levels can be checked. ExportGridToExcel is
 * tested end to end, with FakeDesktop recording which files get opened and RecordingMessages
 * answering the questions and file dialogs and recording the messages shown. Other tests cover
 * cancelling through the progress callback and a failed write, and an optional one checks the
 * totals through an installed spreadsheet program.
 */
#include "OutputSeams.h"
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "WorkbookReader.h"
#include "output/ExportExcel.h"
#include "output/GridExport.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"
#include "widgets/TreeList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest>
#include <cerrno>
#include <cstring>

using namespace widgets;
using outputtest::FakeDesktop;
using outputtest::Workbook;
using widgetstest::BooksData;

namespace {

// A memo over three lines, a zero amount, a text that looks like a number, a deleted row;
// Parent_ID makes three levels under "Дом" when the tree list reads it.
const char *kItems =
    "create table Items (id INTEGER PRIMARY KEY, Name VARCHAR(50), Note MEMO, Price CURRENCY,\n"
    "  Pages INTEGER, Parent_ID INTEGER, Del BOOLEAN DEFAULT 0);\n"
    "insert into Items values\n"
    "  (1, 'Дом', 'строка 1\nстрока 2\r\nстрока 3', 1234.5, 1200, NULL, 0),\n"
    R"(
  (2, '0123', '', 0, NULL, 1, 0),
  (3, 'Шкаф', NULL, -10.25, 600, 2, -1),
  (4, 'Дача', 'одна', 100, 0, NULL, 0);
)";

// The flat query keeps Pages, so the test can hide it; the tree query keeps Parent_ID, from which
// the tree list builds its levels.
const char *kFlat = "select id, Name, Note, Price, Pages, Del from Items order by id";
const char *kTree = "select id, Name, Price, Parent_ID, Del from Items order by id";

// Writes the workbook to grid.xlsx in the given folder and reads it back.
Workbook saved(TExcelExport &excel, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("grid.xlsx"));
    excel.Save(path);
    return Workbook(path);
}

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    // Header, values by type, totals under the summed column, text and money formats, the
    // deleted row's colour; the hidden column is left out.
    void flatGridWithSumFooter()
    {
        BooksData data(kItems, kFlat);
        GroupingGrid grid;
        grid.setDataset(&data.model);
        // Pages is hidden, so only the three columns A to C reach the sheet and D1 stays empty.
        grid.setColumnVisible(data.column("Pages"), false);
        grid.setFooterSummary(data.column("Price"), SummaryType::Sum);
        QTemporaryDir dir;
        auto excel = BuildGridWorkbook(gridSourceOf(&grid));
        const Workbook book = saved(*excel, dir);
        QVERIFY(book.ok);

        QCOMPARE((QStringList{book.text("A1"), book.text("B1"), book.text("C1")}),
                 (QStringList{"Название", "Note", "Price"}));
        QVERIFY(!book.has("D1"));
        QCOMPARE(book.text("A2"), QStringLiteral("Дом"));
        // Each CR and each LF becomes a space, so the CRLF gives two spaces.
        QCOMPARE(book.text("B2"), QStringLiteral("строка 1 строка 2  строка 3"));
        QCOMPARE(book.text("C2"), QStringLiteral("1234.5"));
        // A text that looks like a number stays a text, in a text-formatted cell.
        QCOMPARE(book.text("A3"), QStringLiteral("0123"));
        QCOMPARE(book.cells["A3"].type, QStringLiteral("inlineStr"));
        // Format 49 is the built-in text format of the xlsx standard.
        QCOMPARE(book.styleOf("A3").numFmtId, 49);
        // A zero amount is an empty cell that keeps its borders and format.
        QCOMPARE(book.text("C3"), QString());
        QCOMPARE(book.styleOf("C3").numFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(book.styleOf("C3").left, QStringLiteral("thin"));

        // The footer takes row 6, under data rows 2 to 5: 1234.5 + 0 − 10.25 + 100 = 1324.25. Only
        // the summed column gets a formula.
        QCOMPARE(book.cells["C6"].formula, QStringLiteral("SUM(C2:C5)"));
        QCOMPARE(book.text("C6").toDouble(), 1324.25);
        QVERIFY(book.styleOf("C6").bold);
        QCOMPARE(book.styleOf("C6").horizontal, QStringLiteral("right"));
        QCOMPARE(book.lastRow(), 6);
        QVERIFY(book.cells["A6"].formula.isEmpty());

        QVERIFY(book.styleOf("A1").bold);
        QCOMPARE(book.styleOf("A1").horizontal, QStringLiteral("center"));
        // The deleted row is silver across the row, the others are not filled.
        QCOMPARE(book.styleOf("A4").fill, QStringLiteral("FFC0C0C0"));
        QCOMPARE(book.styleOf("C4").fill, QStringLiteral("FFC0C0C0"));
        QCOMPARE(book.styleOf("A5").fill, QString());
    }

    // The tree's levels go to the leading columns under one merged header cell; totals of
    // the first column run over all of them.
    void treeLevelsFillLeadingColumns()
    {
        BooksData data(kItems, kTree);
        TreeList tree;
        tree.setDataset(&data.model);
        // Parent_ID is hidden, so Price lands in D, after the three level columns.
        tree.view()->header()->setSectionHidden(data.column("Parent_ID"), true);
        tree.setFooterSummary(data.column("Name"), SummaryType::Count);
        tree.setFooterSummary(data.column("Price"), SummaryType::Max);
        QTemporaryDir dir;
        auto excel = BuildGridWorkbook(gridSourceOf(&tree));
        const Workbook book = saved(*excel, dir);

        QCOMPARE(book.merges, QStringList{"A1:C1"});
        QCOMPARE(book.text("A1"), QStringLiteral("Название"));
        QCOMPARE(book.text("D1"), QStringLiteral("Price"));
        // Дом → 0123 → Шкаф fill A, B and C by depth; Дача is again at the top level.
        const QStringList expected[] = {{"Дом", "", "", "1234.5"},
                                        {"", "0123", "", ""},
                                        {"", "", "Шкаф", "-10.25"},
                                        {"Дача", "", "", "100"}};
        for (int r = 0; r < 4; ++r) {
            QStringList line;
            for (const char *column : {"A", "B", "C", "D"})
                line << book.text(column + QString::number(r + 2));
            QCOMPARE(line, expected[r]);
        }
        // The count of the first column covers all three level columns, so it counts the four
        // names wherever they sit.
        QCOMPARE(book.cells["A6"].formula, QStringLiteral("COUNTA(A2:C5)"));
        QCOMPARE(book.text("A6").toDouble(), 4.0);
        QCOMPARE(book.cells["D6"].formula, QStringLiteral("MAX(D2:D5)"));
        QCOMPARE(book.text("D6").toDouble(), 1234.5);
    }

    // A grouped grid folds: each group row carries its caption one level above its rows.
    void groupedGridExportsAnOutline()
    {
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        grid.groupByColumn(data.column("Category"));
        grid.setFooterSummary(data.column("Price"), SummaryType::Sum);
        QTemporaryDir dir;
        auto excel = BuildGridWorkbook(gridSourceOf(&grid));
        const Workbook book = saved(*excel, dir);

        QCOMPARE(book.outlinePr, QStringLiteral("0")); // group rows stand above their rows
        QStringList captions;
        int dataRows = 0;
        // Rows 2 to 10 hold three group rows and six data rows. Group rows are at outline level 0
        // and bold; data rows are at level 1.
        for (int row = 2; row <= 10; ++row) {
            const QString first = book.text("A" + QString::number(row));
            if (first.contains(QStringLiteral("(строк:"))) {
                captions << first;
                QCOMPARE(book.rowLevels.value(row), 0);
                QVERIFY(book.styleOf("A" + QString::number(row)).bold);
            } else {
                ++dataRows;
                QCOMPARE(book.rowLevels.value(row), 1);
            }
        }
        QCOMPARE(captions.size(), 3);
        QVERIFY(captions.contains(QStringLiteral("Роман (строк: 3)")));
        QCOMPARE(dataRows, 6);
        QVERIFY(book.merges.isEmpty());
        // The Price letter follows from its place among the visible columns. ExcelColumnName takes
        // a 1-based number.
        const auto shown = gridSourceOf(&grid).visibleColumns();
        const int priceColumn =
            int(std::find(shown.begin(), shown.end(), data.column("Price")) - shown.begin());
        const QString price = ExcelColumnName(priceColumn + 1);
        QCOMPARE(book.cells[price + "11"].formula,
                 QStringLiteral("SUM(%1:%2)").arg(price + "2", price + "10"));
        QCOMPARE(book.text(price + "11").toDouble(), 1584.75);
    }

    void exportGoesToTheCacheFolderAndOpens()
    {
        FakeDesktop desktop;
        testsupport::RecordingMessages messages;
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        const QString path = ExportGridToExcel(&grid, QStringLiteral("Книги"), nullptr);

        // The file goes under the cache path and its name starts with the caption. Only the
        // finished workbook is left in the folder.
        QVERIFY(path.startsWith(desktop.cache.path()));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Книги 20")));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(Workbook(path).ok);
        QCOMPARE(messages.texts(), QStringList());
        // Wait indications were shown and all were ended.
        QCOMPARE(messages.waitDepth, 0);
        QVERIFY(messages.waitCount > 0);
        // Nothing but the workbook is left in the folder.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    }

    void withoutAProgramTheUserMaySaveElsewhere()
    {
        FakeDesktop desktop;
        // The desktop fails to open the file, but the attempt is still recorded. The user is asked
        // once, answers yes, and picks a name without an extension, to which .xlsx is added.
        desktop.opens = false;
        QTemporaryDir other;
        testsupport::RecordingMessages messages;
        messages.answers << true;
        messages.fileNames << other.filePath(QStringLiteral("мои книги"));
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        const QString path = ExportGridToExcel(&grid, QStringLiteral("Книги"), nullptr);
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(messages.questions.size(), 1);
        QCOMPARE(path, other.filePath(QStringLiteral("мои книги.xlsx")));
        QVERIFY(Workbook(path).ok);
    }

    void saveAsWritesWhereTheUserChoseWithoutOpening()
    {
        FakeDesktop desktop;
        QTemporaryDir dir;
        testsupport::RecordingMessages messages;
        messages.fileNames << dir.filePath(QStringLiteral("список.xlsx"));
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        // The last argument asks for a file dialog with the Excel filter. The file is written
        // where chosen and nothing is opened.
        const QString path = ExportGridToExcel(&grid, QStringLiteral("Книги"), nullptr, true);
        QCOMPARE(path, dir.filePath(QStringLiteral("список.xlsx")));
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(messages.filters, QStringList{QStringLiteral("Книга Excel|*.xlsx")});
        QCOMPARE(Workbook(path).text("A2"), QStringLiteral("Война и мир"));
    }

    // One progress runs over reading the grid and writing the file; false at either stops
    // the export and leaves no file.
    void progressCancelsReadingOrWriting()
    {
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        // A callback that returns false at once stops the export while the grid is read.
        QVERIFY_THROWS_EXCEPTION(ExcelCancelled, BuildGridWorkbook(gridSourceOf(&grid), {},
                                                                   [](int, int) { return false; }));
        QList<std::pair<int, int>> steps;
        auto excel = BuildGridWorkbook(gridSourceOf(&grid), {}, [&](int done, int total) {
            steps.append({done, total});
            // Progress counts 12 steps: 0 at the start and 6 once reading ends. Returning 6 < 6,
            // which is false, cancels at the start of writing, so Save throws and leaves no file.
            return done < total / 2; // the grid is read, the file is not yet written
        });
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(ExcelCancelled, excel->Save(dir.filePath("grid.xlsx")));
        QCOMPARE(steps, (QList<std::pair<int, int>>{{0, 12}, {6, 12}}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A folder that cannot be written (a file stands in its place): the export's message
    // with the reason, nothing opened, nothing left behind.
    void aFailedExportSaysWhy()
    {
        FakeDesktop desktop;
        const QString folder = ExcelExportFolder();
        QDir().mkpath(QFileInfo(folder).path());
        // A plain file at the export folder's path means nothing can be created inside it, so the
        // write fails with ENOTDIR.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        testsupport::RecordingMessages messages;
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        const QString path = ExportGridToExcel(&grid, QStringLiteral("Книги"), nullptr);
        QVERIFY(path.isEmpty());
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].caption, QStringLiteral("Внимание"));
        QVERIFY(messages.messages[0].text.startsWith(
            QStringLiteral("Ошибка выгрузки дерева в Excel\n")));
        QVERIFY2(messages.messages[0].text.contains(QString::fromLocal8Bit(strerror(ENOTDIR))),
                 qPrintable(messages.messages[0].text));
        // The parent holds only the blocking file, named exports, so the failed export left
        // nothing behind, and the wait indication is ended even on failure.
        QCOMPARE(QDir(QFileInfo(folder).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"exports"});
        QCOMPARE(messages.waitDepth, 0);
    }

    // A spreadsheet program computes the same totals from the file.
    void aSpreadsheetProgramComputesTheTotals()
    {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty())
            QSKIP("soffice is not installed: the workbook is not converted by a spreadsheet "
                  "program");
        BooksData data(kItems, kFlat);
        GroupingGrid grid;
        grid.setDataset(&data.model);
        grid.setFooterSummary(data.column("Price"), SummaryType::Sum);
        grid.setFooterSummary(data.column("Pages"), SummaryType::Average);
        QTemporaryDir dir;
        auto excel = BuildGridWorkbook(gridSourceOf(&grid));
        excel->Save(dir.filePath(QStringLiteral("grid.xlsx")));
        QProcess convert;
        convert.setWorkingDirectory(dir.path());
        // A private profile folder inside the temporary folder keeps the conversion away from any
        // user settings.
        convert.start(office, {"--headless", "-env:UserInstallation=file://" + dir.filePath("p"),
                               "--convert-to", "csv", "grid.xlsx"});
        QVERIFY(convert.waitForFinished(120000));
        QFile csv(dir.filePath(QStringLiteral("grid.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
        // The totals row as the program computed it: the sum of the prices and the average
        // of the pages, in whatever number format the program writes them.
        QList<double> totals;
        // Line index 5 is the totals row, after the header and four data rows. Quotes, spaces and
        // non-breaking spaces are stripped so grouped numbers parse.
        for (QString field : lines.value(5).split(QLatin1Char(','))) {
            field.remove(QLatin1Char('"')).remove(QLatin1Char(' ')).remove(QChar(0xa0));
            bool number = false;
            const double value = field.toDouble(&number);
            if (number)
                totals << value;
        }
        // Sum of Price: 1324.25. Average of Pages: the zero is exported as an empty cell and NULL
        // is empty, so only 1200 and 600 count, giving 900.
        QVERIFY2(totals.contains(1324.25) && totals.contains(900.0), qPrintable(lines.value(5)));
    }
};

LUMBREL_TEST(TestGridExport)
#include "tst_grid_export.moc"
