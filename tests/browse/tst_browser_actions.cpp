// The register browser's history of a record, the id column and the calculator.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/Calculator.h"
#include "browse/f_HistoryBrowser.h"
#include "browse/f_QuickInfo.h"
#include "browse/f_TreeRegisterBrowser.h"
#include "platform/settings/RegistryStore.h"
#include "widgets/RecordCard.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

namespace {

// Both the grouping grid and the tree list are reached through Grid(), so the id-column tests can
// check either kind of browser through this one header.
QHeaderView *columnHeader(TFormRegisterBrowserBase &browser)
{
    return browser.Grid()->header();
}

// The captions of the visible grid columns in their order on screen.
QStringList shownCaptions(TFormRegisterBrowserBase &browser)
{
    // Walks the visual positions and maps each to its logical column, so a moved section is listed
    // where it is shown. For example, an id column moved to position 0 comes first even if the
    // dataset added it last.
    const QHeaderView *header = columnHeader(browser);
    QStringList list;
    for (int position = 0; position < header->count(); ++position) {
        const int column = header->logicalIndex(position);
        if (!header->isSectionHidden(column))
            list << browser.Dataset()->caption(column);
    }
    return list;
}

// The captions of the quick-info card lines in line order, used to check that the id line leads
// the card.
QStringList cardCaptions(TFormRegisterBrowserBase &browser)
{
    QStringList list;
    for (int line = 0; line < browser.insQuickInfo->lineCount(); ++line)
        list << browser.insQuickInfo->captionAt(line);
    return list;
}

void setCalculator(const QString &command)
{
    // The second argument to openKey creates the key if it is absent. If the open fails, QVERIFY
    // records the failure and returns from this helper only.
    RegistryStore store;
    QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar"), true));
    store.writeString(QStringLiteral("Calculator"), command);
    store.closeKey();
}

void clearCalculator()
{
    // The key is opened without creating it, so the value is removed only when the key already
    // exists. closeKey runs in either case.
    RegistryStore store;
    if (store.openKey(QStringLiteral("\\Software\\Veltar"), false))
        store.deleteValue(QStringLiteral("Calculator"));
    store.closeKey();
}

} // namespace

