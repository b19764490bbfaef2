/*
 * Exercises TExcelExport and its helper functions: column lettering, buffer index checks and
 * growth, number format translation, and whole saves read back through Workbook. The usual order
 * is to size the buffer, put the values, add the ranges, call WriteValues with a sheet offset,
 * call ApplyFormats for the ranges, then Save. The results are compared against what a spreadsheet
 * program would see in the file. The last tests check that a failed, oversized or cancelled save
 * throws and leaves no file behind, hidden part files included.
 */
#include "TestRunner.h"
#include "WorkbookReader.h"
#include "output/ExportExcel.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

using outputtest::Workbook;

class TestExcelExport : public QObject {
    Q_OBJECT
private slots:
    void columnLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        // Letters count in base 26 with no zero digit: 26 is Z and 27 rolls over to AA, 702 is ZZ,
        // and 16384 is XFD, the widest sheet column.
        const std::pair<int, const char *> cases[] = {{1, "A"},     {26, "Z"},     {27, "AA"},
                                                      {52, "AZ"},   {53, "BA"},    {702, "ZZ"},
                                                      {703, "AAA"}, {16384, "XFD"}};
        for (auto [column, letters] : cases)
            QTest::addRow("%d", column) << column << QString::fromLatin1(letters);
    }
    void columnLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(ExcelColumnName(column), letters);
        // ExcelAddress takes the first column, first row, last column and last row, all 1-based,
        // so column 27 gives "AA1:AA10".
        QCOMPARE(ExcelAddress(column, 1, column, 10), letters + "1:" + letters + "10");
    }

    void indexesAreCheckedUnlessTheBufferGrows()
    {
        TExcelExport excel;
        // Buffer indexes are zero-based. With two rows and three columns, (2, 0) is a row too far,
        // (0, 3) is a column too far and (-1, 0) is negative.
        excel.SetRowCount(2);
        excel.SetColCount(3);
        excel.PutValue(1, 2, 5);
        for (auto [row, column] : {std::pair{2, 0}, {0, 3}, {-1, 0}}) {
            try {
                excel.PutValue(row, column, 1);
                QFAIL("no index error");
            } catch (const ExcelError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Неверное значение индекса!"));
            }
        }
        // Range with no ranges added is out of range as well.
        QVERIFY_THROWS_EXCEPTION(ExcelError, excel.Range(0));
        // Growing doubles the dimension that was too small and keeps the values.
        excel.AutoGrow = true;
        // Row 5 against two rows grows the rows to 10. The columns are already wide enough and
        // stay at 3, and the value at (1, 2) survives the copy.
        excel.PutValue(5, 1, 7);
        QCOMPARE(excel.RowCount(), 10);
        QCOMPARE(excel.ColCount(), 3);
        QCOMPARE(excel.Value(1, 2).toInt(), 5);
        QCOMPARE(excel.Value(5, 1).toInt(), 7);
        // Shrinking to two columns still keeps column 1, so the value stays.
        excel.SetColCount(2);
        QCOMPARE(excel.Value(5, 1).toInt(), 7);
    }

    void numberFormatsAreWrittenInTheFileNotation()
    {
        // The input is read in the default locale's notation: in Russian a space groups the digits
        // and a comma is the decimal point, and these become the file's "," and ".".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(ExcelNumberFormat(QStringLiteral("# ##0,00")), QStringLiteral("#,##0.00"));
        QCOMPARE(ExcelNumberFormat(QStringLiteral("@")), QStringLiteral("@"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(ExcelNumberFormat(QStringLiteral("# ##0.00")), QStringLiteral("#,##0.00"));
        // The default locale is set back to Russian when the test ends.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    // Values at an offset, a formula, and ranges whose borders, fills and formats reach the
    // file's cell styles.
    void valuesFormulasAndRangesReachTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        TExcelExport excel;
        excel.SetRowCount(3);
        excel.SetColCount(2);
        excel.PutValue(0, 0, QStringLiteral("Название"));
        excel.PutValue(0, 1, QStringLiteral("Цена"));
        // A text made of digits must stay text, so its leading zeros survive.
        excel.PutValue(1, 0, QStringLiteral("001"));
        excel.PutValue(1, 1, 12.5);
        excel.PutValue(2, 0, QStringLiteral("Б"));
        excel.PutValue(2, 1, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        // The formula lands at C5, so its row and column are zero-based sheet ones that
        // WriteValues does not shift; 12.5 is the result cached in the file.
        excel.PutFormula(4, 2, QStringLiteral("=SUM(C3:C4)"), 12.5);
        TRange &header = excel.AddRange();
        header.Parts =
            TRange::PartBorders | TRange::PartInterior | TRange::PartFont | TRange::PartAlignment;
        // AddRect takes left, top, right and bottom as zero-based sheet cells: (1, 1, 2, 1) is
        // B2:C2, and (1, 2, 1, 3) below is B3:B4.
        header.AddRect(1, 1, 2, 1);
        header.BordersSet = TRange::Outline;
        header.InteriorColor = QColor(0xC0, 0xC0, 0xC0);
        header.Font.setBold(true);
        header.HorizontalAlignment = 0;
        TRange &text = excel.AddRange();
        text.Parts = TRange::PartNumberFormat;
        text.NumberFormatText = QStringLiteral("@");
        text.AddRect(1, 2, 1, 3);
        // Offsets the buffer by one row and one column, so buffer cell (0, 0) becomes B2 and A1 is
        // never written.
        excel.WriteValues(1, 1);
        excel.ApplyFormats();
        excel.Save(path);
        // A successful save leaves no part file beside the workbook.
        QVERIFY(!QFile::exists(dir.filePath(".t.xlsx.part")));

        Workbook book(path);
        QVERIFY(book.ok);
        QVERIFY(!book.has("A1"));
        QCOMPARE(book.text("B2"), QStringLiteral("Название"));
        QCOMPARE(book.text("B3"), QStringLiteral("001"));
        // A non-empty type means a string cell, not a number.
        QVERIFY(book.cells["B3"].type != "");
        // 49 is the built-in text format that "@" maps to, so numFormat stays empty for this cell.
        QCOMPARE(book.styleOf("B3").numFmtId, 49);
        QCOMPARE(book.text("C3"), QStringLiteral("12.5"));
        QCOMPARE(book.cells["C4"].value.toDouble(), 45352.0); // 2024-03-01 as a day number
        QVERIFY(!book.styleOf("C4").numFormat.isEmpty());
        QCOMPARE(book.cells["C5"].formula, QStringLiteral("SUM(C3:C4)"));
        QCOMPARE(book.text("C5"), QStringLiteral("12.5"));
        // An outline over B2:C2: the left cell has no right edge, the right no left edge.
        const auto b2 = book.styleOf("B2"), c2 = book.styleOf("C2");
        QVERIFY(b2.bold && c2.bold);
        QCOMPARE(b2.fill, QStringLiteral("FFC0C0C0"));
        QCOMPARE(b2.horizontal, QStringLiteral("center"));
        // An outline draws only the rectangle's outer edges.
        QCOMPARE((QStringList{b2.left, b2.top, b2.bottom, b2.right}),
                 (QStringList{"thin", "thin", "thin", ""}));
        QCOMPARE((QStringList{c2.left, c2.top, c2.bottom, c2.right}),
                 (QStringList{"", "thin", "thin", "thin"}));
    }

    // Dates go as day numbers with a date format; day zero and earlier as 1 January 1900.
    void datesBecomeDayNumbers()
    {
        // Noon adds half a day. A time on day zero, any earlier date and a null QDateTime all come
        // out as day 1.
        const std::pair<QDateTime, double> cases[] = {
            {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 45352},
            {QDateTime(QDate(2024, 3, 1), QTime(12, 0)), 45352.5},
            {QDateTime(QDate(1899, 12, 30), QTime(10, 0)), 1},
            {QDateTime(QDate(1850, 1, 1), QTime(0, 0)), 1},
            {QDateTime(), 1}};
        QTemporaryDir dir;
        TExcelExport excel;
        excel.SetColCount(1);
        excel.SetRowCount(int(std::size(cases)));
        for (int r = 0; r < int(std::size(cases)); ++r)
            excel.PutValue(r, 0, cases[r].first);
        excel.WriteValues(0, 0);
        excel.Save(dir.filePath("t.xlsx"));
        Workbook book(dir.filePath("t.xlsx"));
        for (int r = 0; r < int(std::size(cases)); ++r) {
            const QString address = "A" + QString::number(r + 1);
            QCOMPARE(book.text(address).toDouble(), cases[r].second);
            QVERIFY(book.styleOf(address).numFormat.startsWith("dd.mm.yyyy"));
        }
        // A value with a time of day gets the format with hours, minutes and seconds.
        QCOMPARE(book.styleOf("A2").numFormat, QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    }

    // Texts as QString or as UTF-8 bytes; past what a cell holds they are cut to 32767
    // characters, never inside a character.
    void textsAreCutToWhatACellHolds()
    {
        // 'я' takes two bytes in UTF-8, so the byte form is 80000 bytes long, and a cut by byte
        // count could split a letter.
        const QString longText(40000, QChar(u'я'));
        QTemporaryDir dir;
        TExcelExport excel;
        excel.SetColCount(4);
        excel.SetRowCount(1);
        excel.PutValue(0, 0, QStringLiteral("ёж"));
        excel.PutValue(0, 1, QStringLiteral("ёж").toUtf8());
        excel.PutValue(0, 2, longText);
        // UTF-8 bytes are stored as text, the same as a QString.
        excel.PutValue(0, 3, longText.toUtf8());
        excel.WriteValues(0, 0);
        excel.Save(dir.filePath("t.xlsx"));
        Workbook book(dir.filePath("t.xlsx"));
        QCOMPARE(book.text("A1"), QStringLiteral("ёж"));
        QCOMPARE(book.text("B1"), QStringLiteral("ёж"));
        QCOMPARE(book.text("C1"), longText.left(32767));
        QCOMPARE(book.text("D1"), longText.left(32767));
    }

    void insideBordersAndMergesFollowTheRectangle()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        TExcelExport excel;
        excel.SetRowCount(3);
        excel.SetColCount(3);
        excel.PutValue(0, 0, QStringLiteral("Шапка"));
        TRange &grid = excel.AddRange();
        grid.Parts = TRange::PartBorders;
        // Inside borders on a 3 by 3 rectangle give the middle cell, B2, an edge on all four
        // sides.
        grid.BordersSet = TRange::Outline | TRange::InsideVertical | TRange::InsideHorizontal;
        grid.BorderWeight = 1;
        grid.AddRect(0, 0, 2, 2);
        TRange &merged = excel.AddRange();
        merged.Merge = true;
        // The merge covers the first row, and the text put in A1 stays in the merged cell.
        merged.AddRect(0, 0, 2, 0);
        excel.WriteValues(0, 0);
        excel.ApplyFormats();
        excel.Save(path);
        Workbook book(path);
        const auto middle = book.styleOf("B2");
        QCOMPARE((QStringList{middle.left, middle.right, middle.top, middle.bottom}),
                 (QStringList{"medium", "medium", "medium", "medium"}));
        QCOMPARE(book.merges, QStringList{"A1:C1"});
        QCOMPARE(book.text("A1"), QStringLiteral("Шапка"));
    }

    // A write that fails leaves no file behind, and says why: here the folder is a file.
    void aFailedWriteLeavesNoFileAndGivesTheReason()
    {
        QTemporaryDir dir;
        // A plain file named folder makes folder/t.xlsx unreachable; the system reports ENOTDIR,
        // and the error must carry its text.
        QFile blocker(dir.filePath("folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TExcelExport excel;
        excel.SetRowCount(1);
        excel.SetColCount(1);
        excel.PutValue(0, 0, 1);
        excel.WriteValues(0, 0);
        try {
            excel.Save(dir.filePath("folder/t.xlsx"));
            QFAIL("the write did not fail");
        } catch (const ExcelError &e) {
            QVERIFY2(
                QString::fromUtf8(e.what()).contains(QString::fromLocal8Bit(strerror(ENOTDIR))),
                e.what());
        }
        // Hidden files are listed too, so a leftover part file would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"folder"});
    }

    // More rows than a sheet holds: the reason names the limit, and nothing is written.
    void aSheetHoldsOnlySoManyRows()
    {
        QTemporaryDir dir;
        TExcelExport excel;
        excel.SetColCount(1);
        excel.SetRowCount(1);
        excel.PutValue(0, 0, 1);
        // Offsetting by 1048576 rows puts the only value on row 1048577, one past the last row a
        // sheet has.
        excel.WriteValues(1048576, 0);
        try {
            excel.Save(dir.filePath("t.xlsx"));
            QFAIL("the sheet took the row");
        } catch (const ExcelError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("1048576"), e.what());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void aCancelledWriteLeavesNoFile()
    {
        QTemporaryDir dir;
        TExcelExport excel;
        excel.SetRowCount(10000);
        excel.SetColCount(1);
        for (int r = 0; r < 10000; ++r)
            excel.PutValue(r, 0, r);
        excel.WriteValues(0, 0);
        int calls = 0, seenTotal = 0;
        // Receives the rows written so far and the total; returning false cancels. The second call
        // returns false because calls reaches 2.
        excel.Progress = [&](int done, int total) {
            seenTotal = total;
            return ++calls < 2 && done < total;
        };
        // Cancelling throws ExcelCancelled, not ExcelError.
        QVERIFY_THROWS_EXCEPTION(ExcelCancelled, excel.Save(dir.filePath("t.xlsx")));
        QCOMPARE(calls, 2);
        QCOMPARE(seenTotal, 10000);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

LUMBREL_TEST(TestExcelExport)
#include "tst_excel_export.moc"
