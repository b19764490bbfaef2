// The tree register browser: records under their Parent_ID, moved by cut and paste, checked
// with their subtree.
#include "BrowseFixture.h"
#include "TestRunner.h"
#include "browse/f_TreeRegisterBrowser.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QAction>
#include <QTreeView>
#include <QtTest>

using namespace browsetest;

namespace {

// Books 2 and 3 under 1, book 4 under 3, book 5 alone.
void makeBooksATree(Fixture &f)
{
    // The new column starts empty, so books 1 and 5 keep a null Parent_ID and stay roots, while
    // IsTree is set for the table's row in _tables.
    f.connection.execute(QStringLiteral("alter table hl_Books add column Parent_ID INTEGER;"
                                        "update _tables set IsTree = -1 where object_id = 2533;"
                                        "update hl_Books set Parent_ID = 1 where id in (2, 3);"
                                        "update hl_Books set Parent_ID = 3 where id = 4;"));
}

// Sorted so that a comparison ignores the order in which the browser chose the ids.
QList<qint32> chosenIds(TFormRegisterBrowserBase &browser)
{
    QList<qint32> result;
    for (int i = 0; i < browser.Chosen().GetCount(); ++i)
        result << browser.Chosen().GetItem(i);
    std::sort(result.begin(), result.end());
    return result;
}

// Only ids 1 to 5 are looked at, the books the tree is built from; a book counts as ticked when
// its state picture is 1, and the list comes out ascending from the loop.
QList<qint32> tickedIds(TFormRegisterBrowserBase &browser)
{
    QList<qint32> result;
    for (qint32 id = 1; id <= 5; ++id)
        if (browser.Dataset()->stateImage(browser.Dataset()->rowOfId(id)) == 1)
            result << id;
    return result;
}

} // namespace

class TestTreeBrowser : public QObject {
    Q_OBJECT
private slots:
    // The expected Parent_ID string runs from book 1 to book 5, with 0 for a root; in the last
    // row, pasting book 1 under book 4, which sits below it, leaves the tree as makeBooksATree
    // made it.
    void cutRecordsMoveUnderTheTargetButNeverUnderThemselves_data()
    {
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<qint64>("target");   // -1: to the root
        QTest::addColumn<QString>("parents"); // Parent_ID of books 1 to 5 afterwards
        QTest::newRow("under another") << qint64(4) << qint64(5) << QStringLiteral("0,1,1,5,0");
        QTest::newRow("to the root") << qint64(4) << qint64(-1) << QStringLiteral("0,1,1,0,0");
        QTest::newRow("under its own descendant")
            << qint64(1) << qint64(4) << QStringLiteral("0,1,1,3,0");
    }

    void cutRecordsMoveUnderTheTargetButNeverUnderThemselves()
    {
        QFETCH(qint64, cut);
        QFETCH(qint64, target);
        QFETCH(QString, parents);
        Fixture f;
        makeBooksATree(f);
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        QCOMPARE(browser.windowTitle(), QStringLiteral("Книги"));
        browser.Refresh();
        QCOMPARE(browser.Dataset()->rowCount(), 5);
        QVERIFY(browser.actAddChild->isVisible());
        // The cut takes the current node, so the row is made current first, and again for the
        // target before pasting.
        QVERIFY(browser.tlRegister->locateId(cut));
        browser.actCutNodes->trigger();
        if (target >= 0) {
            QVERIFY(browser.tlRegister->locateId(target));
            browser.actPasteNodes->trigger();
        } else {
            browser.actPasteToRoot->trigger();
        }
        // coalesce turns a root's null into 0, so the column compares with the comma-joined string
        // from the data rows.
        QCOMPARE(joined(f.connection,
                        QStringLiteral("select coalesce(Parent_ID, 0) from hl_Books order by id")),
                 parents);
        // The cut list is empty after every paste, and no message is shown, even when the move is
        // refused.
        QVERIFY(browser.CutIds().isEmpty());
        QVERIFY(f.messages.messages.isEmpty());
    }

