// The trash: deleted rows of every table, restored or removed for good in one transaction.
#include "HomeFixture.h"
#include "TestRunner.h"
#include "home/Lending.h"
#include "home/Trash.h"
#include "home/f_Trash.h"
#include "platform/db/DbError.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAction>
#include <QtTest>

using home::KindBooks;

namespace {

// Opens the trash query and writes each row as Journal|Caption|DeletedBy, in the order the query
// returns them.
QStringList listed(db::Connection &connection)
{
    db::Query query(&connection);
    home::OpenTrash(query);
    QStringList rows;
    for (query.first(); !query.eof(); query.next())
        rows << QStringLiteral("%1|%2|%3")
                    .arg(query.fieldByName(QStringLiteral("Journal")).asString(),
                         query.fieldByName(QStringLiteral("Caption")).asString(),
                         query.fieldByName(QStringLiteral("DeletedBy")).asString());
    return rows;
}

// Онегин deleted with its closed lending row, Петрова and the category Проза deleted.
void deleteSome(hometest::Fixture &f)
{
    // The return day (-20) is given, so this lending row is closed and its deletion does not leave
    // a book out.
    f.lend(KindBooks, 1, 1, -30, -20);
    // Only the book and the lending row get Editor = 1. That is why their DeletedBy reads Admin
    // while the person and the category have it empty.
    f.connection.execute(QStringLiteral("update hl_Books set Del = -1, Editor = 1 where id = 1;"
                                        "update hl_Out set Del = -1, Editor = 1;"
                                        "update hl_People set Del = -1 where id = 2;"
                                        "update hl_Category set Del = -1 where id = 1;"));
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void listsDeletedRowsOfEveryTable()
    {
        hometest::Fixture f;
        deleteSome(f);
        QCOMPARE(listed(f.connection),
                 (QStringList{"Книги|Онегин|Admin", "Люди|Петрова|",
                              "Журнал выдачи|Иванов: Онегин|Admin", "Категория книги|Проза|"}));
    }

    void restoreIsAllOrNothing()
    {
        hometest::Fixture f;
        deleteSome(f);
        // A deleted open lending row of a book that is out again: restoring it would lend
        // the book twice.
        f.lend(KindBooks, 2, 2, -9);
        f.connection.execute(
            QStringLiteral("update hl_Out set Del = -1 where People_ID = 2 and Object_ID = 2"));
        f.lend(KindBooks, 2, 1, -3);
        const qint64 twice =
            f.scalar(QStringLiteral("select id from hl_Out where People_ID = 2 and Object_ID = 2"))
                .toLongLong();
        const QList<home::TrashRow> rows{{QStringLiteral("hl_People"), 2},
                                         {QStringLiteral("hl_Out"), twice}};
        try {
            // The person is listed before the lending row, so a failure on the second row must
            // undo the first.
            home::RestoreRows(f.connection, rows, false);
            QFAIL("restored a second open lending row");
        } catch (const db::DbError &error) {
            // The failure is expected to be the already-given error, not some other database
            // error.
            QVERIFY(home::IsAlreadyGivenError(error));
        }
        // Del is still set on person 2, which shows the whole batch was rolled back.
        QVERIFY(f.scalar(QStringLiteral("select Del from hl_People where id = 2")).toBool());

        // The same person with a restorable book goes through, and the count of restored rows is
        // 2.
        QCOMPARE(home::RestoreRows(f.connection, {rows[0], {QStringLiteral("hl_Books"), 1}}, false),
                 2);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_People where Del = 0")).toInt(),
                 2);
        QVERIFY_THROWS_EXCEPTION(
            db::DbError, home::RestoreRows(f.connection, {{QStringLiteral("_users"), 1}}, false));
    }

