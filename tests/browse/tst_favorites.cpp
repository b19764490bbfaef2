// "Избранное": the two lists of the favourites dialog, and the favourite buttons of the
// "Книги" browser it fills, applies and keeps per user.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_Favorites.h"
#include "filter/fr_TextFilterEditor.h"
#include "meta/ResultIDs.h"
#include "platform/settings/RegistryStore.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace browsetest;

namespace {

// Register id of the books register, matching the rows inserted by FavoritesFixture.
const qint32 booksRegister = 2580;
// Root of the stored favourite buttons. init deletes it before each test.
const QString favoritesKey = QStringLiteral("\\Software\\Veltar\\Favorites\\Register");

// Saved filters of "Книги": the query offers 1, 2, 4 and 6 to user 1, in that order.
const char *filtersSql = R"(
insert into _RegistersFilters (id, Name, Creator, Register_id, Del, IsHidden) values
  (1, 'Толстой', 1, 2580, 0, 0),
  (2, 'Пушкин', 2, 2580, 0, 0),
  (3, 'Чужой скрытый', 2, 2580, 0, -1),
  (4, 'Мой скрытый', 1, 2580, 0, -1),
  (5, 'Удалённый', 1, 2580, -1, 0),
  (6, 'Даль', 2, 2580, 0, 0),
  (7, 'Другой журнал', 1, 2581, 0, 0);
)";

// Adds the saved filters above to the base fixture's database for each test that builds it.
struct FavoritesFixture : Fixture {
    FavoritesFixture() { connection.execute(QString::fromUtf8(filtersSql)); }
};

// Builds the favourite id set that the dialog is opened with. Its order does not matter, because
// the dialog lists entries in the query's order.
TResultIDs idSet(const QList<int> &ids)
{
    TResultIDs set;
    for (int id : ids)
        set.Add(id);
    return set;
}

// Ids in row order, the order the dialog shows and moves entries in.
QList<int> idsOf(const TFavoriteListModel &model)
{
    QList<int> ids;
    for (const TFavoriteEntry &entry : model.Entries())
        ids.append(entry.Id);
    return ids;
}

// Returns -1 when the id is not in the model.
int rowOf(const TFavoriteListModel &model, int id)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.EntryAt(row).Id == id)
            return row;
    return -1;
}

// Gives -1 when FocusedRow finds no focused row, and otherwise the id of the entry in that row.
int focusedId(const QListView *list, const TFavoriteListModel &model)
{
    const int row = TFormFavorites::FocusedRow(list);
    return row < 0 ? -1 : model.EntryAt(row).Id;
}

void focus(QListView *list, const TFavoriteListModel &model, int id)
{
    // ClearAndSelect makes the entry both the current and the only selected one, the state the
    // move actions read.
    list->selectionModel()->setCurrentIndex(model.index(rowOf(model, id)),
                                            QItemSelectionModel::ClearAndSelect);
}

QList<int> buttonIds(TFormRegisterBrowserBase &browser)
{
    QList<int> ids;
    for (qint32 id : browser.FavoriteIds())
        ids.append(id);
    return ids;
}

QStringList buttonCaptions(TFormRegisterBrowserBase &browser)
{
    QStringList captions;
    const QList<QAction *> buttons = browser.tbxFavorites->actions();
    // Starts at 1 because the toolbar's first action is not a favourite: before any choice the
    // toolbar holds exactly one action.
    for (int i = 1; i < buttons.size(); ++i)
        captions.append(buttons[i]->text());
    return captions;
}

// Answers the favourites dialog: `act` works on it, then OK or Cancel.
DialogHandler answerFavorites(std::function<void(TFormFavorites &)> act, bool ok)
{
    return [=](QDialog &dialog) {
        auto *favorites = dynamic_cast<TFormFavorites *>(&dialog);
        if (!favorites)
            return int(QDialog::Rejected);
        // `act` may be empty, in which case the dialog is confirmed or cancelled unchanged.
        if (act)
            act(*favorites);
        (ok ? favorites->btnOK : favorites->btnCancel)->click();
        // The button is clicked, not accept called, so the dialog's own OK and Cancel handling
        // runs. The result it set is returned.
        return favorites->result();
    };
}

