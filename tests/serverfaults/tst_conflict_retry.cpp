// Writes that must not interleave with another client's, when the server gives their
// transaction up: run again a few times, then the user is told, with nothing half written.
#include "ServerFaults.h"
#include "TestRunner.h"
#include "attach/f_SelectIdLink.h"
#include "browse/f_RegisterBrowser.h"
#include "dictionary/Dictionary.h"
#include "edit/EditFormGenerator.h"
#include "edit/f_EditTemplate.h"
#include "home/Lending.h"
#include "home/Trash.h"
#include "platform/db/Atomic.h"
#include "platform/db/DbError.h"
#include "widgets/DatasetModel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using faulttest::Session;

namespace {

// Counts the item's lendings with Cat 2533 that have no DateFact, the ones still open. A book lent
// twice by a repeated attempt would show 2, one kept lending shows 1, and a lending rolled back
// shows 0.
int openLendings(Session &s, int item)
{
    return s
        .scalar(QStringLiteral("select count(*) from hl_Out where Cat = 2533 and "
                               "Object_ID = %1 and DateFact is null")
                    .arg(item))
        .toInt();
}

} // namespace

// Each test opens a fresh Session and arms its trigger with failWrites on the table the write
// touches. It then runs the write and checks the trigger's call count, the rows left behind, and
// that no transaction stayed open. Each `_data` slot feeds its rows to the test slot of the same
// name.
class TestConflictRetry : public QObject {
    Q_OBJECT
private slots:
    // Giving a book while the server gives the write up `failures` times in a row: each
    // attempt starts again from the check, so the book is lent once or not at all.
    void lendingRunsAgainAfterAConflict_data()
    {
        // Each row gives how many trigger calls fail, the SQLSTATE they fail with, and whether the
        // book ends up lent. 40001 and 40P01 are PostgreSQL's codes for a serialisation failure
        // and a deadlock, and the test expects both to count as a Conflict.
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("lent");
        QTest::newRow("one serialisation failure") << 1 << "40001" << true;
        QTest::newRow("deadlocks") << 2 << "40P01" << true;
        QTest::newRow("conflicts up to the last attempt")
            << db::AtomicAttempts - 1 << "40001" << true;
        QTest::newRow("conflicts past the last attempt") << db::AtomicAttempts << "40001" << false;
    }
    void lendingRunsAgainAfterAConflict()
    {
        QFETCH(int, failures);
        QFETCH(QString, state);
        QFETCH(bool, lent);
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        // The trigger is armed before the call and fires before each row, so the first `failures`
        // inserts into hl_Out raise the given state at the statement itself.
        s.failWrites(QStringLiteral("hl_Out"), failures, state);
        QString reason;
        bool given = false;
        try {
            // The date is fixed so every run writes the same lending.
            given = home::LendItem(s.connection, home::KindBooks, 1, 2, QDate(2026, 3, 1));
        } catch (const db::DbError &error) {
            QCOMPARE(error.kind(), db::DbErrorKind::Conflict);
            reason = error.message();
        }
        QCOMPARE(given, lent);
        // Each attempt inserts one lending row, so the trigger runs once per attempt. With 2
        // failures that is 2 failed calls plus 1 passing call, giving 3. With AtomicAttempts
        // failures every attempt fails, and the count stops at AtomicAttempts.
        QCOMPARE(s.triggerCalls(), std::min(failures + 1, db::AtomicAttempts));
        // Repeated attempts must leave the book lent exactly once, or not at all.
        QCOMPARE(openLendings(s, 1), lent ? 1 : 0);
        // Neither outcome may leave the last attempt's transaction open.
        QVERIFY(!s.connection.inTransaction());
        if (!lent) {
            // When the attempts run out, the message must mention the other user and carry the
            // server's SQLSTATE.
            QVERIFY(reason.contains(QStringLiteral("другой пользователь")));
            QVERIFY(reason.contains(QStringLiteral("SQLSTATE ") + state));
        }
    }

