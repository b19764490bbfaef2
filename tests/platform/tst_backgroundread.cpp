// A statement read ahead on a worker thread over a second connection: the query that opens it
// gets the very rows and fields it would have read itself, and only for the same text.
#include "DbFixture.h"
#include "FileOnly.h"
#include "TestRunner.h"
#include "ThreadGate.h"
#include "platform/db/BackgroundRead.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QSignalSpy>
#include <QtTest>

using namespace db;

namespace {

// Two categories and 5000 books made by a recursive CTE. Del is x % 7 = 0, so the books filter
// drops ids 7, 14, and so on: 714 of the 5000, which leaves 4286 rows. ID_Category is x % 3, so
// books in category 0 find no row in the left join and get a null category name.
const char *schema = R"(
create table hl_Category (id INTEGER PRIMARY KEY, Name VARCHAR(50));
create table hl_Books (id INTEGER PRIMARY KEY, ID_Category INTEGER, Name VARCHAR(200),
                       Price FLOAT, Added DATETIME, Del BOOLEAN DEFAULT 0);
insert into hl_Category values (1, 'Детектив'), (2, 'Поэзия');
with recursive seq(x) as (select 1 union all select x + 1 from seq where x < 5000)
insert into hl_Books select x, x % 3, 'Книга ' || x, x / 4.0, 45000 + x, x % 7 = 0 from seq;
)";

// The computed columns, the joined name under its alias and Y from Year(b.Added), are part of what
// dump compares, so a prefetched result must rebuild these names and types as well as the table's
// own columns.
const QString books =
    QStringLiteral("select b.*, c.Name AS [ID_Category*Name], Year(b.Added) AS Y from hl_Books b "
                   "left join hl_Category c on c.id = b.ID_Category where b.Del = 0");

// Writes each row as name=value/type cells joined by ';'. Two queries give equal lists only when
// their row counts, field order, names, string values and type codes all match.
QStringList dump(Query &query)
{
    QStringList rows;
    for (int row = 0; row < query.recordCount(); ++row) {
        QStringList cells;
        for (int f = 0; f < query.fieldCount(); ++f)
            cells << query.field(f).name() + QLatin1Char('=') + query.stringAt(row, f) +
                         QLatin1Char('/') + QString::number(int(query.field(f).type()));
        rows << cells.join(QLatin1Char(';'));
    }
    return rows;
}

} // namespace

class TestBackgroundRead : public QObject {
    Q_OBJECT
private slots:
    // beforeRead is a static hook, so a hook set by one test would still be in place for the next.
    // Clearing it before and after every test stops the gate callback in
    // closingWhileReadingStopsTheWorker from running anywhere else.
    void init() { BackgroundRead::beforeRead() = nullptr; }
    void cleanup() { BackgroundRead::beforeRead() = nullptr; }

    void queryOpensWithTheRowsReadAhead()
    {
        LUMBREL_FILE_ONLY("a second connection to the catalogue file");
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        Query plain(connection.get());
        plain.setSql(books);
        plain.open();

        // The read runs on its own connection and thread, while the plain query above already
        // holds the rows the same text gives. The spy allows up to ten seconds for finished before
        // the result is handed over.
        auto read = BackgroundRead::start(*connection, books);
        QVERIFY(read);
        QSignalSpy finished(read.get(), &BackgroundRead::finished);
        QVERIFY(finished.wait(10000));
        QVERIFY(read->isFinished());
        Query ahead(connection.get());
        ahead.setSql(books);
        ahead.setPrefetched(read->take());
        QVERIFY(!read->take()); // handed over once
        // The file changes after the read: the query shows what was read, not the change.
        Query change(connection.get());
        change.setSql(QStringLiteral("update hl_Books set Name = 'другое' where id = 1"));
        change.execSql();
        // This open takes the handed-over rows and does not run the statement. The update to id 1
        // is therefore missing, and the dump still equals the one read before the update.
        ahead.open();
        QCOMPARE(ahead.recordCount(), plain.recordCount());
        QCOMPARE(dump(ahead), dump(plain));
        // Read once: the next open runs the statement and sees the change.
        ahead.open();
        QCOMPARE(ahead.stringAt(0, ahead.fieldByName(QStringLiteral("Name")).index()),
                 QStringLiteral("другое"));
    }

    void rowsReadForAnotherTextAreNotUsed()
    {
        LUMBREL_FILE_ONLY("a second connection to the catalogue file");
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        auto read = BackgroundRead::start(*connection, books);
        QVERIFY(read);
        // The read of the unfiltered text is complete before its result reaches a query whose text
        // differs by the extra condition.
        read->wait();
        Query query(connection.get());
        query.setSql(books + QStringLiteral(" and b.id < 10"));
        query.setPrefetched(read->take());
        query.open();
        // Only ids 1 to 9 pass b.id < 10, and id 7 has Del set because 7 % 7 = 0, which leaves 8
        // rows. Using the prefetched rows would give 4286, so 8 shows they were set aside for the
        // differing text.
        QCOMPARE(query.recordCount(), 8); // 1..9 without 7
    }

    void failedReadLeavesTheQueryToRunItself()
    {
        LUMBREL_FILE_ONLY("a second connection to the catalogue file");
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        const QString wrong = QStringLiteral("select * from no_such_table");
        auto read = BackgroundRead::start(*connection, wrong);
        QVERIFY(read);
        // take() is called without waiting, and a read of a missing table must give nothing. The
        // error is not raised here; it comes from the query's own open below.
        QVERIFY(!read->take());
        Query query(connection.get());
        query.setSql(wrong);
        QVERIFY_THROWS_EXCEPTION(DbError, query.open()); // the user is told why, as before
    }

    void noSecondConnectionInsideATransaction()
    {
        LUMBREL_FILE_ONLY("a second connection to the catalogue file");
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        connection->beginTransaction();
        // With a transaction open on the connection, start returns null and no read begins. After
        // the rollback the same call succeeds again.
        QVERIFY(!BackgroundRead::start(*connection, books));
        connection->rollback();
        QVERIFY(BackgroundRead::start(*connection, books));
    }

    void closingWhileReadingStopsTheWorker()
    {
        LUMBREL_FILE_ONLY("a second connection to the catalogue file");
        dbtest::ScratchDb file(schema);
        auto connection = file.connect();
        testsupport::ThreadGate gate;
        // The hook runs gate.pass() on the worker before it reads. The gate is released only after
        // the isFinished check below, so that check sees the read still running.
        BackgroundRead::beforeRead() = [&gate] { gate.pass(); };
        // A statement that would read for a very long time.
        const QString endless = QStringLiteral(
            "with recursive n(x) as (select 1 union all select x + 1 from n) select x from n");
        // The recursive CTE has no stop condition, so the worker can end only by being
        // interrupted.
        auto read = BackgroundRead::start(*connection, endless);
        QVERIFY(read);
        QVERIFY(!read->isFinished());
        gate.release();
        QElapsedTimer timer;
        timer.start();
        // Destroying the read must cut the statement short. The five-second bound fails the test
        // if destruction waits for an endless read.
        read.reset(); // interrupts and waits
        QVERIFY(timer.elapsed() < 5000);
    }
};

LUMBREL_TEST(TestBackgroundRead)
#include "tst_backgroundread.moc"
