/*
 * Checks giving and taking back items against a fixture database. GiveItem asks a BorrowerChooser
 * for a person, writes an hl_Out row and re-reads the journal's current row, or refuses when the
 * item is already out. TakeBack closes the open row. LendItem is also run directly over two
 * connections, once while another connection's transaction holds an insert for the same item.
 * ItemActions turns either a row flag and a holder or a journal into give and back states, and two
 * pure helpers are checked on fixed inputs: the return-before-lending test and the SQL clause that
 * leaves out items still lent.
 */
#include "FileOnly.h"
#include "HomeFixture.h"
#include "LockWait.h"
#include "TestRunner.h"
#include "home/Lending.h"

#include <QThread>
#include <QtTest>

using hometest::Fixture;
using namespace home;

namespace {

// Answers with id without a dialog; std::nullopt plays a cancelled choice, as
// cancelledChoiceWritesNothing shows.
BorrowerChooser picks(std::optional<qint64> id)
{
    return [id] { return id; };
}

// A day of the clock the lending path is given, not the system's: a run that crosses
// midnight still expects what it wrote.
const QDate kToday(2024, 3, 15);
const Clock fixedClock = [] { return kToday; };

} // namespace

class TestLending : public QObject {
    Q_OBJECT
private slots:
    void giveLendsTodayAndShowsTheHolder()
    {
        Fixture f;
        // The journal is positioned on book 2, as its id field checked below confirms.
        auto books = f.journal(QStringLiteral("Книги"), 2);
        QCOMPARE(books->value(HolderField()).toString(), QString());
        QVERIFY(ItemActions(books.get()).give);

        // Given, with no message shown.
        QCOMPARE(GiveItem(KindBooks, 2, books.get(), picks(2), fixedClock), GiveOutcome::Given);
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
        db::Query row(&f.connection);
        row.setSql(QStringLiteral("select * from hl_Out"));
        row.open();
        QCOMPARE(row.value(QStringLiteral("Cat")).toInt(), KindBooks);
        QCOMPARE(row.value(QStringLiteral("Object_ID")).toInt(), 2);
        QCOMPARE(row.value(QStringLiteral("People_ID")).toInt(), 2);
        // The lending date comes from the fixed clock, at midnight.
        QCOMPARE(row.value(QStringLiteral("DateOut")).toDateTime(), kToday.startOfDay());
        // Both return dates stay null: the row is open.
        QVERIFY(row.field(row.findField(QStringLiteral("DateFact"))->index()).isNull());
        QVERIFY(row.field(row.findField(QStringLiteral("DatePlan"))->index()).isNull());
        // Del 0 marks a live row; deletedLendingRowDoesNotKeepTheItemOut uses -1 for a deleted
        // one.
        QCOMPARE(row.value(QStringLiteral("Del")).toInt(), 0);

        // The journal's row was re-read: the holder shows, the actions swap.
        QCOMPARE(books->value(QStringLiteral("id")).toInt(), 2);
        QCOMPARE(books->value(HolderField()).toString(), QStringLiteral("Петрова"));
        // After the re-read, give is off and back is on.
        const ItemActionStates states = ItemActions(books.get());
        QVERIFY(!states.give);
        QVERIFY(states.back);
    }

    void givingAnItemThatIsOutIsRefused()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"), 1);
        // The first give succeeds. The second, to another person, is refused with one warning,
        // writes no row and leaves the first borrower as holder.
        QCOMPARE(GiveItem(KindBooks, 1, books.get(), picks(1)), GiveOutcome::Given);
        QCOMPARE(GiveItem(KindBooks, 1, books.get(), picks(2)), GiveOutcome::AlreadyOut);
        QCOMPARE(f.messages.messages.size(), 1);
        QCOMPARE(f.messages.messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(f.messages.messages[0].text, QStringLiteral("Данный предмет уже выдан!"));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
        QCOMPARE(books->value(HolderField()).toString(), QStringLiteral("Иванов"));
        // The same id of another kind is another item.
        QCOMPARE(GiveItem(KindAudio, 1, nullptr, picks(2)), GiveOutcome::Given);
    }

    // Someone else lent the item after this journal read it: the refusal also shows who has it.
    void refusalShowsTheHolderTheJournalDidNotKnow()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"), 3);
        db::Connection other;
        other.setConnectionString(f.file.connectionString());
        other.open();
        // The lending is written through another connection, so this journal's row still shows no
        // holder until the refusal re-reads it.
        QVERIFY(LendItem(other, KindBooks, 3, 2, kToday));
        QCOMPARE(books->value(HolderField()).toString(), QString());
        QCOMPARE(GiveItem(KindBooks, 3, books.get(), picks(1)), GiveOutcome::AlreadyOut);
        QCOMPARE(f.messages.texts(), QStringList{AlreadyGivenMessage()});
        // The re-read did not move the journal off book 3.
        QCOMPARE(books->value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(books->value(HolderField()).toString(), QStringLiteral("Петрова"));
    }

