// Changes through a register browser: soft deletion and restoring, many rows at once, a link
// set on many rows, descendants of a deleted record, and adding through the generated form.
#include "BrowseFixture.h"
#include "RefusingTrigger.h"
#include "TestRunner.h"
#include "attach/f_SelectIdLink.h"
#include "edit/f_EditTemplate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace browsetest;

namespace {

void failOnBook3(Fixture &f)
{
    // Installs a refusal named fail3 on updates of hl_Books whose new id is 3, with the text
    // "refused". Batch changes that include book 3 can then fail partway through.
    testsupport::refuseWrites(f.connection, QStringLiteral("fail3"), QStringLiteral("hl_Books"),
                              QStringLiteral("update"), QStringLiteral("new.id = 3"),
                              QStringLiteral("refused"));
}

// Del, Editor, whether DateEdit is set (1/0) and ID_Category of a book.
QString row(Fixture &f, int id)
{
    db::Query query(&f.connection);
    // Del + 0 reads the flag as a number, so a marked book shows -1 and an unmarked one 0. For
    // example, "-1,1,1,1" is Del -1, Editor 1 (the fixture's user), DateEdit set, category 1.
    query.setSql(QStringLiteral("select Del + 0, Editor, DateEdit, ID_Category from hl_Books "
                                "where id = :id"));
    query.setParam(QStringLiteral("id"), id);
    query.open();
    return QStringList{query.field(0).asString(), query.field(1).asString(),
                       QString::number(!query.field(2).isNull()), query.field(3).asString()}
        .join(QLatin1Char(','));
}

} // namespace

class TestBrowserChanges : public QObject {
    Q_OBJECT
private slots:
    void deleteAndRestoreAskAndMarkTheRow_data()
    {
        QTest::addColumn<bool>("startDeleted");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("after");
        // An untouched book reads "0,,0,1": no editor and no DateEdit. Restoring clears Del but
        // still records the editor and the date.
        QTest::newRow("delete") << false << true << QStringLiteral("Удалить")
                                << QStringLiteral("Вы хотите удалить запись?")
                                << QStringLiteral("-1,1,1,1");
        QTest::newRow("delete refused")
            << false << false << QStringLiteral("Удалить")
            << QStringLiteral("Вы хотите удалить запись?") << QStringLiteral("0,,0,1");
        QTest::newRow("restore") << true << true << QStringLiteral("Восстановить")
                                 << QStringLiteral("Вы хотите восстановить запись?")
                                 << QStringLiteral("0,1,1,1");
    }

    void deleteAndRestoreAskAndMarkTheRow()
    {
        QFETCH(bool, startDeleted);
        QFETCH(bool, answer);
        QFETCH(QString, caption);
        QFETCH(QString, question);
        QFETCH(QString, after);
        Fixture f;
        if (startDeleted)
            f.connection.execute(QStringLiteral("update hl_Books set Del = -1 where id = 2"));
        // No refresh here: the include-deleted toggle loads the rows, so book 2 can be located
        // even when it is already marked deleted.
        auto browser = f.books(false);
        browser->actIncludeDeleted->trigger();
        QVERIFY(browser->grdRegister->locateId(2));
        // The delete action's caption follows the state of the current row: Удалить for a live
        // row, Восстановить for a marked one.
        QCOMPARE(browser->actDel->text(), caption);
        // The queued answer is consumed by the single question asked. A false answer must leave
        // the row untouched.
        f.messages.answers.enqueue(answer);
        browser->actDel->trigger();
        QCOMPARE(f.messages.questions, QStringList{question});
        QCOMPARE(f.messages.messages.size(), 0);
        QCOMPARE(row(f, 2), after);
        if (answer) // focus moves to the row that followed
            QCOMPARE(browser->grdRegister->currentId(), 3);
    }