// Chooses the favourites by id through the dialog: all back to the available list, then
// each one moved to the selected list in the given order.
void chooseFavorites(TFormRegisterBrowserBase &browser, const QList<int> &ids)
{
    setDialogHandler(answerFavorites(
        [ids](TFormFavorites &dialog) {
            // Moving everything back first clears the earlier choice. Each id then moved with
            // actLeft is appended, so the buttons follow `ids`.
            dialog.actRightAll->trigger();
            for (int id : ids) {
                focus(dialog.vstAll, *dialog.AllModel(), id);
                dialog.actLeft->trigger();
            }
        },
        true));
    browser.actFavorites->trigger();
    // Removes the handler so later dialogs are rejected rather than answered by this one.
    setDialogHandler({});
}

TFrameTextFilterEditor *authorEditor(TFormFilter &filter)
{
    // Unlike the other file's helper, this one skips an "Автор" node without a text editor and
    // keeps looking.
    for (TFilterNode *n : filter.Nodes())
        if (n->IsColumn() && filter.Caption(n) == QStringLiteral("Автор"))
            if (auto *editor = dynamic_cast<TFrameTextFilterEditor *>(n->Editor))
                return editor;
    return nullptr;
}

// Stores an author condition as the conditions of a saved filter.
void storeAuthorFilter(TFormRegisterBrowserBase &browser, qint32 filterId, const QString &author)
{
    authorEditor(*browser.Filter)->edText->setText(author);
    // Writes the editor's condition as the stored conditions of an existing filter row. Clearing
    // afterwards reopens all rows, so only the stored filter holds the condition.
    browser.Filter->SaveFilterData(filterId);
    browser.actClearFilter->trigger();
}

} // namespace

class TestFavorites : public QObject {
    Q_OBJECT
private slots:
    void init() { RegistryStore().deleteKey(favoritesKey); }

