// The register browser's export of its current row into a word-processor template.
#include "BrowseFixture.h"
#include "DocFixtures.h"
#include "TestRunner.h"
#include "output/ExportWord.h"
#include "output/f_Graph.h"
#include "platform/ui/DialogRunner.h"

#include <QAction>
#include <QChart>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QtTest>

using namespace browsetest;
using testsupport::RecordingMessages;

// One cache folder and one recording opener serve every test in the class; m_opened is emptied
// before each test.
class TestBrowserOutput : public QObject {
    Q_OBJECT
    QTemporaryDir m_cache;
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        // Exported documents are written under the cache folder, so pointing it at the scratch
        // folder keeps them there.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        setDocumentOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    void cleanupTestCase() { setDocumentOpener({}); }
    void init() { m_opened.clear(); }

    void exportsTheCurrentRowsDisplayTexts()
    {
        Fixture fixture;
        auto browser = fixture.books(false);
        // The action starts hidden, and the test shows it the way a journal that offers it would.
        QVERIFY(!browser->actToWord->isVisible());
        browser->actToWord->setVisible(true); // as a journal that offers it does
        // With no rows the export is off; Refresh loads the books and turns it on.
        browser->OpenEmpty();
        QVERIFY(!browser->actToWord->isEnabled());
        browser->Refresh();
        QVERIFY(browser->actToWord->isEnabled());
        browser->Grid()->focusFirstRow();
        const int row = browser->Grid()->currentRow();
        QVERIFY(row >= 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Карточка книги.docx"));
        // The name placeholder is given in two pieces and must still be replaced whole. The id
        // placeholder names a hidden column.
        doctest::writeDocx(path, {{{QStringLiteral("@Na"), QStringLiteral("me")},
                                   {QStringLiteral("@Autor")},
                                   {QStringLiteral("@id")}},
                                  {},
                                  {},
                                  {}});
        RecordingMessages messages;
        // The queued path answers the file dialog, and filters records the filter that dialog was
        // shown.
        messages.fileNames.enqueue(path);
        browser->actToWord->trigger();
        QCOMPARE(messages.filters, QStringList{QStringLiteral("Документы|*.docx *.odt")});
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(u'|')));
        QCOMPARE(m_opened.size(), 1);

        const QByteArray body =
            output::ReadZipEntry(m_opened[0].toLocalFile(), QStringLiteral("word/document.xml"));
        auto *dataset = browser->Dataset();
        const QStringList expected{
            dataset->displayText(row, column(*browser, "Name")),
            dataset->displayText(row, column(*browser, "Autor")),
            QStringLiteral("@id"), // the id column is hidden: its placeholder stays
        };
        QVERIFY(!expected[0].isEmpty() && !expected[1].isEmpty());
        // The document's plain text must be the three paragraphs, each followed by a newline.
        QCOMPARE(output::PlainText(body, output::DocumentFlavour::WordXml),
                 expected.join(u'\n') + u'\n');

        // Cancelling the file choice exports nothing.
        messages.clear();
        // No path is queued this time, so the file dialog answers as if cancelled.
        browser->actToWord->trigger();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(messages.messages.isEmpty());
    }

    void chartsTheBrowsedRowsModally()
    {
        Fixture fixture;
        auto browser = fixture.books();
        // Books show no number column until the id is shown.
        QVERIFY(!browser->actGraphByGrid->isEnabled());
        browser->ShowIdColumn();
        QVERIFY(browser->actGraphByGrid->isEnabled());
        const int rows = browser->Dataset()->rowCount();
        const qint64 current = browser->Grid()->currentId();

        QString title, key;
        int points = -1;
        bool owned = false;
        // Stands in for the modal run. It reads the chart form while it is shown and then rejects
        // it, so the test goes on without a user.
        setDialogHandler([&](QDialog &dialog) {
            auto *graph = qobject_cast<TFormGraph *>(&dialog);
            if (!graph)
                return int(QDialog::Rejected);
            // The form must be parented to the browser.
            owned = graph->parentWidget() == browser.get();
            title = graph->chart()->title();
            key = graph->SettingsKey;
            if (auto *line = qobject_cast<QLineSeries *>(graph->chart()->series().value(0)))
                points = int(line->count());
            return int(QDialog::Rejected);
        });
        browser->actGraphByGrid->trigger();
        QVERIFY(owned);
        QCOMPARE(title, QStringLiteral("Книги"));
        // The graph type setting is stored under the browser's own settings key.
        QCOMPARE(key, browser->SettingsKey() + QStringLiteral("\\GraphType"));
        QCOMPARE(points, rows);
        // Charting must not move the grid's current row.
        QCOMPARE(browser->Grid()->currentId(), current);
    }
};
LUMBREL_TEST(TestBrowserOutput)
#include "tst_browser_output.moc"