    void cancelledChoiceWritesNothing()
    {
        Fixture f;
        auto books = f.journal(QStringLiteral("Книги"), 1);
        // A cancelled choice writes no row and shows no message.
        QCOMPARE(GiveItem(KindBooks, 1, books.get(), picks(std::nullopt)), GiveOutcome::Cancelled);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 0);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void secondConnectionSeesTheFirstLending()
    {
        Fixture f;
        db::Connection other;
        other.setConnectionString(f.file.connectionString());
        other.open();
        // The second connection sees the first one's lending and returns false instead of writing
        // a second row.
        QVERIFY(LendItem(f.connection, KindBooks, 3, 1, QDate::currentDate()));
        QVERIFY(!LendItem(other, KindBooks, 3, 2, QDate::currentDate()));
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
    }

    // Another connection lends the same item while this one is between its check and its
    // insert: the check waits for that writer and then sees its row.
    void concurrentGivingLendsOnce()
    {
        // Runs only on the file-backed engine; the message says where the server case is covered.
        LUMBREL_FILE_ONLY("it waits through the embedded engine's busy handler; two connections "
                          "lending at once on the server are TestServerSchema's");
        Fixture f;
        db::Connection other;
        other.setConnectionString(f.file.connectionString());
        other.open();
        // The other connection keeps an uncommitted insert for item 3 open, so this connection's
        // check has to wait for that writer.
        other.beginTransaction();
        other.execute(QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut) "
                                     "values (2533, 3, 2, 45000)"));
        bool lent = true;
        QString failure;
        testsupport::LockWaitReport waiting(f.connection);
        // LendItem blocks, so it runs on a thread. lent starts true, so a thread that never
        // assigns it fails the check below, and exceptions are stored in failure because they
        // cannot reach the test's macros across threads.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            try {
                lent = LendItem(f.connection, KindBooks, 3, 1, kToday);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            } catch (...) {
                failure = QStringLiteral("error");
            }
        }));
        thread->start();
        // The commit follows whether or not the wait was seen, so the thread is released before
        // the result is checked and thread->wait cannot hang.
        const bool waited = waiting.waitForIt();
        other.commit();
        QVERIFY(thread->wait());
        QVERIFY(waited);
        QCOMPARE(failure, QString());
        // After the commit the check sees the other row: LendItem returns false and the item has
        // exactly one row.
        QVERIFY(!lent);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out where Cat = 2533 and "
                                         "Object_ID = 3"))
                     .toInt(),
                 1);
    }

    void futureLendingHasNoHolderButIsOut()
    {
        Fixture f;
        // Day offsets count from today, as the -8 return date checked in
        // takeBackClosesTheOpenRowToday shows; this lending starts five days ahead.
        f.lend(KindBooks, 1, 1, 5);
        auto books = f.journal(QStringLiteral("Книги"), 1);
        // The journal shows no holder and offers give, yet GiveItem refuses, because its check
        // also counts a lending that has not started.
        QCOMPARE(books->value(HolderField()).toString(), QString());
        QVERIFY(ItemActions(books.get()).give);
        QCOMPARE(GiveItem(KindBooks, 1, books.get(), picks(2)), GiveOutcome::AlreadyOut);
        QCOMPARE(f.messages.texts(), QStringList{AlreadyGivenMessage()});
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from hl_Out")).toInt(), 1);
    }

    void deletedLendingRowDoesNotKeepTheItemOut()
    {
        Fixture f;
        f.lend(KindBooks, 1, 1, -3);
        // With every row marked deleted, TakeBack finds nothing open and giving is not blocked.
        f.connection.execute(QStringLiteral("update hl_Out set Del = -1"));
        QVERIFY(!TakeBack(KindBooks, 1, nullptr));
        QCOMPARE(GiveItem(KindBooks, 1, nullptr, picks(2)), GiveOutcome::Given);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void takeBackClosesTheOpenRowToday()
    {
        Fixture f;
        f.lend(KindBooks, 2, 1, -10, -8); // an earlier, closed lending
        f.lend(KindBooks, 2, 2, -3, std::nullopt, 4);
        auto books = f.journal(QStringLiteral("Книги"), 2);
        QCOMPARE(books->value(HolderField()).toString(), QStringLiteral("Петрова"));
        QVERIFY(TakeBack(KindBooks, 2, books.get(), fixedClock));
        // Only the open row is closed; no row is left without a return date.
        QCOMPARE(
            f.scalar(QStringLiteral("select count(*) from hl_Out where DateFact is null")).toInt(),
            0);
        QCOMPARE(f.scalar(QStringLiteral("select DateFact from hl_Out where People_ID = 2"))
                     .toDateTime(),
                 kToday.startOfDay());
        // The earlier, closed row keeps its own return date.
        QCOMPARE(f.scalar(QStringLiteral("select DateFact from hl_Out where People_ID = 1"))
                     .toDateTime(),
                 QDate::currentDate().addDays(-8).startOfDay());
        QCOMPARE(books->value(HolderField()).toString(), QString());
        QVERIFY(ItemActions(books.get()).give);
        // Nothing is out any more: nothing happens, no message.
        QVERIFY(!TakeBack(KindBooks, 2, books.get()));
        QVERIFY(f.messages.texts().isEmpty());
    }

    void actionStates_data()
    {
        QTest::addColumn<bool>("hasRows");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("give");
        QTest::addColumn<bool>("back");
        // With no rows, both actions are off even when a holder string is left over.
        QTest::newRow("no rows") << false << QString() << false << false;
        QTest::newRow("no rows, stale holder")
            << false << QStringLiteral("Иванов") << false << false;
        QTest::newRow("nobody has it") << true << QString() << true << false;
        QTest::newRow("lent") << true << QStringLiteral("Иванов") << false << true;
    }
    void actionStates()
    {
        QFETCH(bool, hasRows);
        QFETCH(QString, holder);
        QFETCH(bool, give);
        QFETCH(bool, back);
        const ItemActionStates states = ItemActions(hasRows, holder);
        QCOMPARE(states.give, give);
        QCOMPARE(states.back, back);

        // The same read from a journal's current row, where one can be made.
        if (!hasRows && !holder.isEmpty())
            return;
        Fixture f;
        // No rows: the books table is emptied and the journal is opened at -1.
        if (!hasRows)
            f.connection.execute(QStringLiteral("delete from hl_Books"));
        else if (!holder.isEmpty())
            f.lend(KindBooks, 1, 1, -1);
        auto books = f.journal(QStringLiteral("Книги"), hasRows ? 1 : -1);
        QCOMPARE(books->value(HolderField()).toString(), holder);
        const ItemActionStates fromJournal = ItemActions(books.get());
        QCOMPARE(fromJournal.give, give);
        QCOMPARE(fromJournal.back, back);
    }

    void returnBeforeOut_data()
    {
        QTest::addColumn<QVariant>("out");
        QTest::addColumn<QVariant>("fact");
        QTest::addColumn<bool>("refused");
        // Every case starts from midnight of the same day.
        const QDateTime day(QDate(2024, 3, 10), QTime(0, 0));
        QTest::newRow("same day") << QVariant(day) << QVariant(day) << false;
        QTest::newRow("day before") << QVariant(day) << QVariant(day.addDays(-1)) << true;
        QTest::newRow("day after") << QVariant(day) << QVariant(day.addDays(1)) << false;
        // A return an hour before the lending is refused, so the comparison goes by time and not
        // only by date.
        QTest::newRow("an hour earlier") << QVariant(day) << QVariant(day.addSecs(-3600)) << true;
        // A missing lending date, a missing return date or a zero return date is never refused.
        QTest::newRow("no return") << QVariant(day) << QVariant() << false;
        QTest::newRow("no lending day") << QVariant() << QVariant(day) << false;
        QTest::newRow("zero return date") << QVariant(day) << QVariant(db::zeroDate()) << false;
    }
    void returnBeforeOut()
    {
        QFETCH(QVariant, out);
        QFETCH(QVariant, fact);
        QFETCH(bool, refused);
        QCOMPARE(ReturnBeforeOut(out, fact), refused);
    }

    void availableItemsCondition()
    {
        // The clause begins with " and" so it can be appended to a where condition; a null
        // category becomes cat=0.
        QCOMPARE(AvailableItemsCondition(QVariant(qlonglong(2533))),
                 QStringLiteral(" and id not in (select object_ID from hl_out where cat=2533 and "
                                "DateOut is not Null and DateFact is Null and del=0)"));
        QCOMPARE(AvailableItemsCondition(QVariant()),
                 QStringLiteral(" and id not in (select object_ID from hl_out where cat=0 and "
                                "DateOut is not Null and DateFact is Null and del=0)"));
    }
};
LUMBREL_TEST(TestLending)
#include "tst_lending.moc"