    void purgeRefusesRowsStillPointedAt()
    {
        hometest::Fixture f;
        deleteSome(f);
        f.connection.execute(QStringLiteral(
            "insert into _Images (table_id, line_id, Extension) values (2533, 1, '.jpg')"));
        const QList<home::TrashRow> book{{QStringLiteral("hl_Books"), 1}};
        try {
            // The book alone is refused because its closed lending row still points at it. The
            // refusal message names the book and the journal.
            home::PurgePlan(f.connection, book);
            QFAIL("a book with lending rows was offered for purging");
        } catch (const db::DbError &error) {
            QCOMPARE(error.message(), QStringLiteral("Запись «Онегин» (Книги) нельзя удалить "
                                                     "навсегда: на неё ссылаются строки журнала "
                                                     "выдачи."));
        }
        // With its lending row in the same batch it may go, and its picture with it.
        const qint64 lending = f.scalar(QStringLiteral("select id from hl_Out")).toLongLong();
        const QList<home::TrashRow> both{{QStringLiteral("hl_Out"), lending}, book[0]};
        const QList<home::PurgeCount> plan = home::PurgePlan(f.connection, both);
        // The total of 3 counts the image along with the two rows asked for. Each table gets its
        // own line.
        QCOMPARE(home::PurgeQuestion(plan),
                 QStringLiteral("Удалить навсегда 3 записей? Их нельзя будет восстановить.\n\n"
                                "Журнал выдачи: 1\nКниги: 1\nИзображения к ним: 1"));
        // The returned count covers only the rows passed in. The image is removed with them but
        // not counted.
        QCOMPARE(home::PurgeRows(f.connection, both), 2);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Books where id = 1")).toInt(), 0);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from _Images")).toInt(), 0);
        // A live row is never purged.
        QCOMPARE(home::PurgeRows(f.connection, {{QStringLiteral("hl_Books"), 2}}), 0);
    }

    void windowRestoresCheckedRowsAndPurgesAfterAsking()
    {
        hometest::Fixture f;
        deleteSome(f);
        TFormTrash window(&f.connection);
        int changed = 0;
        // The counter counts catalogueChanged signals, one for each restore or purge that changed
        // data.
        connect(&window, &TFormTrash::catalogueChanged, this, [&] { ++changed; });
        window.show();
        window.Refresh();
        widgets::DatasetModel *dataset = window.Grid()->dataset();
        QCOMPARE(dataset->rowCount(), 4);
        // The grid is grouped by the Journal column only.
        QCOMPARE(window.Grid()->groupColumns(),
                 QList<int>{dataset->columnOfField(QStringLiteral("Journal"))});

        // Check the person and the category, restore both.
        window.Grid()->setCurrentSourceRow(1);
        window.actCheck->trigger();
        window.Grid()->setCurrentSourceRow(3);
        window.actCheck->trigger();
        QCOMPARE(window.ChosenRows(), (QList<home::TrashRow>{{QStringLiteral("hl_People"), 2},
                                                             {QStringLiteral("hl_Category"), 1}}));
        window.actRestore->trigger();
        // Restoring two rows at once emits the signal once.
        QCOMPARE(changed, 1);
        QCOMPARE(dataset->rowCount(), 2);
        QCOMPARE(f.scalar(QStringLiteral("select Del from hl_Category where id = 1")).toInt(), 0);

        // Purging the book alone is refused with the reason; with all rows, after a Yes.
        window.Grid()->setCurrentSourceRow(0);
        // The book alone cannot be purged, so one error message appears and nothing changes.
        window.actPurge->trigger();
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("нельзя удалить навсегда")));
        f.messages.clear();
        window.actCheckAll->trigger();
        // The first answer is No, so the question is asked and both rows remain.
        f.messages.answers.enqueue(false);
        window.actPurge->trigger();
        QCOMPARE(f.messages.questions.size(), 1);
        QCOMPARE(dataset->rowCount(), 2);
        // After a Yes, the lending row and the book are purged together, and the lending table
        // ends up empty.
        f.messages.answers.enqueue(true);
        window.actPurge->trigger();
        QCOMPARE(dataset->rowCount(), 0);
        QCOMPARE(changed, 2);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 0);
    }
};
LUMBREL_TEST(TestTrash)
#include "tst_trash.moc"
