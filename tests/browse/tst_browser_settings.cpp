// Browser layout per user (Alt+S) under a key that names the register, the class and the
// parent; and the main window's journal actions opening browsers.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/RegisterDefaultJournals.h"
#include "dictionary/f_Browser.h"
#include "platform/settings/RegistryStore.h"
#include "register/Register.h"
#include "shell/f_JournalForms.h"
#include "shell/f_Layout.h"
#include "shell/f_PageControl.h"
#include "shell/f_main.h"
#include "widgets/TreeList.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace browsetest;

namespace {

// Root of all register browser layouts. init deletes it before each test so that a layout saved by
// one test cannot be restored in another.
const QString registerKey = QStringLiteral("\\Software\\Veltar\\Forms\\Register");

// A browser docked like the main window docks it: into a page named "tab" + class name.
std::unique_ptr<TFormRegisterBrowser> dockedBooks(QWidget &page)
{
    // The settings key includes the parent's object name, so the browser is put into the page and
    // its layout before Refresh.
    auto browser = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
    browser->setParent(&page);
    page.layout()->addWidget(browser.get());
    browser->Refresh();
    return browser;
}

} // namespace

class TestBrowserSettings : public QObject {
    Q_OBJECT
private slots:
    // Only the register key is cleared here. Other keys that the tests write are deleted by the
    // tests themselves.
    void init() { RegistryStore().deleteKey(registerKey); }

    void keysNameRegisterClassAndParent()
    {
        Fixture f;
        QWidget page;
        page.setObjectName(QStringLiteral("tabTFormRegisterBrowser"));
        // The layout is needed because dockedBooks adds the browser through `page.layout()`.
        new QVBoxLayout(&page);
        auto docked = dockedBooks(page);
        auto loose = f.books();
        // The key is the register key, then "Books", the class name and the parent's name, joined
        // by underscores. The loose browser has no parent, so its key ends with the underscore.
        QCOMPARE(docked->SettingsKey(),
                 registerKey +
                     QStringLiteral("\\Books_TFormRegisterBrowser_tabTFormRegisterBrowser"));
        QCOMPARE(loose->SettingsKey(),
                 registerKey + QStringLiteral("\\Books_TFormRegisterBrowser_"));
        // The `formClass` property replaces the class part of the key while the parent part stays.
        docked->setProperty("formClass", QStringLiteral("TFormBooks"));
        QCOMPARE(docked->SettingsKey(),
                 registerKey + QStringLiteral("\\Books_TFormBooks_tabTFormRegisterBrowser"));
    }

