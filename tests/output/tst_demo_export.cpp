// The demo catalogue's books journal, exported and printed as a user would.
#include "FileOnly.h"
#include "OutputSeams.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "WorkbookReader.h"
#include "home/JournalStyles.h"
#include "home/f_Books.h"
#include "output/ExportExcel.h"
#include "output/GridExport.h"
#include "output/GridPrint.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using outputtest::FakeDesktop;
using outputtest::FakePreview;
using outputtest::Workbook;

// Builds the demo catalogue once into m_dir and runs the journal against it through the global
// ConnectInfo, which is reset after the last test.
class TestDemoExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    db::Connection m_connection;

    // Returns the first field of the first row of sql as an integer, so the journal can be
    // compared against the database.
    qint64 count(const QString &sql)
    {
        db::Query query(&m_connection);
        query.setParamCheck(false);
        query.setSql(sql);
        query.open();
        return query.field(0).asInteger();
    }

private slots:
    void init() { LUMBREL_FILE_ONLY("the demo catalogue is a file its script builds"); }
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("Demo.db"));
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {testsupport::sourcePath(QStringLiteral("scripts/create-demo-db.sh")), path});
        // The script may take up to two minutes. A non-zero exit fails the test case and shows the
        // script's error output.
        QVERIFY(script.waitForFinished(120000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        m_connection.setConnectionString(
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
        m_connection.open();
        // The forms below are built with no connection of their own; these globals are set here
        // and reset in cleanupTestCase.
        ConnectInfo.Connection = &m_connection;
        ConnectInfo.UserId = 1;
    }
    void cleanupTestCase()
    {
        ConnectInfo.Connection = nullptr;
        ConnectInfo.UserId = -1;
    }

    // Every book once, lent books in the lent colour across the row, the count under the
    // first column; the preview holds every book under the journal's caption.
    void booksJournalExportsAndPrints()
    {
        testsupport::RecordingMessages messages;
        FakeDesktop desktop;
        FakePreview preview;
        TFormBooks books;
        books.Refresh();
        const int rows = books.Dataset()->rowCount();
        // Books whose Del is not 0 are expected to be left out of the journal.
        QCOMPARE(rows, int(count(QStringLiteral("select count(*) from hl_Books where Del = 0"))));
        const int first = books.grdRegister->header()->logicalIndex(0);
        // A count summary under the first visible column makes the export add a totals row after
        // the data.
        books.grdRegister->setFooterSummary(first, widgets::SummaryType::Count);
        books.actToExcel->trigger();
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(desktop.opened.size(), 1);

        const Workbook book(desktop.opened[0].toLocalFile());
        QVERIFY(book.ok);
        // The header row, the data rows, then the totals: with five books the totals would be in
        // A7.
        QCOMPARE(book.lastRow(), rows + 2);
        const QString totals = QStringLiteral("A%1").arg(rows + 2);
        QVERIFY(book.cells[totals].formula.startsWith(QStringLiteral("COUNT")));
        QCOMPARE(book.text(totals).toInt(), rows);
        // The file stores a colour as ARGB hex with an FF alpha, so a colour named "#ffe0e0" would
        // be compared as "FFFFE0E0".
        const QString lent = QStringLiteral("FF") + home::LentColour().name().mid(1).toUpper();
        int lentRows = 0;
        // Data rows run from 2 to rows + 1, and only the fill of column A is checked.
        for (int row = 2; row <= rows + 1; ++row)
            lentRows += book.styleOf(QStringLiteral("A%1").arg(row)).fill == lent ? 1 : 0;
        const qint64 out = count(QStringLiteral(
            "select count(*) from hl_Books b where b.Del = 0 and exists (select 1 from hl_Out o "
            "where o.Object_ID = b.id and o.Cat = 2533 and o.DateFact is null)"));
        // The demo must contain lent books, or the colour check would prove nothing.
        QVERIFY(out > 0);
        QCOMPARE(lentRows, int(out));

        books.ActPrint->trigger();
        QCOMPARE(preview.rows, rows);
        QCOMPARE(preview.title, books.windowTitle());
    }
};

LUMBREL_TEST(TestDemoExport)
#include "tst_demo_export.moc"
