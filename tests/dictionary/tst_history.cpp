/*
 * Tests for CopyToHistory(connection, objectId, rowId). The function looks up the table named by a
 * catalogue object, then copies one row of it into that table's "_history" twin. Most cases run on
 * the Fixture's tst_Items (catalogue id 9010), whose twin is tst_Items_history. The cases cover
 * copying before each edit and whether the copy honours the caller's transaction. They also check
 * the cases where nothing must be written, name matching that ignores spaces and case, and a twin
 * whose columns differ, which must raise db::DbError. The local count helper reads a single scalar
 * back from the database.
 */
#include "DictionaryFixture.h"
#include "TestRunner.h"
#include "dictionary/History.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using dicttest::Fixture;

namespace {

// Opens the statement and returns the first column of the first row as an int; it is used both for
// counts and for reading one value.
int count(db::Connection &connection, const QString &sql)
{
    db::Query q(&connection);
    q.setSql(sql);
    q.open();
    return int(q.field(0).asInteger());
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // Copying before each update keeps the prior version. Two copies give two history rows ordered
    // by hist_key: the original and then the first edit.
    void eachEditKeepsTheVersionBefore()
    {
        Fixture f;
        db::Connection &c = *f.connection;
        CopyToHistory(c, 9010, 1);
        c.execute(
            QStringLiteral("update tst_Items set Title = 'Правка 1', Editor = 1 where id = 1"));
        CopyToHistory(c, 9010, 1);
        c.execute(QStringLiteral("update tst_Items set Title = 'Правка 2' where id = 1"));
        db::Query q(&c);
        q.setSql(QStringLiteral("select id, Title, Price, Creator, Editor, hist_key from "
                                "tst_Items_history order by hist_key"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(q.value(QStringLiteral("Title")).toString(), QStringLiteral("Первый"));
        QCOMPARE(q.value(QStringLiteral("Price")).toDouble(), 10.0);
        // The first copy was taken before Editor was set, so it holds null there.
        QVERIFY(q.fieldByName(QStringLiteral("Editor")).isNull());
        q.next();
        QCOMPARE(q.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(q.value(QStringLiteral("Title")).toString(), QStringLiteral("Правка 1"));
        QCOMPARE(q.value(QStringLiteral("Editor")).toInt(), 1);
    }

    // The deletion mark of row 3 reaches the history row unchanged, reading -1.
    void deletionMarkIsCopied()
    {
        Fixture f;
        CopyToHistory(*f.connection, 9010, 3);
        QCOMPARE(
            count(*f.connection, QStringLiteral("select Del from tst_Items_history where id = 3")),
            -1);
    }

    // Each row names a setup statement, the ids passed to CopyToHistory and the history table that
    // must stay empty. The last case stores a statement-like string as the catalogue name, and the
    // test then checks that hl_People still holds its row.
    void nothingHappens_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<int>("rowId");
        QTest::addColumn<QString>("history"); // stays empty
        // With the twin dropped, only a table with another suffix exists, so there is nothing to
        // copy into.
        QTest::newRow("no history twin") << "drop table tst_Items_history; "
                                            "create table tst_Items_old (id INTEGER)"
                                         << 9010 << 1 << "tst_Items_old";
        // The catalogue points at a table that does not exist.
        QTest::newRow("no table") << "update _objects set Name = 'tst_Missing' where id = 9010"
                                  << 9010 << 1 << "tst_Items_history";
        QTest::newRow("no catalogue object") << "" << 123456 << 1 << "tst_Items_history";
        QTest::newRow("no such row") << "" << 9010 << 99 << "tst_Items_history";
        QTest::newRow("a name that is not an identifier")
            << "update _objects set Name = 'x] ; drop table hl_People; --' where id = 9010" << 9010
            << 1 << "tst_Items_history";
    }
    void nothingHappens()
    {
        QFETCH(QString, setup);
        QFETCH(int, objectId);
        QFETCH(int, rowId);
        QFETCH(QString, history);
        Fixture f;
        if (!setup.isEmpty())
            f.run(setup);
        CopyToHistory(*f.connection, objectId, rowId);
        QCOMPARE(count(*f.connection, QStringLiteral("select count(*) from ") + history), 0);
        // hl_People must keep its single row in every case, so no setup or catalogue name may run
        // as SQL.
        QCOMPARE(count(*f.connection, QStringLiteral("select count(*) from hl_People")), 1);
    }

    // The catalogue name has surrounding spaces and different case, yet it still resolves to
    // tst_Items, so one row is copied.
    void tableNamesMatchWithoutLetterCase()
    {
        Fixture f;
        f.run(QStringLiteral("update _objects set Name = ' TST_items ' where id = 9010"));
        CopyToHistory(*f.connection, 9010, 2);
        QCOMPARE(count(*f.connection, QStringLiteral("select count(*) from tst_Items_history")), 1);
    }

    void catalogueTablesWithHistory()
    {
        Fixture f(false);
        db::Connection &c = *f.connection;
        c.execute(QStringLiteral("insert into hl_Books (id, Name) values (7, 'Книга')"));
        // Only the table with a history twin gets a copy; the call for hl_Category must not fail
        // or write anything.
        CopyToHistory(c, 2533, 7); // hl_Books keeps history
        CopyToHistory(c, 2501, 1); // hl_Category has no twin
        QCOMPARE(count(c, QStringLiteral("select count(*) from hl_Books_history where id = 7")), 1);
    }

    // The copy runs inside the caller's transaction. Leaving the scope without commit discards it
    // along with the update, and committing keeps it.
    void copyFollowsTheCallersTransaction()
    {
        Fixture f;
        db::Connection &c = *f.connection;
        {
            db::Transaction tx(c);
            CopyToHistory(c, 9010, 1);
            c.execute(QStringLiteral("update tst_Items set Title = 'x' where id = 1"));
            // no commit: the copy goes with the change
        }
        QCOMPARE(count(c, QStringLiteral("select count(*) from tst_Items_history")), 0);
        {
            db::Transaction tx(c);
            CopyToHistory(c, 9010, 1);
            QVERIFY(c.inTransaction());
            tx.commit();
        }
        QCOMPARE(count(c, QStringLiteral("select count(*) from tst_Items_history")), 1);
    }

    // A twin whose columns do not match the source table raises db::DbError instead of being
    // skipped silently.
    void differingTwinIsAnError()
    {
        Fixture f;
        f.run(QStringLiteral("drop table tst_Items_history; "
                             "create table tst_Items_history (id INTEGER, Title VARCHAR(100))"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, CopyToHistory(*f.connection, 9010, 1));
    }
};
LUMBREL_TEST(TestHistory)
#include "tst_history.moc"