class TestBrowserActions : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so a command stored by one test never reaches the next. It
    // also lets the default-command test start with no stored value.
    void cleanup() { clearCalculator(); }

    // The history action is enabled only where it can open: a table with history, rows
    // loaded, the action shown and not locked with the data actions. Ctrl+H and ShowHistory
    // open it exactly when it is enabled.
    void historyEnabledForTablesWithHistory_data()
    {
        // The journal to open, whether Refresh is called, how the action is shut ("hidden",
        // "locked", or empty for neither), and whether the history action should end up enabled.
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("shut");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("books keep history") << QStringLiteral("Книги") << true << QString() << true;
        QTest::newRow("lending keeps none")
            << QStringLiteral("Журнал выдачи") << true << QString() << false;
        QTest::newRow("no rows loaded yet")
            << QStringLiteral("Книги") << false << QString() << false;
        // The books journal may hide it; a read-only journal locks it with the data actions.
        QTest::newRow("hidden") << QStringLiteral("Книги") << true << QStringLiteral("hidden")
                                << false;
        QTest::newRow("locked") << QStringLiteral("Книги") << true << QStringLiteral("locked")
                                << false;
    }
    void historyEnabledForTablesWithHistory()
    {
        QFETCH(QString, journal);
        QFETCH(bool, refresh);
        QFETCH(QString, shut);
        QFETCH(bool, enabled);
        // The fixture comes first because the browser reads the catalogue it sets up when it is
        // constructed.
        Fixture f;
        TFormRegisterBrowser browser(journal);
        if (refresh)
            browser.Refresh();
        if (shut == QStringLiteral("hidden")) {
            // Hiding the action and then calling UpdateActions makes the browser work out the
            // enabled state again, now with the action invisible.
            browser.actHistory->setVisible(false);
            browser.UpdateActions();
        } else if (shut == QStringLiteral("locked")) {
            browser.SetPrepareLock(true); // takes the data actions by itself
        }
        // Only hiding changes visibility; the lock disables the action but leaves it shown.
        QCOMPARE(browser.actHistory->isVisible(), shut != QStringLiteral("hidden"));
        QCOMPARE(browser.actHistory->isEnabled(), enabled);
        QCOMPARE(browser.actHistory->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));

        // Counts every dialog shown and rejects it, so the history form closes at once. Trigger
        // and ShowHistory are both expected to respect the enabled state, so the count goes 1 then
        // 2 when enabled, and stays 0 otherwise.
        int opened = 0;
        setDialogHandler([&](QDialog &) {
            ++opened;
            return int(QDialog::Rejected);
        });
        browser.actHistory->trigger();
        QCOMPARE(opened, enabled ? 1 : 0);
        browser.ShowHistory();
        QCOMPARE(opened, enabled ? 2 : 0);

        // A data action: the lock's end gives it back.
        if (shut == QStringLiteral("locked")) {
            browser.SetPrepareLock(false);
            QVERIFY(browser.actHistory->isEnabled());
        }
    }

    // Book 1 has no saved versions, so only its current name is listed. Book 3 has two saved
    // versions (DateEdit 1 and 2) followed by its current one (DateEdit 4).
    void historyShowsTheCurrentRecordsVersions_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("never edited") << qint64(1) << QStringList{"Война и мир"};
        QTest::newRow("edited twice") << qint64(3) << QStringList{"Черновик", "Наброски", "Стихи"};
    }
    void historyShowsTheCurrentRecordsVersions()
    {
        QFETCH(qint64, id);
        QFETCH(QStringList, names);
        Fixture f;
        // The saved version of book 4 (DateEdit 3) falls between book 3's versions by date. It
        // must still stay out of book 3's history, because versions are picked by the record's id.
        f.connection.execute(QStringLiteral(
            "insert into hl_Books_history (id, ID_Category, Name, Autor, DateEdit) values "
            "(3, 2, 'Черновик', 'Пушкин', 1), (3, 2, 'Наброски', 'Пушкин', 2), "
            "(4, 2, 'Чужая версия', 'Пушкин', 3)"));
        // The current versions were made after the saved ones.
        f.connection.execute(QStringLiteral("update hl_Books set DateEdit = 4 where id in (3, 4)"));
        auto browser = f.books();
        QVERIFY(browser->Grid()->locateId(id));
        QVERIFY(browser->actHistory->isEnabled());

        QString title;
        QStringList lines;
        bool modal = false;
        // Other dialogs are rejected unread. For the history form, the handler records its title,
        // whether the browser is its parent, and the Name text of each row in order.
        setDialogHandler([&](QDialog &dialog) {
            auto *history = qobject_cast<TFormHistoryBrowser *>(&dialog);
            if (!history)
                return int(QDialog::Rejected);
            title = history->windowTitle();
            modal = history->parentWidget() == browser.get();
            widgets::DatasetModel *data = history->Dataset;
            const int name = data->columnOfField(QStringLiteral("Name"));
            for (int row = 0; row < data->rowCount(); ++row)
                lines << data->displayText(row, name);
            return int(QDialog::Rejected);
        });
        browser->actHistory->trigger();
        QCOMPARE(title, QStringLiteral("История (Книги)"));
        QCOMPARE(lines, names);
        QVERIFY(modal);
        // Closing the history leaves the browser's cursor on the record it was opened for.
        QCOMPARE(browser->Grid()->currentId(), id);
    }

    void showIdAddsTheFirstColumnOnce_data()
    {
        // The same id-column checks run on the grouping grid and on the tree list.
        QTest::addColumn<bool>("tree");
        QTest::newRow("grouping grid") << false;
        QTest::newRow("tree list") << true;
    }
    void showIdAddsTheFirstColumnOnce()
    {
        QFETCH(bool, tree);
        Fixture f;
        std::unique_ptr<TFormRegisterBrowserBase> browser;
        if (tree)
            browser = std::make_unique<TFormTreeRegisterBrowser>(QStringLiteral("Книги"));
        else
            browser = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        browser->Refresh();
        // The quick-info panel is shown so its card has lines to count.
        browser->panQuickInfo->show();
        QVERIFY(browser->Grid()->locateId(4));
        QHeaderView *header = columnHeader(*browser);
        // The id field is not in the dataset until the action adds it.
        QCOMPARE(column(*browser, "id"), -1);
        const QStringList before = shownCaptions(*browser);
        const int nameColumn = column(*browser, "Name");
        // A width of 77 on Name is checked later, to prove that adding the id column keeps the
        // other columns' widths.
        header->resizeSection(nameColumn, 77);
        const int cardBefore = browser->insQuickInfo->lineCount();

        // The action is triggered twice. The second pass must find the existing id column rather
        // than add another one, so the card still has exactly one extra line: cardBefore + 1 both
        // times.
        for (int time = 0; time < 2; ++time) {
            browser->actShowID->trigger();
            const int id = column(*browser, "id");
            QVERIFY(id >= 0);
            QCOMPARE(header->visualIndex(id), 0);
            // The added id column is placed first with a width of 100, and the loop checks that
            // its cells are not editable.
            QCOMPARE(header->sectionSize(id), 100);
            QCOMPARE(shownCaptions(*browser),
                     QStringList{browser->Dataset()->caption(id)} + before);
            QCOMPARE(header->sectionSize(column(*browser, "Name")), 77);
            QCOMPARE(browser->insQuickInfo->lineCount(), cardBefore + 1);
            QCOMPARE(cardCaptions(*browser).first(), browser->Dataset()->caption(id));
            QCOMPARE(browser->Grid()->currentId(), qint64(4));
            QVERIFY(!(browser->Dataset()->flags(browser->Dataset()->index(0, id)) &
                      Qt::ItemIsEditable));
        }

        // A refresh, and a refresh that rebuilds the fields, keep it.
        browser->Refresh();
        // Marking the filter changed makes the next Refresh rebuild the fields. The id column, its
        // place, its width, the card line and the current record must all come back after it.
        browser->Filter->Changed = true;
        browser->Refresh();
        const int id = column(*browser, "id");
        QVERIFY(id >= 0);
        QCOMPARE(header->visualIndex(id), 0);
        QCOMPARE(header->sectionSize(id), 100);
        QCOMPARE(browser->insQuickInfo->lineCount(), cardBefore + 1);
        QCOMPARE(browser->Grid()->currentId(), qint64(4));
        QCOMPARE(browser->Dataset()->displayText(browser->Grid()->currentRow(), id),
                 QStringLiteral("4"));
    }

    void showIdShowsAHiddenIdColumnAgain()
    {
        Fixture f;
        auto browser = f.books();
        browser->actShowID->trigger();
        QHeaderView *header = columnHeader(*browser);
        const int id = column(*browser, "id");
        // The id column is moved to the end and hidden, while the header keeps its section count.
        header->moveSection(header->visualIndex(id), header->count() - 1);
        header->setSectionHidden(id, true);
        const int sections = header->count();

        // Triggering again reuses the same logical column without adding a section. It unhides the
        // column and moves it back to position 0.
        browser->actShowID->trigger();
        QCOMPARE(column(*browser, "id"), id);
        QCOMPARE(header->count(), sections);
        QVERIFY(!header->isSectionHidden(id));
        QCOMPARE(header->visualIndex(id), 0);
    }

    void idColumnSurvivesTheLayout()
    {
        Fixture f;
        auto browser = f.books();
        browser->actShowID->trigger();
        QHeaderView *header = columnHeader(*browser);
        const int id = column(*browser, "id");
        // The layout is saved with the id column first at width 100. It is then moved and widened
        // so that LoadSettings has something to restore.
        browser->SaveSettings();

        header->moveSection(header->visualIndex(id), header->count() - 1);
        header->resizeSection(id, 150);
        browser->LoadSettings();
        QCOMPARE(column(*browser, "id"), id);
        QVERIFY(!header->isSectionHidden(id));
        QCOMPARE(header->visualIndex(id), 0);
        QCOMPARE(header->sectionSize(id), 100);
        QCOMPARE(cardCaptions(*browser).first(), browser->Dataset()->caption(id));
        // The saved layout is removed so later tests open the books journal without it.
        RegistryStore().deleteKey(browser->SettingsKey());
    }

    void calculatorIsHiddenAtStart()
    {
        Fixture f;
        auto browser = f.books();
        // The calculator action starts hidden, so the start test below makes it visible before
        // triggering it.
        QVERIFY(!browser->actCalc->isVisible());
        QCOMPARE(browser->actCalc->text(), QStringLiteral("Калькулятор"));
    }

    void calculatorCommandDefaultsToTheDesktopOne()
    {
        // With no stored value, the built-in command is used. A stored value is returned as
        // written, arguments included.
        clearCalculator();
        QCOMPARE(CalculatorCommand(), QStringLiteral("gnome-calculator"));
        setCalculator(QStringLiteral("kcalc --x"));
        QCOMPARE(CalculatorCommand(), QStringLiteral("kcalc --x"));
    }

    void calculatorStartsTheConfiguredCommand()
    {
        Fixture f;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file name contains a space and a semicolon. Finding exactly one file with that name
        // shows the command was split into a program and one quoted argument, with nothing run by
        // a shell.
        const QString marker = dir.filePath(QStringLiteral("started; rm -rf x"));
        // Quoted so that the space and the semicolon stay inside one argument: no shell.
        setCalculator(QStringLiteral("touch \"") + marker + QStringLiteral("\""));
        auto browser = f.books();
        browser->actCalc->setVisible(true);
        browser->actCalc->trigger();
        // The process runs on its own, so the check polls until the file appears.
        QTRY_VERIFY(QFile::exists(marker));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"started; rm -rf x"});
        QVERIFY(f.messages.messages.isEmpty());
    }

    void calculatorThatDoesNotStartIsReported_data()
    {
        // A program path that cannot start, and an empty stored command.
        QTest::addColumn<QString>("command");
        QTest::newRow("missing program") << QStringLiteral("/nonexistent/lumbrel-calc --plain");
        QTest::newRow("empty command") << QString();
    }
    void calculatorThatDoesNotStartIsReported()
    {
        QFETCH(QString, command);
        Fixture f;
        setCalculator(command);
        // A failed start returns false and gives exactly one warning captioned "Внимание". The
        // warning names the command, or the value name Calculator when the command is empty.
        QVERIFY(!StartCalculator());
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages.first().icon, MessageIcon::Warning);
        QCOMPARE(f.messages.messages.first().caption, QStringLiteral("Внимание"));
        QVERIFY(f.messages.messages.first().text.contains(
            command.isEmpty() ? QStringLiteral("Calculator") : command));
    }
};

LUMBREL_TEST(TestBrowserActions)
#include "tst_browser_actions.moc"