    // Presses on the state pictures and Space in a shown window, as a user would.
    void aCheckCarriesDownTheSubtreeUnlessCtrlIsHeld()
    {
        Fixture f;
        makeBooksATree(f);
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        browser.SetMode(3);
        browser.Refresh();
        browser.show();
        // The window must be exposed before visualRect and the mouse clicks below can hit real
        // positions.
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // Children of a collapsed node have no visual rectangle, so without expanding, the click
        // on book 3 or 4 would fail the rect check.
        browser.tlRegister->expandAll();
        QTreeView *view = browser.tlRegister->view();
        const auto pressStateImage = [&](qint64 id, Qt::KeyboardModifiers modifiers) {
            const QModelIndex index =
                browser.tlRegister->model()->indexOfSourceRow(browser.Dataset()->rowOfId(id));
            const QRect rect = view->visualRect(index);
            QVERIFY(rect.isValid());
            // Two pixels in from the row's left edge, where the state picture is drawn.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                              QPoint(rect.left() + 2, rect.center().y()));
        };
        const auto pressSpace = [&](qint64 id, Qt::KeyboardModifiers modifiers) {
            QVERIFY(browser.tlRegister->locateId(id));
            QTest::keyClick(view, Qt::Key_Space, modifiers);
        };
        // Book 1 with its descendants: 2 and 3 under it, 4 under 3.
        const QList<qint32> branch{1, 2, 3, 4};

        // A plain press ticks the whole branch and a second press clears it; with Ctrl, only book
        // 1 itself is ticked.
        pressStateImage(1, Qt::NoModifier);
        QCOMPARE(chosenIds(browser), branch);
        QCOMPARE(tickedIds(browser), branch);
        QVERIFY(browser.actChangeLink->isEnabled());
        pressStateImage(1, Qt::NoModifier);
        QCOMPARE(chosenIds(browser), QList<qint32>{});
        QCOMPARE(tickedIds(browser), QList<qint32>{});
        QVERIFY(!browser.actChangeLink->isEnabled());

        pressStateImage(1, Qt::ControlModifier);
        QCOMPARE(chosenIds(browser), QList<qint32>{1});
        QCOMPARE(tickedIds(browser), QList<qint32>{1});

        // Space on book 3 ticks 3 and its child 4 while 1 stays ticked; Ctrl+Space on 3 then
        // unticks 3 alone and leaves 4 ticked.
        pressSpace(3, Qt::NoModifier);
        QCOMPARE(chosenIds(browser), (QList<qint32>{1, 3, 4}));
        QCOMPARE(tickedIds(browser), (QList<qint32>{1, 3, 4}));
        pressSpace(3, Qt::ControlModifier);
        QCOMPARE(chosenIds(browser), (QList<qint32>{1, 4}));
        // A subtree takes the branch's new state, whatever each node had before.
        pressStateImage(1, Qt::NoModifier);
        // Book 1 was ticked, so the press unticks it and with it book 4, the only node still
        // ticked below it.
        QCOMPARE(chosenIds(browser), QList<qint32>{});
        QCOMPARE(tickedIds(browser), QList<qint32>{});
        QVERIFY(f.messages.messages.isEmpty());
    }

    void toggleCheckTakesTheSubtreeUnlessOnlyThisRow_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("onlyThisRow");
        QTest::addColumn<QList<qint32>>("chosen");
        QTest::newRow("branch") << qint64(1) << false << QList<qint32>{1, 2, 3, 4};
        QTest::newRow("branch alone") << qint64(1) << true << QList<qint32>{1};
        QTest::newRow("inner branch") << qint64(3) << false << QList<qint32>{3, 4};
        // Book 5 has no children, so taking its subtree gives only itself.
        QTest::newRow("leaf") << qint64(5) << false << QList<qint32>{5};
    }

    void toggleCheckTakesTheSubtreeUnlessOnlyThisRow()
    {
        QFETCH(qint64, id);
        QFETCH(bool, onlyThisRow);
        QFETCH(QList<qint32>, chosen);
        Fixture f;
        makeBooksATree(f);
        TFormTreeRegisterBrowser browser(QStringLiteral("Книги"));
        browser.SetMode(2);
        browser.Refresh();
        const int row = browser.Dataset()->rowOfId(id);
        // Called with the model row of the record, not a view index; the second call with the same
        // arguments must undo exactly what the first did.
        browser.ToggleCheck(row, onlyThisRow);
        QCOMPARE(chosenIds(browser), chosen);
        QCOMPARE(tickedIds(browser), chosen);
        // The link action follows the choice: enabled while any row is chosen, disabled once the
        // choice is empty.
        QCOMPARE(browser.actChangeLink->isEnabled(), true);
        browser.ToggleCheck(row, onlyThisRow);
        QCOMPARE(chosenIds(browser), QList<qint32>{});
        QCOMPARE(tickedIds(browser), QList<qint32>{});
        QCOMPARE(browser.actChangeLink->isEnabled(), false);
    }

    // A flat browser grouped by category: its group rows carry no check, by mouse or key.
    void aGroupRowOfADataGridIsNeverChecked()
    {
        Fixture f;
        auto browser = f.books(false);
        browser->SetMode(3);
        browser->Refresh();
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
        // Grouping by the category name puts group rows at the top level and the books under them.
        browser->grdRegister->groupByColumn(column(*browser, "ID_Category*Name"));
        browser->grdRegister->expandAll();
        QAbstractItemView *view = browser->grdRegister->view();
        const QModelIndex group = view->model()->index(0, 0);
        QCOMPARE(group.data(widgets::RowKindRole).toInt(), int(widgets::RowKind::Group));
        const QRect rect = view->visualRect(group);
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 2, rect.center().y()));
        view->setCurrentIndex(group);
        QTest::keyClick(view, Qt::Key_Space);
        // The group row is tried three ways, by click, by Space and by a direct ToggleCheck on its
        // source row, and none of them may add a choice.
        browser->ToggleCheck(browser->grdRegister->currentSourceRow(), false);
        QCOMPARE(browser->Chosen().GetCount(), 0);
        QCOMPARE(tickedIds(*browser), QList<qint32>{});

        // A data row under it still is.
        const QModelIndex book = view->model()->index(0, 0, group);
        const QRect bookRect = view->visualRect(book);
        QVERIFY(bookRect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(bookRect.left() + 2, bookRect.center().y()));
        QCOMPARE(browser->Chosen().GetCount(), 1);
    }
};

LUMBREL_TEST(TestTreeBrowser)
#include "tst_tree_browser.moc"
