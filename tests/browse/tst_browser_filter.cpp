// The filter window docked in the "Книги" browser: applied conditions narrow the rows,
// "Очистить фильтр" and "Показать удалённые" reopen, column choice follows Alt+S.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "filter/fr_LinkListModel.h"
#include "filter/fr_QuickLinkFilter.h"
#include "filter/fr_TextFilterEditor.h"
#include "meta/MetaTable.h"
#include "platform/settings/RegistryStore.h"
#include "register/Register.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

namespace {

const QString registerKey = QStringLiteral("\\Software\\Veltar\\Forms\\Register");

// The node reached by captions from the top of the filter tree.
TFilterNode *node(TFormFilter &filter, const QStringList &captions)
{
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
    for (TFilterNode *n : filter.Nodes())
        if (n->IsColumn() && filter.Caption(n) == caption)
            if (auto *editor = dynamic_cast<TFrameTextFilterEditor *>(n->Editor))
                return editor;
    return nullptr;
}

} // namespace

class TestBrowserFilter : public QObject {
    Q_OBJECT
private slots:
    void init() { RegistryStore().deleteKey(registerKey); }

    void filterWindowIsDockedInTheFilterPanel()
    {
        Fixture f;
        auto browser = f.books();
        QCOMPARE(browser->panFilter->widget(), browser->Filter);
        QVERIFY(browser->Filter->Register() != nullptr);
        QVERIFY(browser->actClearFilter->isEnabled());
        QCOMPARE(browser->actClearFilter->shortcut(), QKeySequence(Qt::Key_F8));
    }

    void textConditionNarrowsAndClearFilterRestores()
    {
        Fixture f;
        auto browser = f.books();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        TFrameTextFilterEditor *author = textEditor(*browser->Filter, QStringLiteral("Автор"));
        QVERIFY(author);
        author->edText->setText(QStringLiteral("Толстой"));
        // Typing only starts the debounce; its slot reopens.
        QVERIFY(browser->tmrFilter->isActive());
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        browser->OnFilterTimer();
        QVERIFY(!browser->tmrFilter->isActive());
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        QVERIFY(browser->Query()->sql().contains(QStringLiteral("like '%Толстой%'")));

        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        QVERIFY(!browser->Query()->sql().contains(QStringLiteral("Толстой")));
    }

    void includeDeletedShowsDeletedRows()
    {
        Fixture f;
        f.connection.execute(QStringLiteral("update hl_Books set Del = 1 where id = 5"));
        auto browser = f.books();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4}));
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
        const int columns = browser->Dataset()->columnCount();
        TFilterNode *category = node(*browser->Filter, {"Категория", "Название"});
        QVERIFY(category);
        browser->Filter->FocusNode(category);
        browser->Filter->SwitchColumn(false);
        QVERIFY(browser->Filter->Changed);
        browser->Refresh();
        QVERIFY(!browser->Filter->Changed);
        QCOMPARE(browser->Dataset()->columnCount(), columns - 1);
        browser->actSaveToReg->trigger();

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
        QVERIFY(!browser->panQuickFilter->isEnabled());
        QString categoryTable;
        for (TMetaRegisterTable *table : browser->Query()->Register().Tables)
            if (table->Name == QStringLiteral("hl_Category"))
                categoryTable = table->LocalName;
        QVERIFY(!categoryTable.isEmpty());
        browser->Query()->SetQuickFilterTable(categoryTable);
        browser->SetupQuickFilter();
        TFrameQuickLinkFilter *quick = browser->FrameQuickLinkFilter;
        QVERIFY(browser->panQuickFilter->isEnabled());
        QVERIFY(!browser->panQuickFilter->isHidden());
        QVERIFY(quick->IsActive());
        QVERIFY(!quick->tmrChange->isActive());

        auto entryOf = [quick](qint32 id) {
            for (int entry : quick->Model()->TreeOrder())
                if (quick->Model()->RecordOf(entry).Id == id)
                    return entry;
            return -1;
        };
        // Entries sorted by name: "Поэзия" (2) before "Роман" (1).
        QCOMPARE(quick->Model()->TreeOrder().size(), size_t(2));
        QCOMPARE(quick->Model()->RecordOf(quick->Model()->TreeOrder().front()).Id, 2);
        QVERIFY(entryOf(1) >= 0);
        // The first record is focused from the start and restricts the next refresh.
        browser->Refresh();
        QCOMPARE(ids(*browser), (QList<qint64>{3, 4}));
        quick->FocusEntry(entryOf(1));
        QVERIFY(quick->tmrChange->isActive());
        quick->OnTimer();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        QVERIFY(browser->Query()->sql().contains(QStringLiteral(" and ")));

        // Hidden, the quick filter no longer restricts.
        browser->panQuickFilter->hide();
        browser->Refresh();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void moveToQuickFilterTakesTheFocusedTable()
    {
        Fixture f;
        auto browser = f.books();
        TFilterNode *category = node(*browser->Filter, {"Категория"});
        QVERIFY(category);
        QCOMPARE(category->Kind, int(TFilterNode::Table));
        browser->Filter->FocusNode(category);
        QVERIFY(browser->actMoveToQuickFilter->isEnabled());
        browser->actMoveToQuickFilter->trigger();
        QVERIFY(browser->panQuickFilter->isEnabled());
        QCOMPARE(browser->FrameQuickLinkFilter->QuickTable, category->MetaObject);
        const QModelIndex index = browser->Filter->Model()->IndexOf(category);
        QVERIFY(browser->Filter->Tree()->isRowHidden(index.row(), index.parent()));
    }

    void favouriteButtonAppliesItsSavedFilter()
    {
        Fixture f;
        f.connection.execute(QStringLiteral("insert into _RegistersFilters (id, Name, Creator, "
                                            "Register_id) values (7, 'Толстой', 1, 2580)"));
        auto browser = f.books();
        textEditor(*browser->Filter, QStringLiteral("Автор"))
            ->edText->setText(QStringLiteral("Толстой"));
        browser->Filter->SaveFilterData(7);
        browser->actClearFilter->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        {
            RegistryStore store;
            store.openKey(browser->FavoritesKey(), true);
            store.writeString(QStringLiteral("IDs"), QStringLiteral("7,"));
            store.writeString(QStringLiteral("Names"), QStringLiteral("Толстой,"));
            store.closeKey();
        }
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