    // Inside a transaction of the caller the unit runs once: rolling back to repeat it would
    // undo the caller's part too. Other errors are never repeated.
    void onlyTheOutermostUnitRepeatsAndOnlyConflicts()
    {
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        s.failWrites(QStringLiteral("hl_Out"), 1);
        // The caller's own transaction makes LendItem's unit an inner one.
        s.connection.beginTransaction();
        try {
            home::LendItem(s.connection, home::KindBooks, 1, 2, QDate(2026, 3, 1));
            QFAIL("the conflict did not reach the caller");
        } catch (const db::DbError &error) {
            QCOMPARE(error.kind(), db::DbErrorKind::Conflict);
        }
        // The rollback is left to the caller. The sequence behind triggerCalls is not
        // transactional, so its count of 1 survives the rollback and shows that one attempt ran.
        s.connection.rollback();
        QCOMPARE(s.triggerCalls(), 1);

        // No transaction is open now, so LendItem is the outermost unit and would repeat a
        // conflict. 23514 is PostgreSQL's check violation, not a conflict, so the single call
        // below shows it ran only once.
        s.failWrites(QStringLiteral("hl_Out"), 1, QStringLiteral("23514"));
        try {
            home::LendItem(s.connection, home::KindBooks, 1, 2, QDate(2026, 3, 1));
            QFAIL("the check violation did not reach the caller");
        } catch (const db::DbError &error) {
            QCOMPARE(error.kind(), db::DbErrorKind::Other);
        }
        QCOMPARE(s.triggerCalls(), 1);
        // Neither failed write left a lending behind.
        QCOMPARE(openLendings(s, 1), 0);
    }