    void layoutIsSavedAndRestoredPerKey()
    {
        Fixture f;
        QWidget page;
        page.setObjectName(QStringLiteral("tabTFormBooks"));
        new QVBoxLayout(&page);
        // The lambda's scope destroys the saved browser before the restored one is built. It
        // returns the author column's index so the later checks can use it.
        const int author = [&] {
            auto saved = dockedBooks(page);
            widgets::GroupingGrid *grid = saved->grdRegister;
            const int autor = column(*saved, "Autor");
            grid->setColumnWidth(autor, 77);
            grid->moveColumn(autor, 0);
            grid->groupByColumn(column(*saved, "ID_Category*Name"));
            grid->setFooterVisible(true);
            saved->panQuickInfo->setVisible(true);
            // Saving writes the form, one subkey per control, the grid's columns under their
            // captions, and the register's favourites key.
            saved->actSaveToReg->trigger();
            return autor;
        }();
        RegistryStore store;
        const QString key =
            registerKey + QStringLiteral("\\Books_TFormRegisterBrowser_tabTFormBooks");
        QVERIFY(store.keyExists(key + QStringLiteral("\\Form")));
        QVERIFY(store.keyExists(key + QStringLiteral("\\Controls\\grdRegister\\Автор")));
        QVERIFY(store.keyExists(key + QStringLiteral("\\Controls\\tbxTool")));
        QVERIFY(store.keyExists(key + QStringLiteral("\\Controls\\panQuickInfo")));
        QVERIFY(store.keyExists(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\Книги")));
        // A column stored then that the grid no longer has.
        store.openKey(key + QStringLiteral("\\Controls\\grdRegister\\Пропавшая"), true);
        for (const char *name :
             {"Alignment", "Width", "Index", "GroupIndex", "Summary", "SummaryItem"})
            store.writeInteger(QLatin1String(name), 0);
        store.writeBool(QStringLiteral("Visible"), true);
        store.closeKey();

        // The page keeps the same name, so the new browser reads the same key and gets back the
        // width, position, grouping, footer and quick info.
        auto restored = dockedBooks(page);
        QVERIFY(restored->SettingsLoaded);
        widgets::GroupingGrid *grid = restored->grdRegister;
        QCOMPARE(grid->columnWidth(author), 77);
        QCOMPARE(grid->columnPosition(author), 0);
        QCOMPARE(grid->groupColumns(), QList<int>{column(*restored, "ID_Category*Name")});
        QVERIFY(grid->footerVisible());
        QVERIFY(restored->panQuickInfo->isVisibleTo(restored.get()));
        QVERIFY(restored->actFooter->isChecked());

        // A parent with a different name gives a different key, so this browser keeps its default
        // layout.
        QWidget other;
        other.setObjectName(QStringLiteral("elsewhere"));
        new QVBoxLayout(&other);
        auto elsewhere = dockedBooks(other);
        QVERIFY(elsewhere->grdRegister->groupColumns().isEmpty());
        QVERIFY(elsewhere->grdRegister->columnWidth(author) != 77);
        QVERIFY(!elsewhere->panQuickInfo->isVisibleTo(elsewhere.get()));
    }

    // A browser met inside another form keeps its settings under its own key: a dictionary
    // browser in a register browser's panel, and a register browser in a plain form walked
    // by the layout functions. Nothing of theirs lands under the walking form's key.
    void nestedBrowsersKeepTheirOwnKeys()
    {
        Fixture f;
        const QString dictionaryKey = QStringLiteral(
            "\\Software\\Veltar\\Forms\\Dictionary\\hl_Category_TFormBrowser_panNotes");
        // The dictionary key lies outside registerKey, so init does not clear it.
        RegistryStore().deleteKey(dictionaryKey);
        // Puts a dictionary browser into the outer browser's notes panel. Its key ends in
        // "_panNotes", so the panel counts as its parent.
        auto nest = [](TFormRegisterBrowser &outer) {
            auto *inner = TFormBrowser::CreateBrowser(QStringLiteral("Категория книги"));
            outer.panNotes->setWidget(inner);
            return inner;
        };
        const QString outerControls =
            registerKey + QStringLiteral("\\Books_TFormRegisterBrowser_\\Controls");
        {
            auto outer = f.books();
            TFormBrowser *inner = nest(*outer);
            QCOMPARE(inner->LayoutKey(), dictionaryKey);
            inner->tbSearch->setVisible(true);
            // Saving the outer browser also writes the inner one's layout, under the inner's own
            // key.
            outer->actSaveToReg->trigger();
        }
        RegistryStore store;
        QVERIFY(store.keyExists(dictionaryKey + QStringLiteral("\\Controls\\tlMain")));
        QVERIFY(store.keyExists(dictionaryKey + QStringLiteral("\\Controls\\tbSearch")));
        QVERIFY(store.keyExists(outerControls + QStringLiteral("\\grdRegister")));
        // The inner tree's settings appear under the inner's key only, never among the outer
        // browser's controls.
        QVERIFY(!store.keyExists(outerControls + QStringLiteral("\\tlMain")));
        {
            auto outer = f.books();
            TFormBrowser *inner = nest(*outer);
            QVERIFY(!inner->tbSearch->isVisibleTo(inner));
            // Loading the outer browser also restores the inner one, so the search bar saved as
            // visible shows again.
            outer->actLoadFromReg->trigger();
            QVERIFY(inner->tbSearch->isVisibleTo(inner));
        }

        QWidget host;
        host.setObjectName(QStringLiteral("frmHost"));
        new QVBoxLayout(&host);
        const QString hostKey = QStringLiteral("\\Software\\Veltar\\Forms\\Test");
        const QString browserKey =
            registerKey + QStringLiteral("\\Books_TFormRegisterBrowser_frmHost");
        store.deleteKey(hostKey);
        {
            auto browser = dockedBooks(host);
            browser->tbxSearch->setVisible(true);
            // Walks the host's children. The browser's layout goes under its own key, not under
            // the host's key.
            SaveControlLayouts(store, &host, hostKey);
        }
        QVERIFY(store.keyExists(browserKey + QStringLiteral("\\Controls\\grdRegister")));
        QVERIFY(!store.keyExists(hostKey + QStringLiteral("\\grdRegister")));
        auto browser = dockedBooks(host);
        browser->tbxSearch->setVisible(false);
        // Loading through the host restores the browser's search bar from the browser's own key.
        LoadControlLayouts(store, &host, hostKey);
        QVERIFY(browser->tbxSearch->isVisibleTo(browser.get()));
        // Removed here because init does not clear the host's key.
        store.deleteKey(hostKey);
    }

    void journalActionsOpenBrowsersOnTheirRegisters_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<QString>("caption");
        QTest::newRow("books") << "actBooks"
                               << "TFormBooks"
                               << "Книги";
        QTest::newRow("lending") << "actLocation"
                                 << "TFormLocation"
                                 << "Журнал выдачи";
    }

    void journalActionsOpenBrowsersOnTheirRegisters()
    {
        QFETCH(QString, action);
        QFETCH(QString, formClass);
        QFETCH(QString, caption);
        Fixture f;
        // Registers the journal factories for the main window's actions. The loop at the end
        // unregisters them so each data row starts without them.
        RegisterDefaultJournals();
        TFormMain window;
        // Unchecked first so that the trigger, which flips a checkable action, leaves the journal
        // opened.
        window.findChild<QAction *>(action)->setChecked(false);
        window.findChild<QAction *>(action)->trigger();
        QWidget *page = window.activePage();
        QCOMPARE(page->objectName(), QStringLiteral("tab") + formClass);
        // pageForm gives the form shown on the page, and it must be a register browser.
        auto *browser = qobject_cast<TFormRegisterBrowser *>(TFormMainTemplate::pageForm(page));
        QVERIFY(browser);
        QCOMPARE(browser->Query()->LocalName(), caption);
        // The class part of the key comes from the journal's form class, and the parent part from
        // its "tab" page.
        QVERIFY(browser->SettingsKey().endsWith(QLatin1Char('_') + formClass +
                                                QStringLiteral("_tab") + formClass));
        // The browser's actions are placed on the main window's toolbar.
        QVERIFY(window.tbiActions->actions().contains(browser->actAdd));
        QVERIFY(window.tbiActions->actions().contains(browser->actRefresh));
        browser->actRefresh->trigger();
        QVERIFY(browser->Dataset()->rowCount() > 0);
        // Refreshing must show no message.
        QVERIFY(f.messages.messages.isEmpty());
        for (const char *name : {"actBooks", "actAudio", "actVideo", "actOther", "actLocation"})
            JournalForms::unregisterFactory(QLatin1String(name));
    }
};

LUMBREL_TEST(TestBrowserSettings)
#include "tst_browser_settings.moc"
