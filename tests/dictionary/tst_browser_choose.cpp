/*
 * Drives the dictionary browser on the "Разделы" tree in its choosing modes. It checks which ids
 * the browser reports as chosen, which rows carry the check mark, and whether OK is enabled. Each
 * test builds a fresh Fixture and opens the browser, sets OnlyLeaves and the mode, then either
 * focuses a row, clicks a row's state picture in a shown window, or goes through the registered
 * lookup browser. Modal runs are answered by a callback handed to answerDialogs before ShowModal
 * or the lookup call. The expected ids fit a tree where Книги (1) holds Проза (2) and Поэзия (3),
 * Романы (4) lies below Проза, and Музыка (5) is a root leaf.
 */
#include "BrowserFixture.h"
#include "TestRunner.h"
#include "dictionary/f_BrowserRegistration.h"
#include "edit/BrowseHook.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using browsertest::Fixture;

namespace {

// Copies the ids of a TResultIDs into a list in GetItem order, so a whole set compares with one
// QCOMPARE; an empty set gives an empty list.
QList<qint32> ids(const TResultIDs &set)
{
    QList<qint32> result;
    for (int i = 0; i < set.GetCount(); ++i)
        result << set.GetItem(i);
    return result;
}

} // namespace

class TestBrowserChoose : public QObject {
    Q_OBJECT
private slots:
    void chooseOne_data()
    {
        QTest::addColumn<bool>("onlyLeaves");
        QTest::addColumn<qint64>("focused");
        QTest::addColumn<qint32>("chosen");
        // In mode 1 the focused row is the choice. With OnlyLeaves a branch such as 2, the parent
        // of 4, yields -1, which means nothing is chosen.
        QTest::newRow("a leaf") << false << qint64(3) << 3;
        QTest::newRow("a branch") << false << qint64(1) << 1;
        QTest::newRow("a leaf, leaves only") << true << qint64(4) << 4;
        QTest::newRow("a branch, leaves only") << true << qint64(2) << -1;
    }
    void chooseOne()
    {
        QFETCH(bool, onlyLeaves);
        QFETCH(qint64, focused);
        QFETCH(qint32, chosen);
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->OnlyLeaves = onlyLeaves;
        b->SetMode(1);
        QVERIFY(!b->panBottom->isHidden());
        QVERIFY(b->LocateId(focused));
        QCOMPARE(b->Chosen().FocusedId, chosen);
        QCOMPARE(b->actOK->isEnabled(), chosen >= 0);
        // The chosen row carries the check mark.
        const int row = b->Dataset->rowOfId(focused);
        // State image 1 is the check mark and 0 is none, so a branch refused under OnlyLeaves
        // stays unmarked.
        QCOMPARE(b->Dataset->stateImage(row), chosen >= 0 ? 1 : 0);
        int result = -1;
        // The callback runs on the modal dialog. When nothing is chosen OK is disabled, click() on
        // a disabled button does nothing, and the dialog comes back Rejected.
        f.answerDialogs([&](QDialog &dialog) {
            static_cast<TFormBrowser &>(dialog).btnOK->click();
            return dialog.result();
        });
        result = b->ShowModal();
        QCOMPARE(result, chosen >= 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void chooseSeveral_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onlyLeaves");
        QTest::addColumn<bool>("onlyThisRow");
        QTest::addColumn<QList<qint32>>("chosen");
        QTest::addColumn<QList<qint32>>("leftAfterAll");
        // Clicking branch 1 takes its subtree 1 to 4 and leaves the root leaf 5 alone. With Ctrl
        // only row 1 itself is taken. With OnlyLeaves only its leaves 3 and 4 are reported, though
        // all four rows get marked.
        QTest::newRow("subtree, panel")
            << 2 << false << false << QList<qint32>{1, 2, 3, 4} << QList<qint32>{5};
        QTest::newRow("subtree, no panel")
            << 3 << false << false << QList<qint32>{1, 2, 3, 4} << QList<qint32>{5};
        QTest::newRow("one row with Ctrl")
            << 2 << false << true << QList<qint32>{1} << QList<qint32>{2, 3, 4, 5};
        QTest::newRow("leaves of the subtree")
            << 3 << true << false << QList<qint32>{3, 4} << QList<qint32>{5};
        QTest::newRow("leaves only, panel")
            << 2 << true << false << QList<qint32>{3, 4} << QList<qint32>{5};
    }
    // Clicks on the branch's state picture in a shown window, as a user would.
    void chooseSeveral()
    {
        QFETCH(int, mode);
        QFETCH(bool, onlyLeaves);
        QFETCH(bool, onlyThisRow);
        QFETCH(QList<qint32>, chosen);
        QFETCH(QList<qint32>, leftAfterAll);
        Fixture f;
        auto b = browsertest::open(QStringLiteral("Разделы"));
        b->OnlyLeaves = onlyLeaves;
        b->SetMode(mode);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
        QCOMPARE(b->panBottom->isHidden(), mode == 3);
        QVERIFY(b->actSelectAll->isVisible());
        const int branch = b->Dataset->rowOfId(1);
        const auto clickBranch = [&] {
            QTreeView *view = b->tlMain->view();
            // indexOfSourceRow maps the dataset row to the view's model index; a valid visual rect
            // means the row is laid out in the shown view.
            const QRect rect = view->visualRect(b->tlMain->model()->indexOfSourceRow(branch));
            QVERIFY(rect.isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton,
                              onlyThisRow ? Qt::ControlModifier : Qt::NoModifier,
                              QPoint(rect.left() + 2, rect.center().y()));
        };
        // Reads the marks straight from the dataset for ids 1 to 5 in ascending order, apart from
        // what Chosen reports.
        const auto checkedIds = [&] {
            QList<qint32> result;
            for (qint32 id = 1; id <= 5; ++id)
                if (b->Dataset->stateImage(b->Dataset->rowOfId(id)) == 1)
                    result << id;
            return result;
        };
        // Marks cover the whole subtree even with OnlyLeaves; only Ctrl narrows them to the
        // clicked row.
        const QList<qint32> marked = onlyThisRow ? QList<qint32>{1} : QList<qint32>{1, 2, 3, 4};

        clickBranch();
        QCOMPARE(ids(b->Chosen()), chosen);
        QCOMPARE(checkedIds(), marked);
        // Choosing several rows by their pictures leaves FocusedId at -1.
        QCOMPARE(b->Chosen().FocusedId, -1);
        QVERIFY(b->actOK->isEnabled());

        // The second click takes back everything the first one checked.
        clickBranch();
        QCOMPARE(ids(b->Chosen()), QList<qint32>{});
        QCOMPARE(checkedIds(), QList<qint32>{});

        // Select all marks all five rows but, with OnlyLeaves, reports only the three leaves 3, 4
        // and 5. A further click on the branch then unchecks its subtree and leaves 5, or with
        // Ctrl unchecks only row 1 and leaves 2 to 5.
        b->actSelectAll->trigger();
        QCOMPARE(ids(b->Chosen()).size(), onlyLeaves ? 3 : 5);
        QCOMPARE(checkedIds(), (QList<qint32>{1, 2, 3, 4, 5}));
        clickBranch();
        QCOMPARE(ids(b->Chosen()), leftAfterAll);
    }

    void lookupBrowseButtonTakesTheChosenRow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("OK") << true << QVariant(qint64(5));
        QTest::newRow("Cancel") << false << QVariant();
    }
    // The lookup must open the browser in mode 1 on the request's CurrentValue 4. The callback
    // moves to 5 and closes the browser, so OK returns 5 and Cancel returns an empty optional.
    void lookupBrowseButtonTakesTheChosenRow()
    {
        QFETCH(bool, accept);
        QFETCH(QVariant, result);
        Fixture f;
        RegisterDictionaryBrowsers();
        qint64 openedOn = -1;
        int mode = -1;
        f.answerDialogs([&](QDialog &dialog) {
            auto &browser = static_cast<TFormBrowser &>(dialog);
            openedOn = browser.CurrentId();
            mode = browser.Mode();
            browser.LocateId(5);
            (accept ? browser.btnOK : browser.btnCancel)->click();
            return dialog.result();
        });
        TLookupBrowseRequest request;
        request.LocalName = QStringLiteral("Разделы");
        request.CurrentValue = QVariant(4);
        const std::optional<qint64> chosen = LookupBrowser()(request);
        QCOMPARE(openedOn, qint64(4));
        QCOMPARE(mode, 1);
        QCOMPARE(chosen ? QVariant(*chosen) : QVariant(), result);
    }
};

LUMBREL_TEST(TestBrowserChoose)
#include "tst_browser_choose.moc"