    // The other writes that must not interleave, each given up by the server up to the last
    // attempt: they are done once in the end.
    void otherWritesRunAgainAfterAConflict_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("taking a book back") << "back";
        QTest::newRow("restoring from the trash") << "restore";
        QTest::newRow("purging from the trash") << "purge";
    }
    void otherWritesRunAgainAfterAConflict()
    {
        QFETCH(QString, write);
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        // The last allowed attempt is the first one the trigger lets through.
        const int failures = db::AtomicAttempts - 1;
        // Books 2 and 3 are the trash entries for the restore and purge cases; their rows are
        // marked Del = -1 below before the trigger is armed.
        const QList<home::TrashRow> trashed{{QStringLiteral("hl_Books"), 2},
                                            {QStringLiteral("hl_Books"), 3}};
        if (write == QLatin1String("back")) {
            // An open lending of item 1 for CloseLending to close. It is written before
            // failWrites, so the trigger does not count it.
            s.connection.execute(QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, "
                                                "DateOut) values (2533, 1, 1, 46000)"));
            s.failWrites(QStringLiteral("hl_Out"), failures);
            QVERIFY(home::CloseLending(s.connection, home::KindBooks, 1, QDate(2026, 3, 1)));
            QCOMPARE(openLendings(s, 1), 0);
        } else if (write == QLatin1String("restore")) {
            // Puts books 2 and 3 in the trash before arming, so only the restore's own writes meet
            // the trigger.
            s.connection.execute(QStringLiteral("update hl_Books set Del = -1 where id in (2, 3)"));
            s.failWrites(QStringLiteral("hl_Books"), failures);
            // Both rows come back, so the count is 2 and no book keeps a nonzero Del.
            QCOMPARE(home::RestoreRows(s.connection, trashed, false), 2);
            QCOMPARE(
                s.scalar(QStringLiteral("select count(*) from hl_Books where Del <> 0")).toInt(),
                0);
        } else {
            s.connection.execute(QStringLiteral("update hl_Books set Del = -1 where id in (2, 3)"));
            s.failWrites(QStringLiteral("hl_Books"), failures);
            QCOMPARE(home::PurgeRows(s.connection, trashed), 2);
            // Five books less the two purged leaves three.
            QCOMPARE(s.scalar(QStringLiteral("select count(*) from hl_Books")).toInt(), 3);
        }
        // One attempt may write several rows and so call the trigger several times. The check
        // therefore only requires the calls to pass the failures, not to match an exact count.
        QVERIFY(s.triggerCalls() > failures);
        QVERIFY(!s.connection.inTransaction());
    }

    // Deleting checked books, or giving them another category, while the server gives the
    // first attempts up: every checked book changes in the end; when the server never lets
    // the write through, none does, and the user is told why.
    void bulkChangesRunAgainAfterAConflict_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("failures");
        QTest::newRow("delete, two conflicts") << "delete" << 2;
        QTest::newRow("delete, no end of conflicts") << "delete" << 1000;
        QTest::newRow("change link, two conflicts") << "link" << 2;
        QTest::newRow("change link, no end of conflicts") << "link" << 1000;
    }
    void bulkChangesRunAgainAfterAConflict()
    {
        QFETCH(QString, change);
        QFETCH(int, failures);
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        // The books register; all five catalogue books are its rows.
        auto browser = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        browser->Refresh();
        QCOMPARE(browser->Dataset()->rowCount(), 5);
        s.failWrites(QStringLiteral("hl_Books"), failures);
        const bool deleting = change == QLatin1String("delete");
        browser->MultiDeleteEnabled = true;
        browser->SetMode(deleting ? 2 : 3);
        // Books 1, 3 and 5 are checked. Book 5 has no category, and book 3 already has category 2.
        for (qint64 id : {1, 3, 5})
            browser->Dataset()->setChecked(browser->Dataset()->rowOfId(id), true);
        if (deleting) {
            // A queued yes answers the delete confirmation.
            s.messages.answers.enqueue(true);
            browser->actDel->trigger();
        } else {
            QAction *category = nullptr;
            // The category action is found by its shown text among the change-link menu's actions.
            for (QAction *item : browser->tbiChangeLink->actions())
                if (item->text() == QStringLiteral("Категория"))
                    category = item;
            QVERIFY(category);
            // The link dialog is answered by selecting id 2. It is accepted only if Select finds
            // that id.
            setDialogHandler([](QDialog &dialog) {
                return static_cast<TFormSelectIdLink &>(dialog).Select(2) ? int(QDialog::Accepted)
                                                                          : int(QDialog::Rejected);
            });
            category->trigger();
        }
        // A deleted book keeps its row with Del set, so deletion is counted by Del <> 0. A link
        // change is counted by the checked books now in category 2.
        const int changed =
            s.scalar(deleting ? QStringLiteral("select count(*) from hl_Books where Del <> 0")
                              : QStringLiteral("select count(*) from hl_Books where id in "
                                               "(1, 3, 5) and ID_Category = 2"))
                .toInt();
        // Two failures fit within the attempts; 1000 is taken to exceed them.
        if (failures < db::AtomicAttempts) {
            QVERIFY2(s.messages.messages.isEmpty(), qPrintable(s.messages.texts().join('\n')));
            QCOMPARE(changed, 3);
            // Deleting removes the three checked books from the grid and leaves two; a link change
            // keeps all five.
            QCOMPARE(browser->Dataset()->rowCount(), deleting ? 2 : 5);
            return;
        }
        QCOMPARE(s.messages.messages.size(), 1);
        QVERIFY(s.messages.messages[0].text.contains(QStringLiteral("SQLSTATE 40001")));
        QCOMPARE(changed, deleting ? 0 : 1); // book 3 had that category already
        // Every attempt fails at its first row, so each attempt makes exactly one trigger call,
        // and the count equals AtomicAttempts.
        QCOMPARE(s.triggerCalls(), db::AtomicAttempts);
        // Nothing left the grid, because nothing was written.
        QCOMPARE(browser->Dataset()->rowCount(), 5);
    }

    // The edit form's history copy and post meet a conflict at the commit, after the row
    // was already posted: the next attempt starts from the row as it was, so one history row
    // and one new row come of it; when the attempts run out, nothing is written, the form
    // stays open with what was typed and saves once the conflict is gone.
    void editFormSaveRunsAgainAfterAConflictAtCommit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("failures");
        // Mode 1 edits person 7 and mode 0 adds a person, as the checks below bear out.
        QTest::newRow("edit, conflicts up to the last attempt") << 1 << db::AtomicAttempts - 1;
        QTest::newRow("add, conflicts up to the last attempt") << 0 << db::AtomicAttempts - 1;
        QTest::newRow("edit, conflicts past the last attempt") << 1 << db::AtomicAttempts;
        QTest::newRow("add, conflicts past the last attempt") << 0 << db::AtomicAttempts;
    }
    void editFormSaveRunsAgainAfterAConflictAtCommit()
    {
        QFETCH(int, mode);
        QFETCH(int, failures);
        LUMBREL_REQUIRE_PG(cluster);
        Session s(cluster);
        TDictionary dictionary;
        db::Query *query = s.openPeople(dictionary, 7);
        QVERIFY(query);
        // The row count before the save, used to see whether an added row reaches the query.
        const int rows = query->recordCount();
        TEditFormGenerator generator(dictionary.MainTable.get(), dictionary.ResultQuery.get());
        generator.Generate(mode, 0, -1, QString());
        TFormEditTemplate *form = generator.Form.get();
        auto *fio = form->findChild<QLineEdit *>(QStringLiteral("edFIO"));
        fio->setText(QStringLiteral("Сидоров-Водкин"));
        // atCommit makes the trigger a deferred constraint trigger. Each attempt therefore posts
        // the row and writes its history copy first, and fails only at the commit.
        s.failWrites(QStringLiteral("hl_People"), failures, QStringLiteral("40001"), true);
        form->btnOK->click();

        // The save succeeds exactly when some attempt passes, that is when failures <
        // AtomicAttempts.
        const bool saved = failures < db::AtomicAttempts;
        const int people = s.scalar(QStringLiteral("select count(*) from hl_People")).toInt();
        const int history =
            s.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt();
        const QString fio7 =
            s.scalar(QStringLiteral("select FIO from hl_People where id = 7")).toString();
        if (saved) {
            QVERIFY2(s.messages.messages.isEmpty(), qPrintable(s.messages.texts().join('\n')));
            QCOMPARE(form->result(), int(QDialog::Accepted));
            // Only an edit writes a history copy, so the count equals mode: 1 for an edit, 0 for
            // an add. An attempt that kept the copy from a failed one would give 2.
            QCOMPARE(history, mode);
            // Three people at the start; an add makes four.
            QCOMPARE(people, 3 + (mode == 0 ? 1 : 0));
            // An add leaves person 7 as it was.
            QCOMPARE(fio7,
                     mode == 1 ? QStringLiteral("Сидоров-Водкин") : QStringLiteral("Сидоров"));
            QCOMPARE(query->recordCount(), rows + (mode == 0 ? 1 : 0));
            QCOMPARE(query->value(QStringLiteral("FIO")).toString(),
                     QStringLiteral("Сидоров-Водкин"));
            // The query's current row must be the saved one. For an add, that is the newest row
            // with the typed name.
            QCOMPARE(query->value(QStringLiteral("id")).toLongLong(),
                     s.scalar(QStringLiteral("select max(id) from hl_People where FIO = "
                                             "'Сидоров-Водкин'"))
                         .toLongLong());
            return;
        }
        // With every attempt failed, the form is not accepted and stays open.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(s.messages.messages.size(), 1);
        QVERIFY(s.messages.messages[0].text.contains(QStringLiteral("другой пользователь")));
        QVERIFY(s.messages.messages[0].text.contains(QStringLiteral("SQLSTATE 40001")));
        QCOMPARE(fio->text(), QStringLiteral("Сидоров-Водкин"));
        QCOMPARE(history, 0);
        QCOMPARE(people, 3);
        QCOMPARE(fio7, QStringLiteral("Сидоров"));
        QCOMPARE(query->recordCount(), rows);
        // The query is back in Browse with its post undone. For an edit, its current row shows the
        // stored name again, as checked below.
        QCOMPARE(query->state(), db::DatasetState::Browse);
        QVERIFY(!s.connection.inTransaction());
        if (mode == 1)
            QCOMPARE(query->value(QStringLiteral("FIO")).toString(), QStringLiteral("Сидоров"));

        // The conflict gone, the same form saves, once.
        s.failWrites(QStringLiteral("hl_People"), 0);
        // Cleared so that the next check sees only the second save's messages.
        s.messages.clear();
        form->btnOK->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        // Exactly one save's worth of rows must appear, with nothing left over from the failed
        // attempts.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from hl_People_history")).toInt(), mode);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from hl_People")).toInt(),
                 3 + (mode == 0 ? 1 : 0));
        QCOMPARE(query->recordCount(), rows + (mode == 0 ? 1 : 0));
    }
};

LUMBREL_TEST(TestConflictRetry)
#include "tst_conflict_retry.moc"
