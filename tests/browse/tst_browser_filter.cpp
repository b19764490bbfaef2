// The filter window docked in the "Книги" browser: applied conditions narrow the rows,
// "Очистить фильтр" and "Показать удалённые" reopen, column choice follows Alt+S.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_Panels.h"
#include "filter/fr_LinkFilterEditor.h"
#include "filter/fr_LinkListModel.h"
#include "filter/fr_QuickLinkFilter.h"
#include "filter/fr_TextFilterEditor.h"
#include "meta/MetaTable.h"
#include "platform/settings/RegistryStore.h"
#include "register/Register.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

namespace {

// Deleted by init() before every slot, so no slot starts with browser settings that an earlier
// slot stored under this key.
const QString registerKey = QStringLiteral("\\Software\\Veltar\\Forms\\Register");

// The node reached by captions from the top of the filter tree.
TFilterNode *node(TFormFilter &filter, const QStringList &captions)
{
    // Walks down from the root one level per caption. The inner loop does not break, so at each
    // level the last child with a matching caption wins. An empty list returns the root itself,
    // and any caption that matches no child ends the walk with nullptr. For example, {"Категория",
    // "Название"} first finds the category child of the root, then that node's name child.
    TFilterNode *current = &filter.Model()->Root();
    for (const QString &caption : captions) {
        TFilterNode *next = nullptr;
        for (const auto &child : current->Children)
            if (filter.Caption(child.get()) == caption)
                next = child.get();
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

// The first text editor of a column with this caption, wherever it hangs in the tree.
TFrameTextFilterEditor *textEditor(TFormFilter &filter, const QString &caption)
{
    // Scans filter.Nodes() in order and returns the first column with this caption that has a text
    // editor. A same-named column with another kind of editor is skipped instead of ending the
    // search.
    for (TFilterNode *n : filter.Nodes())
        if (n->IsColumn() && filter.Caption(n) == caption)
            if (auto *editor = dynamic_cast<TFrameTextFilterEditor *>(n->Editor))
                return editor;
    return nullptr;
}

// The ids a link editor lists, in list order.
QList<qint32> listed(TFrameLinkFilterEditor &editor)
{
    // Turns each entry of the model's tree order into its record id, so the result follows display
    // order. Callers that only care which ids are listed sort it first.
    QList<qint32> result;
    for (int entry : editor.Model()->TreeOrder())
        result.append(editor.Model()->RecordOf(entry).Id);
    return result;
}

// Counts the filter window's notifications a journal may act on.
class HookedBrowser : public TFormRegisterBrowser {
public:
    using TFormRegisterBrowser::TFormRegisterBrowser;
    // Both overrides count only calls about this browser's own Filter, so notifications for any
    // other filter window leave the counters unchanged.
    void FilterTreeBuilt(TFormFilter *filter) override
    {
        if (filter == Filter)
            ++built;
    }
    void FilterLoaded(TFormFilter *filter) override
    {
        if (filter == Filter)
            ++loaded;
    }
    // Tree-built notifications seen; opening the register is expected to raise this to exactly
    // one.
    int built = 0;
    // Filter-loaded notifications seen; opening alone leaves this at zero, and only LoadFilterData
    // raises it.
    int loaded = 0;
};

} // namespace

class TestBrowserFilter : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init() before each slot. Removing the key means column choices saved by one slot
    // cannot show up in another.
    void init() { RegistryStore().deleteKey(registerKey); }

    void filterWindowIsDockedInTheFilterPanel()
    {
        Fixture f;
        auto browser = f.books();
        // The filter window is the dock's own widget, and it is tied to the browser's register.
        QCOMPARE(browser->panFilter->widget(), browser->Filter);
        QVERIFY(browser->Filter->Register() != nullptr);
        // Clearing the filter is usable as soon as the browser opens, and F8 triggers it.
        QVERIFY(browser->actClearFilter->isEnabled());
        QCOMPARE(browser->actClearFilter->shortcut(), QKeySequence(Qt::Key_F8));
    }

    void textConditionNarrowsAndClearFilterRestores()
    {
        Fixture f;
        auto browser = f.books();
        // Baseline: all five books are shown before any condition is set.
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        TFrameTextFilterEditor *author = textEditor(*browser->Filter, QStringLiteral("Автор"));
        QVERIFY(author);
        // Setting the text only arms tmrFilter, so the rows stay the same until the timer's slot
        // runs.
        author->edText->setText(QStringLiteral("Толстой"));
        // Typing only starts the debounce; its slot reopens.
        QVERIFY(browser->tmrFilter->isActive());
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        // The slot is called directly instead of waiting on the event loop. It stops the timer,
        // reopens with ids 1 and 2 only, and puts the text into the SQL as a like with % on both
        // sides.
        browser->OnFilterTimer();
        QVERIFY(!browser->tmrFilter->isActive());
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        QVERIFY(browser->Query()->sql().contains(QStringLiteral("like '%Толстой%'")));

        // Clearing takes the condition out of the SQL as well as bringing back all the rows.
        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(!browser->Query()->sql().contains(QStringLiteral("Толстой")));
    }

    void includeDeletedShowsDeletedRows()
    {
        Fixture f;
        // Book 5 is marked deleted before the browser opens, so the first load already leaves it
        // out.
        f.connection.execute(QStringLiteral("update hl_Books set Del = 1 where id = 5"));
        auto browser = f.books();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4}));
        // The action is a toggle. The first trigger sets IncludeDeleted and reloads with book 5;
        // the second turns it off and hides book 5 again.
        browser->actIncludeDeleted->trigger();
        QVERIFY(browser->Filter->IncludeDeleted());
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        browser->actIncludeDeleted->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4}));
    }

    void columnChoiceIsSavedAndRestoredWithTheBrowser()
    {
        Fixture f;
        auto browser = f.books();
        // The column count before the change, used to check that exactly one column goes away.
        const int columns = browser->Dataset()->columnCount();
        TFilterNode *category = node(*browser->Filter, {"Категория", "Название"});
        QVERIFY(category);
        // The name column under the category node must be focused, because SwitchColumn acts on
        // the focused node. Switching it off only marks the filter Changed.
        browser->Filter->FocusNode(category);
        browser->Filter->SwitchColumn(false);
        QVERIFY(browser->Filter->Changed);
        // Refresh applies the pending column choice, which clears Changed and drops one dataset
        // column.
        browser->Refresh();
        QVERIFY(!browser->Filter->Changed);
        QCOMPARE(browser->Dataset()->columnCount(), columns - 1);
        browser->actSaveToReg->trigger();

        // A second browser opens with every column, so the saved choice is not applied on opening.
        // Only actLoadFromReg brings it back, without marking Changed and without narrowing the
        // rows.
        auto restored = f.books();
        QCOMPARE(restored->Dataset()->columnCount(), columns);
        restored->actLoadFromReg->trigger();
        QVERIFY(!restored->Filter->Changed);
        QCOMPARE(restored->Dataset()->columnCount(), columns - 1);
        QCOMPARE(ids(*restored), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void quickLinkFilterOnTheCategoryNarrowsRows()
    {
        Fixture f;
        auto browser = f.books();
        // The quick filter panel stays disabled until a table has been chosen for it.
        QVERIFY(!browser->panQuickFilter->isEnabled());
        QString categoryTable;
        // SetQuickFilterTable takes a table's LocalName, so it is looked up from the table's
        // physical name among the register's tables.
        for (TMetaRegisterTable *table : browser->Query()->Register().Tables)
            if (table->Name == QStringLiteral("hl_Category"))
                categoryTable = table->LocalName;
        QVERIFY(!categoryTable.isEmpty());
        browser->Query()->SetQuickFilterTable(categoryTable);
        // Setup enables and shows the panel and makes the quick filter active, but does not arm
        // its change timer.
        browser->SetupQuickFilter();
        TFrameQuickLinkFilter *quick = browser->FrameQuickLinkFilter;
        QVERIFY(browser->panQuickFilter->isEnabled());
        QVERIFY(!browser->panQuickFilter->isHidden());
        QVERIFY(quick->IsActive());
        QVERIFY(!quick->tmrChange->isActive());

        // Returns the tree-order entry of a record id, or -1 when that id is not listed.
        auto entryOf = [quick](qint32 id) {
            for (int entry : quick->Model()->TreeOrder())
                if (quick->Model()->RecordOf(entry).Id == id)
                    return entry;
            return -1;
        };
        // Entries sorted by name: "Поэзия" (2) before "Роман" (1).
        QCOMPARE(quick->Model()->TreeOrder().size(), size_t(2));
        // Id 2 is first in tree order, and id 1 must be listed as well.
        QCOMPARE(quick->Model()->RecordOf(quick->Model()->TreeOrder().front()).Id, 2);
        QVERIFY(entryOf(1) >= 0);
        // The first record is focused from the start and restricts the next refresh.
        browser->Refresh();
        // With entry 2 focused, the refresh shows only books 3 and 4.
        QCOMPARE(ids(*browser), (QList<qint64>{3, 4}));
        // Focusing another entry arms tmrChange. Calling OnTimer directly applies it: books 1 and
        // 2 are shown, and the quick condition is joined to the SQL with " and ".
        quick->FocusEntry(entryOf(1));
        QVERIFY(quick->tmrChange->isActive());
        quick->OnTimer();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        QVERIFY(browser->Query()->sql().contains(QStringLiteral(" and ")));

        // Hidden, the quick filter no longer restricts.
        browser->panQuickFilter->hide();
        // With the panel hidden, a refresh shows all five books again.
        browser->Refresh();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void moveToQuickFilterTakesTheFocusedTable()
    {
        Fixture f;
        auto browser = f.books();
        TFilterNode *category = node(*browser->Filter, {"Категория"});
        QVERIFY(category);
        // The node must be a table node, since only a table can move to the quick filter.
        QCOMPARE(category->Kind, int(TFilterNode::Table));
        browser->Filter->FocusNode(category);
        // The move action is enabled only once a table node has focus.
        QVERIFY(browser->actMoveToQuickFilter->isEnabled());
        browser->actMoveToQuickFilter->trigger();
        QVERIFY(browser->panQuickFilter->isEnabled());
        // The quick filter takes the focused node's MetaObject as its table.
        QCOMPARE(browser->FrameQuickLinkFilter->QuickTable, category->MetaObject);
        // The moved table's row is hidden in the filter tree while the quick filter holds it.
        const QModelIndex index = browser->Filter->Model()->IndexOf(category);
        QVERIFY(browser->Filter->Tree()->isRowHidden(index.row(), index.parent()));
    }

    void filterWindowTellsTheBrowserOfItsTreeAndLoadedFilters()
    {
        Fixture f;
        // A saved-filter row with id 7 is inserted so that SaveFilterData and LoadFilterData have
        // a record to use.
        f.connection.execute(QStringLiteral("insert into _RegistersFilters (id, Name, Creator, "
                                            "Register_id) values (7, 'Толстой', 1, 2580)"));
        // The browser is constructed directly, not through the fixture, so the HookedBrowser
        // overrides receive the notifications.
        HookedBrowser browser(QStringLiteral("Книги"));
        browser.OpenRegister(QStringLiteral("Книги"), true);
        QCOMPARE(browser.built, 1);
        // Opening builds the tree once and loads no saved filter.
        QCOMPARE(browser.loaded, 0);
        textEditor(*browser.Filter, QStringLiteral("Автор"))
            ->edText->setText(QStringLiteral("Толстой"));
        browser.Filter->SaveFilterData(7);
        // Loading the saved filter succeeds and notifies once. The built count stays at one, so
        // loading does not rebuild the tree.
        QVERIFY(browser.Filter->LoadFilterData(7));
        QCOMPARE(browser.loaded, 1);
        QCOMPARE(browser.built, 1);
    }

    // The levels of a "_CONFIRMLEVELS" table belong to the table that links to it: its list in
    // the filter shows that table's levels only, however the list text was set.
    void confirmLevelsListOnlyTheLinkingTablesLevels()
    {
        Fixture f;
        // Turns hl_Category into _ConfirmLevels with a table_id column. Rows 1 and 3 get 2533 and
        // row 2 gets 2534, so the expected list is rows 1 and 3.
        f.connection.execute(QStringLiteral(
            "alter table hl_Category add column table_id INTEGER;"
            "update hl_Category set table_id = 2533 where id = 1;"
            "update hl_Category set table_id = 2534 where id = 2;"
            "insert into hl_Category (id, Name, table_id) values (3, 'Повесть', 2533);"
            "alter table hl_Category rename to _ConfirmLevels;"
            "update _objects set Name = '_ConfirmLevels' where id = 2501;"
            "update _tables set LineInfo = '_ConfirmLevels.Name' where object_id = 2501;"));
        auto browser = f.books();
        TFormFilter &filter = *browser->Filter;
        TFilterNode *levels = node(filter, {"Категория"});
        TFilterNode *levelName = node(filter, {"Категория", "Название"});
        QVERIFY(levels && levelName);
        // The cast relies on the category table node carrying a link editor.
        auto *list = static_cast<TFrameLinkFilterEditor *>(levels->Editor);
        // Focuses the list node before reading it, then sorts the ids so the comparisons do not
        // depend on list order.
        auto shownLevels = [&] {
            filter.FocusNode(levels);
            QList<qint32> ids = listed(*list);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        // As built: after the filter marker.
        QVERIFY2(list->ListSQL.endsWith(QStringLiteral(" and table_id = 2533")),
                 qPrintable(list->ListSQL));
        // Row 2, with the other table_id, is left out.
        QCOMPARE(shownLevels(), (QList<qint32>{1, 3}));

        // Narrowed by a condition on the level's own name: after the conditions.
        filter.FocusNode(levelName);
        auto *name = static_cast<TFrameTextFilterEditor *>(levelName->Editor);
        // A one-letter condition on the level name checks that node and adds a like to the list
        // text, while the table_id rule stays at the end.
        name->edText->setText(QStringLiteral("о"));
        QVERIFY(levelName->Checked);
        QVERIFY2(list->ListSQL.contains(QStringLiteral("like")) &&
                     list->ListSQL.endsWith(QStringLiteral(" and table_id = 2533")),
                 qPrintable(list->ListSQL));
        QCOMPARE(shownLevels(), (QList<qint32>{1, 3}));
        filter.FocusNode(levelName);
        // A two-letter condition matches only row 1's name, so row 3 drops out of the list.
        name->edText->setText(QStringLiteral("ом"));
        QCOMPARE(shownLevels(), (QList<qint32>{1}));

        // No condition left: the list text has no marker, the rule brings its own.
        filter.FocusNode(levelName);
        // Clearing the text unchecks the node. The list text then ends with the marker comment
        // followed by its own where clause.
        name->edText->clear();
        QVERIFY(!levelName->Checked);
        QVERIFY2(list->ListSQL.endsWith(QStringLiteral(" /*Filter*/ where table_id = 2533")),
                 qPrintable(list->ListSQL));
        QCOMPARE(shownLevels(), (QList<qint32>{1, 3}));

        // "Обновить фильтр" sets the list text afresh.
        filter.actRefreshFilter->trigger();
        QVERIFY(list->ListSQL.endsWith(QStringLiteral(" and table_id = 2533")));
        QCOMPARE(shownLevels(), (QList<qint32>{1, 3}));
        QCOMPARE(f.messages.messages.size(), 0);
    }

    // Closing the quick filter gives its table back to the filter tree; reopening it from
    // the panel chooser takes the table away again, its condition cleared.
    void closingTheQuickFilterGivesItsTableBackToTheFilterTree()
    {
        Fixture f;
        auto browser = f.books();
        TFormFilter &filter = *browser->Filter;
        TFilterNode *category = node(filter, {"Категория"});
        QVERIFY(category);
        // Makes the category's table the quick filter table, then shows the browser so that the
        // panel's visibility can be checked as the browser is hidden and shown.
        browser->Query()->SetQuickFilterTable(
            static_cast<TMetaRegisterTable *>(category->MetaObject)->LocalName);
        browser->SetupQuickFilter();
        browser->show();
        const QModelIndex index = filter.Model()->IndexOf(category);
        // Reads whether the category row is hidden, using the index taken once before any change.
        auto hidden = [&] { return filter.Tree()->isRowHidden(index.row(), index.parent()); };
        QVERIFY(!browser->panQuickFilter->isHidden());
        QVERIFY(hidden());
        // The where text without any category condition; after the panel is reopened the where
        // text must equal this again.
        const QString plain = filter.GetWhereText();
        // Hiding the browser (another tab) is no closing of the panel.
        browser->hide();
        browser->show();
        QVERIFY(!browser->panQuickFilter->isHidden());
        QVERIFY(hidden());

        browser->panQuickFilter->close(); // the panel's close button
        QVERIFY(browser->panQuickFilter->isHidden());
        QVERIFY(!hidden());
        // The table is an ordinary filter node again.
        auto *list = static_cast<TFrameLinkFilterEditor *>(category->Editor);
        filter.FocusNode(category);
        QVERIFY(!listed(*list).isEmpty());
        // Selecting id 1 and checking the node adds a category condition, which changes the where
        // text.
        list->SelectedIds().Add(1);
        QVERIFY(filter.CheckNode(category, true));
        QVERIFY(category->Checked);
        QVERIFY(filter.GetWhereText() != plain);

        // actDesignPanels opens a dialog. This handler ticks the quick filter panel's row, clicks
        // OK and returns the dialog result, counting how many dialogs opened.
        int opened = 0;
        setDialogHandler([&](QDialog &dialog) {
            ++opened;
            auto &panels = static_cast<TFormPanels &>(dialog);
            PanelListModel &model = *panels.panels();
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.panelAt(row) == browser->panQuickFilter)
                    model.setData(model.index(row), Qt::Checked, Qt::CheckStateRole);
            panels.btnOK->click();
            return panels.result();
        });
        browser->actDesignPanels->trigger();
        // One dialog opened. The panel is back, the tree row is hidden again, and the category is
        // unchecked with no selection left, so the where text equals plain again.
        QCOMPARE(opened, 1);
        QVERIFY(!browser->panQuickFilter->isHidden());
        QVERIFY(hidden());
        QVERIFY(!category->Checked);
        QCOMPARE(list->SelectedIds().GetCount(), 0);
        QCOMPARE(filter.GetWhereText(), plain);
    }

    void favouriteButtonAppliesItsSavedFilter()
    {
        Fixture f;
        // Saved-filter row 7 must exist before SaveFilterData writes its conditions.
        f.connection.execute(QStringLiteral("insert into _RegistersFilters (id, Name, Creator, "
                                            "Register_id) values (7, 'Толстой', 1, 2580)"));
        auto browser = f.books();
        textEditor(*browser->Filter, QStringLiteral("Автор"))
            ->edText->setText(QStringLiteral("Толстой"));
        browser->Filter->SaveFilterData(7);
        // Clearing after saving shows all five books, so any later narrowing comes from the
        // favourite.
        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        {
            // Writes one favourite, filter 7, as comma-terminated lists of ids and names. The key
            // is closed before the browser reads it.
            RegistryStore store;
            store.openKey(browser->FavoritesKey(), true);
            store.writeString(QStringLiteral("IDs"), QStringLiteral("7,"));
            store.writeString(QStringLiteral("Names"), QStringLiteral("Толстой,"));
            store.closeKey();
        }
        // Loading from the registry fills the favourites toolbar with two actions. The second is
        // the button for filter 7; triggering it leaves books 1 and 2.
        browser->actLoadFromReg->trigger();
        const QList<QAction *> buttons = browser->tbxFavorites->actions();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons[1]->isEnabled());
        buttons[1]->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
    }
};

LUMBREL_TEST(TestBrowserFilter)
#include "tst_browser_filter.moc"