    void dialogOffersTheRegistersVisibleFilters()
    {
        FavoritesFixture f;
        // Filter 99 has no row and filter 3 is another user's hidden filter, so only 1 and 4 are
        // selected. The other visible filters, 2 and 6, are offered as available.
        TFormFavorites dialog(booksRegister, idSet({4, 3, 1, 99}));
        QAbstractItemModelTester favTester(dialog.FavModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester allTester(dialog.AllModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Избранное"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("Выбранные фильтры"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("Доступные фильтры"));
        QCOMPARE(dialog.cbMyFilters->text(), QStringLiteral("Мои фильтры"));
        QVERIFY(!dialog.cbMyFilters->isChecked());
        QCOMPARE(dialog.btnOK->text(), QStringLiteral("ОК"));
        QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Отмена"));
        QCOMPARE(dialog.size(), QSize(374, 271));
        // Selected in the order of the query, not of the set; another user's hidden filter,
        // a deleted one and one of another register are not offered.
        QCOMPARE(idsOf(*dialog.FavModel()), (QList<int>{1, 4}));
        QCOMPARE(idsOf(*dialog.AllModel()), (QList<int>{2, 6}));
        QCOMPARE(dialog.FavModel()->data(dialog.FavModel()->index(1)).toString(),
                 QStringLiteral("Мой скрытый"));
        QCOMPARE(dialog.FavModel()->EntryAt(0).Creator, 1);
        QCOMPARE(dialog.AllModel()->EntryAt(0).Creator, 2);

        // The filter's owner sees their own hidden filter; the other user does not.
        ConnectInfo.UserId = 2;
        TFormFavorites other(booksRegister, idSet({}));
        QCOMPARE(idsOf(*other.AllModel()), (QList<int>{1, 2, 3, 6}));
    }

    void actionsCarryTheirCaptionsAndKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("left") << "actLeft"
                              << "<" << QKeySequence(Qt::Key_Left);
        QTest::newRow("right") << "actRight"
                               << ">" << QKeySequence(Qt::Key_Right);
        QTest::newRow("left all") << "actLeftAll"
                                  << "<<" << QKeySequence(Qt::SHIFT | Qt::Key_Left);
        QTest::newRow("right all") << "actRightAll"
                                   << ">>" << QKeySequence(Qt::SHIFT | Qt::Key_Right);
    }

    void actionsCarryTheirCaptionsAndKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, keys);
        FavoritesFixture f;
        TFormFavorites dialog(booksRegister, idSet({}));
        auto *action = dialog.findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), keys);
    }

    void keysMoveEntries()
    {
        FavoritesFixture f;
        TFormFavorites dialog(booksRegister, idSet({}));
        dialog.show();
        dialog.activateWindow();
        // The window must be active for the arrow shortcuts to reach the actions.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.vstAll->setFocus();
        focus(dialog.vstAll, *dialog.AllModel(), 2);
        QTest::keyClick(dialog.vstAll, Qt::Key_Left);
        QCOMPARE(idsOf(*dialog.FavModel()), QList<int>{2});
        QTest::keyClick(dialog.vstAll, Qt::Key_Left, Qt::ShiftModifier);
        // Shift+Left appends the rest in their order: 1, 4 and 6 follow 2.
        QCOMPARE(idsOf(*dialog.FavModel()), (QList<int>{2, 1, 4, 6}));
        focus(dialog.vstFav, *dialog.FavModel(), 4);
        QTest::keyClick(dialog.vstFav, Qt::Key_Right);
        QCOMPARE(idsOf(*dialog.AllModel()), QList<int>{4});
        QTest::keyClick(dialog.vstFav, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(idsOf(*dialog.FavModel()), QList<int>{});
        // Shift+Right moves 2, 1 and 6 after the 4 already there, giving 4, 2, 1, 6.
        QCOMPARE(idsOf(*dialog.AllModel()), (QList<int>{4, 2, 1, 6}));
    }

    void movesAndFocus_data()
    {
        QTest::addColumn<QList<int>>("favorites");
        QTest::addColumn<QString>("from");   // list focused before the move
        QTest::addColumn<int>("focused");    // its focused id, -1 none
        QTest::addColumn<QString>("move");   // action name, or "dbl" for a double click
        QTest::addColumn<QList<int>>("fav"); // vstFav afterwards
        QTest::addColumn<QList<int>>("all"); // vstAll afterwards
        QTest::addColumn<int>("focusAfter"); // focused id of the source list afterwards

        const QList<int> none;
        const QList<int> every{1, 2, 4, 6};
        // For example, moving 2 out of 1, 2, 4, 6 leaves 1, 4, 6 with focus on 4, the entry that
        // followed it. Moving 6, the last, focuses 4, the entry before it.
        QTest::newRow("left, the next one follows")
            << none << "all" << 2 << "actLeft" << QList<int>{2} << QList<int>{1, 4, 6} << 4;
        QTest::newRow("left, the last gives the one before")
            << none << "all" << 6 << "actLeft" << QList<int>{6} << QList<int>{1, 2, 4} << 4;
        QTest::newRow("left, appended at the end") << QList<int>{1, 6} << "all" << 2 << "actLeft"
                                                   << QList<int>{1, 6, 2} << QList<int>{4} << 4;
        QTest::newRow("left, the only one leaves none")
            << QList<int>{1, 2, 4} << "all" << 6 << "actLeft" << every << none << -1;
        QTest::newRow("left without a focused entry") << QList<int>{4} << "all" << -1 << "actLeft"
                                                      << QList<int>{4} << QList<int>{1, 2, 6} << -1;
        QTest::newRow("right, the next one follows")
            << every << "fav" << 1 << "actRight" << QList<int>{2, 4, 6} << QList<int>{1} << 2;
        QTest::newRow("right, the last gives the one before")
            << every << "fav" << 6 << "actRight" << QList<int>{1, 2, 4} << QList<int>{6} << 4;
        QTest::newRow("right, appended at the end") << QList<int>{2, 4} << "fav" << 2 << "actRight"
                                                    << QList<int>{4} << QList<int>{1, 6, 2} << 4;
        QTest::newRow("double click in the available list")
            << none << "all" << 4 << "dbl" << QList<int>{4} << QList<int>{1, 2, 6} << 6;
        QTest::newRow("double click in the selected list")
            << every << "fav" << 4 << "dbl" << QList<int>{1, 2, 6} << QList<int>{4} << 6;
        QTest::newRow("all to the selected list, in order")
            << QList<int>{2} << "all" << 4 << "actLeftAll" << QList<int>{2, 1, 4, 6} << none << -1;
        QTest::newRow("all to the available list, in order")
            << QList<int>{2, 4} << "fav" << 2 << "actRightAll" << none << QList<int>{1, 6, 2, 4}
            << -1;
    }

    void movesAndFocus()
    {
        QFETCH(QList<int>, favorites);
        QFETCH(QString, from);
        QFETCH(int, focused);
        QFETCH(QString, move);
        QFETCH(QList<int>, fav);
        QFETCH(QList<int>, all);
        QFETCH(int, focusAfter);
        FavoritesFixture f;
        TFormFavorites dialog(booksRegister, idSet(favorites));
        QAbstractItemModelTester favTester(dialog.FavModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester allTester(dialog.AllModel(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListView *source = from == "fav" ? dialog.vstFav : dialog.vstAll;
        TFavoriteListModel *model = from == "fav" ? dialog.FavModel() : dialog.AllModel();
        // The selection is cleared so that only the entry focused below is current. With -1 the
        // move runs with no entry focused.
        source->selectionModel()->clear();
        if (focused >= 0)
            focus(source, *model, focused);
        // A double click moves the clicked entry to the other list, like the single-entry move
        // actions.
        if (move == "dbl") {
            const QRect item = source->visualRect(model->index(rowOf(*model, focused)));
            // A press on the entry, then the double click the window system makes of the
            // second one.
            QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, item.center());
            QMouseEvent dbl(QEvent::MouseButtonDblClick, item.center(),
                            source->viewport()->mapToGlobal(item.center()), Qt::LeftButton,
                            Qt::LeftButton, {});
            QApplication::sendEvent(source->viewport(), &dbl);
        } else {
            dialog.findChild<QAction *>(move)->trigger();
        }
        QCOMPARE(idsOf(*dialog.FavModel()), fav);
        QCOMPARE(idsOf(*dialog.AllModel()), all);
        QCOMPARE(focusedId(source, *model), focusAfter);
        // The new current entry must also be selected, not merely current.
        if (focusAfter >= 0)
            QVERIFY(source->selectionModel()->isSelected(source->currentIndex()));
    }

    void myFiltersHidesOthersInTheAvailableListOnly()
    {
        FavoritesFixture f;
        // With 2 selected, the available list is 1, 4, 6. Of these, only 6 belongs to another
        // user.
        TFormFavorites dialog(booksRegister, idSet({2}));
        auto hidden = [&dialog](QListView *list, TFavoriteListModel *model) {
            QList<int> ids;
            for (int row = 0; row < model->rowCount(); ++row)
                if (list->isRowHidden(row))
                    ids.append(model->EntryAt(row).Id);
            return ids;
        };
        QCOMPARE(idsOf(*dialog.AllModel()), (QList<int>{1, 4, 6}));
        focus(dialog.vstAll, *dialog.AllModel(), 6);
        dialog.cbMyFilters->click();
        QVERIFY(dialog.cbMyFilters->isChecked());
        QCOMPARE(hidden(dialog.vstAll, dialog.AllModel()), QList<int>{6});
        // Another user's filter already selected stays visible there.
        QCOMPARE(hidden(dialog.vstFav, dialog.FavModel()), QList<int>{});
        // A hidden entry is no longer focused and cannot be moved.
        QCOMPARE(focusedId(dialog.vstAll, *dialog.AllModel()), -1);
        // With nothing focused, the move does nothing.
        dialog.actLeft->trigger();
        QCOMPARE(idsOf(*dialog.FavModel()), QList<int>{2});

        // Moved back, another user's filter is hidden at once; focus skips hidden entries.
        focus(dialog.vstFav, *dialog.FavModel(), 2);
        // The entry moved back is appended and, being another user's, hidden at once.
        dialog.actRight->trigger();
        QCOMPARE(idsOf(*dialog.AllModel()), (QList<int>{1, 4, 6, 2}));
        QCOMPARE(hidden(dialog.vstAll, dialog.AllModel()), (QList<int>{6, 2}));
        focus(dialog.vstAll, *dialog.AllModel(), 4);
        // The entries after 4 are 6 and 2, both hidden, so focus falls back to 1, the visible
        // entry before it.
        dialog.actLeft->trigger();
        QCOMPARE(focusedId(dialog.vstAll, *dialog.AllModel()), 1);
        // Moving 1 leaves only hidden entries, so nothing is focused.
        dialog.actLeft->trigger();
        QCOMPARE(focusedId(dialog.vstAll, *dialog.AllModel()), -1);
        QCOMPARE(idsOf(*dialog.FavModel()), (QList<int>{4, 1}));

        // Unchecking shows every available entry again.
        dialog.cbMyFilters->click();
        QCOMPARE(hidden(dialog.vstAll, dialog.AllModel()), QList<int>{});
        QCOMPARE(idsOf(*dialog.AllModel()), (QList<int>{6, 2}));
    }

    void okRebuildsTheButtonsInTheSelectedOrder()
    {
        FavoritesFixture f;
        auto browser = f.books();
        QVERIFY(browser->actFavorites->isEnabled());
        // Only the toolbar's first, fixed action is present before favourites are chosen.
        QCOMPARE(browser->tbxFavorites->actions().size(), 1);
        chooseFavorites(*browser, {6, 1, 4});
        QCOMPARE(buttonIds(*browser), (QList<int>{6, 1, 4}));
        QCOMPARE(buttonCaptions(*browser), (QStringList{"Даль", "Толстой", "Мой скрытый"}));
        QAction *first = browser->tbxFavorites->actions().at(1);
        QVERIFY(!first->icon().isNull());
        auto *tool = qobject_cast<QToolButton *>(browser->tbxFavorites->widgetForAction(first));
        QVERIFY(tool);
        QCOMPARE(tool->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

        // The dialog opens with the buttons' ids selected, in the query's order.
        QList<int> offered;
        setDialogHandler(answerFavorites(
            [&offered](TFormFavorites &dialog) {
                offered = idsOf(*dialog.FavModel());
                focus(dialog.vstFav, *dialog.FavModel(), 4);
                dialog.actRight->trigger();
            },
            true));
        // The other favourites action opens the same dialog. It lists the buttons' ids in the
        // query's order 1, 4, 6, and after the OK the buttons follow that order.
        browser->tbiFavorites->trigger();
        QCOMPARE(offered, (QList<int>{1, 4, 6}));
        QCOMPARE(buttonIds(*browser), (QList<int>{1, 6}));
    }

    void cancelLeavesTheButtons()
    {
        FavoritesFixture f;
        auto browser = f.books();
        chooseFavorites(*browser, {6, 1});
        // Pointers are compared, so a Cancel must leave the same action objects and not rebuild
        // them.
        const QList<QAction *> before = browser->tbxFavorites->actions();
        bool shown = false;
        setDialogHandler(answerFavorites(
            [&shown](TFormFavorites &dialog) {
                shown = true;
                QCOMPARE(idsOf(*dialog.FavModel()), (QList<int>{1, 6}));
                dialog.actRightAll->trigger();
            },
            false));
        browser->actFavorites->trigger();
        QVERIFY(shown);
        QCOMPARE(browser->tbxFavorites->actions(), before);
        QCOMPARE(buttonIds(*browser), (QList<int>{6, 1}));
        QCOMPARE(buttonCaptions(*browser), (QStringList{"Даль", "Толстой"}));
    }

    void filtersNoLongerOfferedDropOutAtTheNextOK()
    {
        FavoritesFixture f;
        auto browser = f.books();
        chooseFavorites(*browser, {2, 1, 6});
        // Filter 1 becomes deleted and filter 2, user 2's, becomes hidden. For user 1 neither is
        // offered any more.
        f.connection.execute(QStringLiteral("update _RegistersFilters set Del = -1 where id = 1"));
        f.connection.execute(
            QStringLiteral("update _RegistersFilters set IsHidden = -1 where id = 2"));
        // Until the dialog is confirmed the buttons stay.
        QCOMPARE(buttonIds(*browser), (QList<int>{2, 1, 6}));
        setDialogHandler(answerFavorites({}, true));
        browser->actFavorites->trigger();
        // The OK rebuilds the buttons from what the dialog offers, so only 6 remains.
        QCOMPARE(buttonIds(*browser), QList<int>{6});
    }

    void favouriteClickAppliesItsFilter()
    {
        FavoritesFixture f;
        auto browser = f.books();
        // Stores different authors in filters 1 and 2, so each favourite yields its own rows.
        storeAuthorFilter(*browser, 1, QStringLiteral("Толстой"));
        storeAuthorFilter(*browser, 2, QStringLiteral("Пушкин"));
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
        chooseFavorites(*browser, {1, 2});
        QList<QAction *> buttons = browser->tbxFavorites->actions();
        // Button 1 is filter 1. It applies at once, so the debounce timer stays idle and the rows
        // are the two books by that author.
        buttons[1]->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{1, 2}));
        QVERIFY(!browser->tmrFilter->isActive());
        QCOMPARE(authorEditor(*browser->Filter)->edText->text(), QStringLiteral("Толстой"));
        // The next favourite replaces the conditions.
        buttons[2]->trigger();
        QCOMPARE(ids(*browser), (QList<qint64>{3, 4}));
        // The new conditions replace the old ones rather than adding to them.
        QVERIFY(!browser->Query()->sql().contains(QStringLiteral("Толстой")));
    }

    void favouritesAreSavedWithAltSAndRestored()
    {
        FavoritesFixture f;
        auto browser = f.books();
        QCOMPARE(browser->actSaveToReg->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
        chooseFavorites(*browser, {4, 1});
        // Chosen but not saved: the registry knows nothing yet.
        QVERIFY(!RegistryStore().keyExists(browser->FavoritesKey()));
        browser->actSaveToReg->trigger();
        {
            RegistryStore store;
            QCOMPARE(browser->FavoritesKey(), favoritesKey + QStringLiteral("\\Книги"));
            QVERIFY(store.openKey(browser->FavoritesKey(), false));
            // Ids and names are each followed by a comma, including the last.
            QCOMPARE(store.readString(QStringLiteral("IDs")), QStringLiteral("4,1,"));
            QCOMPARE(store.readString(QStringLiteral("Names")),
                     QStringLiteral("Мой скрытый,Толстой,"));
            store.closeKey();
        }
        auto restored = f.books();
        // A new browser gets the buttons only through an explicit load.
        restored->actLoadFromReg->trigger();
        QCOMPARE(buttonIds(*restored), (QList<int>{4, 1}));
        QCOMPARE(buttonCaptions(*restored), (QStringList{"Мой скрытый", "Толстой"}));
        storeAuthorFilter(*restored, 1, QStringLiteral("Толстой"));
        // The second button is filter 1, whose conditions were just stored.
        restored->tbxFavorites->actions().at(2)->trigger();
        QCOMPARE(ids(*restored), (QList<qint64>{1, 2}));

        // With no favourites both values are empty and loading leaves no buttons.
        chooseFavorites(*browser, {});
        // Saving an empty choice writes empty strings, and loading them removes the buttons.
        browser->actSaveToReg->trigger();
        restored->actLoadFromReg->trigger();
        QCOMPARE(buttonIds(*restored), QList<int>{});
        RegistryStore store;
        QVERIFY(store.openKey(browser->FavoritesKey(), false));
        QCOMPARE(store.readString(QStringLiteral("IDs")), QString());
        QCOMPARE(store.readString(QStringLiteral("Names")), QString());
    }

    void nameWithQuotesAndCommasRoundTrips()
    {
        FavoritesFixture f;
        const QString name = QStringLiteral("O'Brien, \"друзья\", (все) & Co");
        db::Query rename(&f.connection);
        rename.setSql(QStringLiteral("update _RegistersFilters set Name = :n where id = 1"));
        rename.setParam(QStringLiteral("n"), name);
        rename.execSql();
        auto browser = f.books();
        chooseFavorites(*browser, {1, 6});
        QCOMPARE(buttonCaptions(*browser), (QStringList{name, "Даль"}));
        auto *tool = qobject_cast<QToolButton *>(
            browser->tbxFavorites->widgetForAction(browser->tbxFavorites->actions().at(1)));
        // The button widget doubles the ampersand so that Qt shows it and does not take it as a
        // shortcut mark. The action text keeps the name unchanged.
        QCOMPARE(tool->text(), QString(name).replace("&", "&&"));
        browser->actSaveToReg->trigger();
        {
            RegistryStore store;
            QVERIFY(store.openKey(browser->FavoritesKey(), false));
            // The stored format has no escaping.
            QCOMPARE(store.readString(QStringLiteral("IDs")), QStringLiteral("1,6,"));
            // The name's comma splits the stored Names into more pieces than ids. The restored
            // captions still equal the filter names held in the table.
            QCOMPARE(store.readString(QStringLiteral("Names")), name + QStringLiteral(",Даль,"));
        }
        auto restored = f.books();
        restored->actLoadFromReg->trigger();
        QCOMPARE(buttonIds(*restored), (QList<int>{1, 6}));
        QCOMPARE(buttonCaptions(*restored), (QStringList{name, "Даль"}));
    }

    void storedValuesAreReadBack_data()
    {
        QTest::addColumn<QString>("storedIds");
        QTest::addColumn<QString>("storedNames");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<QStringList>("captions");
        // With one piece per id, the stored names are used by position, even when they differ from
        // the table.
        QTest::newRow("names by position")
            << "6,1,"
            << "Первый,Второй," << QList<int>{6, 1} << QStringList{"Первый", "Второй"};
        // Two ids but three pieces: the captions equal the table names of 2 and 6.
        QTest::newRow("a name cut by a comma is read again")
            << "2,6,"
            << "Пуш,кин,Даль," << QList<int>{2, 6} << QStringList{"Пушкин", "Даль"};
        // A missing piece gives the table name too: Даль for 6.
        QTest::newRow("fewer names than ids")
            << "2,6,"
            << "Пушкин," << QList<int>{2, 6} << QStringList{"Пушкин", "Даль"};
        QTest::newRow("empty") << ""
                               << "" << QList<int>{} << QStringList{};
        // Loading stops at "x", keeping only the buttons before it.
        QTest::newRow("an id that is no number ends the load")
            << "6,x,1,"
            << "Даль,?,Толстой," << QList<int>{6} << QStringList{"Даль"};
    }

    void storedValuesAreReadBack()
    {
        QFETCH(QString, storedIds);
        QFETCH(QString, storedNames);
        QFETCH(QList<int>, buttons);
        QFETCH(QStringList, captions);
        FavoritesFixture f;
        auto browser = f.books();
        // A favourite chosen first shows that the load replaces the existing buttons.
        chooseFavorites(*browser, {4});
        {
            RegistryStore store;
            store.openKey(browser->FavoritesKey(), true);
            store.writeString(QStringLiteral("IDs"), storedIds);
            store.writeString(QStringLiteral("Names"), storedNames);
            store.closeKey();
        }
        browser->actLoadFromReg->trigger();
        QCOMPARE(buttonIds(*browser), buttons);
        QCOMPARE(buttonCaptions(*browser), captions);
        // The load counts as done even when the stored values are empty or cut short.
        QVERIFY(browser->SettingsLoaded);
    }
};

LUMBREL_TEST(TestFavorites)
#include "tst_favorites.moc"