    void checkedRowsAreDeletedTogetherOrNotAtAll_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("all") << false;
        QTest::newRow("failure in the middle") << true;
    }

    void checkedRowsAreDeletedTogetherOrNotAtAll()
    {
        QFETCH(bool, failing);
        Fixture f;
        if (failing)
            failOnBook3(f);
        auto browser = f.books();
        // Multi-delete is switched on and mode 2 set before books 2, 3 and 4 are checked in the
        // dataset.
        browser->MultiDeleteEnabled = true;
        browser->SetMode(2);
        for (qint64 id : {2, 3, 4})
            browser->Dataset()->setChecked(browser->Dataset()->rowOfId(id), true);
        f.messages.answers.enqueue(true);
        browser->actDel->trigger();
        // One question names the count of checked rows, here 3.
        QCOMPARE(f.messages.questions, QStringList{QStringLiteral("Вы хотите удалить 3 записей?")});
        // The refusal on book 3 yields one message carrying its text. Books 2, 3 and 4 all stay
        // unmarked and all five rows stay listed, so the whole batch counts as failed even though
        // book 2 comes before book 3.
        if (failing) {
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY(f.messages.messages.first().text.contains(QStringLiteral("refused")));
            QCOMPARE(ids(*browser), (QList<qint64>{1, 2, 3, 4, 5}));
            for (int id : {2, 3, 4})
                QCOMPARE(row(f, id).left(2), QStringLiteral("0,"));
            return;
        }
        // After the deletion the marked books drop out of the list, and the cursor is left on the
        // first row.
        QCOMPARE(ids(*browser), (QList<qint64>{1, 5}));
        for (int id : {2, 3, 4})
            QCOMPARE(row(f, id).left(6), QStringLiteral("-1,1,1"));
        QCOMPARE(browser->grdRegister->view()->currentIndex().row(), 0);
    }

    void aLinkIsSetOnEveryCheckedRowOrOnNone_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("all") << false;
        QTest::newRow("failure in the middle") << true;
    }

    void aLinkIsSetOnEveryCheckedRowOrOnNone()
    {
        QFETCH(bool, failing);
        Fixture f;
        if (failing)
            failOnBook3(f);
        auto browser = f.books();
        // Mode 3 shows the change-link action. Its menu has one entry per link, and the entry for
        // the category link is found by its text.
        browser->SetMode(3);
        QVERIFY(browser->actChangeLink->isVisible());
        QAction *category = nullptr;
        for (QAction *item : browser->tbiChangeLink->actions())
            if (item->text() == QStringLiteral("Категория"))
                category = item;
        QVERIFY(category);
        for (qint64 id : {1, 3, 5})
            browser->Dataset()->setChecked(browser->Dataset()->rowOfId(id), true);
        QString title;
        setDialogHandler([&](QDialog &dialog) {
            // The cast assumes the link chooser is the only dialog opened. Select(2) picks
            // category 2 and accepts the dialog.
            auto &chooser = static_cast<TFormSelectIdLink &>(dialog);
            title = chooser.windowTitle();
            return chooser.Select(2) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        category->trigger();
        QCOMPARE(title, QStringLiteral("Категория"));
        // On failure none of the checked books change: book 1 keeps category 1, book 3 already had
        // 2, and book 5 keeps its null, which reads as an empty text.
        const QString expected = failing ? QStringLiteral("1,2,") : QStringLiteral("2,2,2");
        QCOMPARE(joined(f.connection, QStringLiteral("select ID_Category from hl_Books "
                                                     "where id in (1, 3, 5) order by id")),
                 expected);
        QCOMPARE(browser->Chosen().GetCount(), 0); // the reopened rows start unchecked
        QCOMPARE(f.messages.messages.size(), failing ? 1 : 0);
    }

    void deletingMarksDescendantsAndStopsAtACycle()
    {
        Fixture f;
        // Turns the books into a tree: a parent column is added, the table is flagged as a tree,
        // and the parent links form a loop 1 -> 3 -> 4 -> 1 with book 2 hanging from book 1.
        f.connection.execute(
            QStringLiteral("alter table hl_Books add column Parent_ID INTEGER;"
                           "update _tables set IsTree = -1 where object_id = 2533;"
                           "update hl_Books set Parent_ID = 1 where id in (2, 3);"
                           "update hl_Books set Parent_ID = 3 where id = 4;"
                           "update hl_Books set Parent_ID = 4 where id = 1;")); // 1 -> 3 -> 4 -> 1
        auto browser = f.books();
        QVERIFY(browser->grdRegister->locateId(1));
        f.messages.answers.enqueue(true);
        // Deleting book 1 marks books 2 and 3 as its children, and book 4 as a child of 3.
        // Reaching book 1 again through book 4 must end the walk rather than loop.
        browser->actDel->trigger();
        QCOMPARE(joined(f.connection,
                        QStringLiteral("select id from hl_Books where Del <> 0 order by id")),
                 QStringLiteral("1,2,3,4"));
        // Restoring leaves the descendants marked.
        browser->actIncludeDeleted->trigger();
        // With deleted rows included, book 1 can be found again. Restoring it unmarks only book 1.
        QVERIFY(browser->grdRegister->locateId(1));
        f.messages.answers.enqueue(true);
        browser->actDel->trigger();
        QCOMPARE(joined(f.connection,
                        QStringLiteral("select id from hl_Books where Del <> 0 order by id")),
                 QStringLiteral("2,3,4"));
    }

    void addedAndEditedRecordsAreRelocated()
    {
        Fixture f;
        auto browser = f.books();
        QString entered = QStringLiteral("Новая книга");
        // One handler serves both the add and the edit form. It types the current value of entered
        // into edName, presses OK, and returns the form's own result.
        setDialogHandler([&](QDialog &dialog) {
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edName"));
            if (!name)
                return int(QDialog::Rejected);
            name->setText(entered);
            static_cast<TFormEditTemplate &>(dialog).OkClicked();
            return dialog.result();
        });
        browser->actAdd->trigger();
        const qint64 added =
            f.scalar(QStringLiteral("select id from hl_Books where Name = 'Новая книга'"))
                .toLongLong();
        // Books 1 to 5 already exist, so the new id must be above 5. The browser then lists six
        // rows with the cursor on the new book.
        QVERIFY(added > 5);
        QCOMPARE(browser->Dataset()->rowCount(), 6);
        QCOMPARE(browser->grdRegister->currentId(), added);

        // Book 3 is edited next. After saving, the cursor stays on book 3 and its grid row shows
        // the new name.
        QVERIFY(browser->grdRegister->locateId(3));
        entered = QStringLiteral("Стихи и поэмы");
        browser->actEdit->trigger();
        QCOMPARE(f.scalar(QStringLiteral("select Name from hl_Books where id = 3")).toString(),
                 entered);
        QCOMPARE(browser->grdRegister->currentId(), 3);
        QCOMPARE(browser->Dataset()->displayText(browser->grdRegister->currentSourceRow(),
                                                 column(*browser, "Name")),
                 entered);
    }
};

LUMBREL_TEST(TestBrowserChanges)
#include "tst_browser_changes.moc"
