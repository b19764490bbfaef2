// "Экспорт в Excel", its "Сохранить как..." and "Печать" in the register and dictionary
// browsers.
#include "BrowseFixture.h"
#include "BrowserFixture.h"
#include "OutputSeams.h"
#include "TestRunner.h"
#include "WorkbookReader.h"
#include "output/GridExport.h"
#include "output/GridPrint.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using outputtest::FakeDesktop;
using outputtest::FakePreview;
using outputtest::Workbook;

namespace {

// Counts, by logical index, the header sections that are not hidden; this is the column count the
// print is expected to show.
int visibleColumns(QHeaderView *header)
{
    int count = 0;
    for (int c = 0; c < header->count(); ++c)
        count += header->isSectionHidden(c) ? 0 : 1;
    return count;
}

} // namespace

class TestRegisterBrowserOutput : public QObject {
    Q_OBJECT
private slots:
    void exportNeedsRowsPrintNeedsNoPrinter()
    {
        browsetest::Fixture f;
        // Before Refresh the export actions are off. Print is on both before and after, so it
        // needs neither rows nor a real printer.
        auto browser = f.books(false);
        browser->UpdateActions();
        QVERIFY(!browser->actToExcel->isEnabled());
        QVERIFY(!browser->actToExcelAs->isEnabled());
        QVERIFY(browser->ActPrint->isEnabled());
        browser->Refresh();
        QVERIFY(browser->actToExcel->isEnabled());
        QVERIFY(browser->actToExcelAs->isEnabled());
        QVERIFY(browser->ActPrint->isEnabled());
        // "Сохранить как..." sits in the export button's menu and beside it in the popup.
        auto *button =
            qobject_cast<QToolButton *>(browser->tbxTool->widgetForAction(browser->actToExcel));
        QVERIFY(button && button->menu());
        QVERIFY(button->menu()->actions().contains(browser->actToExcelAs));
        const QList<QAction *> popup = browser->pmRegister->actions();
        // Save as must come directly after the export action in the popup.
        QCOMPARE(popup.indexOf(browser->actToExcelAs), popup.indexOf(browser->actToExcel) + 1);
    }

    void exportWritesTheJournalAndOpensIt()
    {
        browsetest::Fixture f;
        // Declared before the browser, so the browser is destroyed first and the fake desktop is
        // put back after it.
        FakeDesktop desktop;
        auto browser = f.books();
        browser->actToExcel->trigger();
        QCOMPARE(desktop.opened.size(), 1);
        const QString path = desktop.opened[0].toLocalFile();
        // FakeDesktop points XDG_CACHE_HOME at its scratch folder, so the export lands there,
        // under a name that begins with the journal's caption.
        QVERIFY(path.startsWith(desktop.cache.path()));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Книги ")));
        const Workbook book(path);
        QVERIFY(book.ok);
        // logicalIndex(0) is the column shown first, so A1 holds the caption of the leftmost
        // column whatever the model order.
        QCOMPARE(book.text("A1"),
                 browser->Dataset()->caption(browser->grdRegister->header()->logicalIndex(0)));
        QCOMPARE(book.lastRow(), 7); // header, five books, totals
        // The fixture's recorded messages stay empty, so the export showed the user nothing.
        QVERIFY(f.messages.texts().isEmpty());
    }

    void printShowsTheGridUnderTheCaption()
    {
        browsetest::Fixture f;
        FakePreview preview;
        auto browser = f.books();
        const int author = browsetest::column(*browser, "Autor");
        QVERIFY(author >= 0);
        browser->grdRegister->groupByColumn(author);
        // Grouping five books by author leaves three top-level group rows in the model, while the
        // print still lists each book.
        QCOMPARE(browser->grdRegister->model()->rowCount(), 3);
        browser->ActPrint->trigger();
        QCOMPARE(preview.title, browser->windowTitle());
        QCOMPARE(preview.rows, 5 + 3); // the books and their authors' group rows
        // Hidden columns are left out of the print.
        QCOMPARE(preview.columns, visibleColumns(browser->grdRegister->header()));
    }
};

class TestDictionaryBrowserOutput : public QObject {
    Q_OBJECT
private slots:
    void exportAndPrintTheTree()
    {
        browsertest::Fixture f;
        FakeDesktop desktop;
        FakePreview preview;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->UpdateActions();
        QVERIFY(b->actToExcel->isEnabled());
        QVERIFY(b->ActPrint->isEnabled());
        b->actToExcel->trigger();
        QCOMPARE(desktop.opened.size(), 1);
        const Workbook book(desktop.opened[0].toLocalFile());
        // Three levels: "Романы" sits in the third column.
        QCOMPARE(book.text("A2"), QStringLiteral("Книги"));
        QCOMPARE(book.text("B3"), QStringLiteral("Проза"));
        QCOMPARE(book.text("C4"), QStringLiteral("Романы"));
        // The header spans all three level columns in one merge.
        QCOMPARE(book.merges.value(0), QStringLiteral("A1:C1"));

        b->ActPrint->trigger();
        QCOMPARE(preview.title, QStringLiteral("Разделы"));
        // The preview counts every node of the tree, which is five here.
        QCOMPARE(preview.rows, 5);
    }

    void saveAsAsksWhere()
    {
        browsertest::Fixture f;
        QTemporaryDir dir;
        // The queued name has no extension, and .xlsx is expected to be added to it.
        f.messages.fileNames << dir.filePath(QStringLiteral("разделы"));
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->actToExcelAs->trigger();
        QVERIFY(Workbook(dir.filePath(QStringLiteral("разделы.xlsx"))).ok);
    }

    void anEmptyListHasNothingToExport()
    {
        browsertest::Fixture f;
        // With every section deleted the list opens empty, and both export actions stay off.
        f.connection.execute(QStringLiteral("delete from tst_Sections"));
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->UpdateActions();
        QVERIFY(!b->actToExcel->isEnabled());
        QVERIFY(!b->actToExcelAs->isEnabled());
    }
};

LUMBREL_TEST(TestRegisterBrowserOutput)
LUMBREL_TEST(TestDictionaryBrowserOutput)
#include "tst_browser_export.moc"
