/*
 * Exercises editing through Query against a scratch database built from the schema below; init
 * gives every test a fresh ScratchDb and Connection. Most tests open the joined people list
 * through openPeople, drive edit, insert, setValue, post, cancel or resync, and then check two
 * things: the dataset state and buffered values, and the rows actually stored, read back through
 * stored() on a separate Query. Together they pin down which columns reach the table, what a
 * failed post leaves behind, how the joined caption is refreshed, and how posting interacts with
 * transactions.
 */
#include "DbFixture.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

namespace {

// Two people rows (ids 1 and 2) and two status rows. The NOT NULL on FIO and the CHECK on Pages
// are the constraints the failing-post tests trip, and Del has a column default that
// insertReadsBackTheNewId expects to see after posting.
const char *schema = R"(
create table hl_Status (id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(30));
create table hl_People (id INTEGER PRIMARY KEY AUTOINCREMENT, FIO VARCHAR(100) NOT NULL,
  Status INTEGER, Del BOOLEAN DEFAULT 0, Born DATETIME, Pages INTEGER CHECK (Pages >= 0),
  Photo BLOB);
insert into hl_Status values (1, 'Друг'), (2, 'Коллега');
insert into hl_People (id, FIO, Status, Del, Born, Pages) values (1, 'Иванов', 1, 0, 45292, 10),
  (2, 'Петров', 2, 0, NULL, 20);
)";

// The list shown for editing has people not marked deleted, ordered by id, plus the computed
// column Status@INF from the left join. The 'Filter'<>'' condition compares two literals and is
// always true, so only Del filters rows. Status@INF has no column in hl_People, so nothing set on
// it can be written.
const QString listSql = QStringLiteral("select [Table_0].*,\r\n"
                                       "  IsNull(cast([Table_1].[Name] as varchar), '')\r\n"
                                       " AS [Status@INF]\r\n"
                                       "from [hl_People] AS [Table_0]\r\n"
                                       " left join [hl_Status] AS [Table_1] on [Table_1].id = "
                                       "[Table_0].[Status]\r\n"
                                       " where 'Filter'<>'' and [Table_0].[Del] = 0 "
                                       "order by [Table_0].id");
// The same select narrowed to one id by the parameter. Set as the resync command, it lets a posted
// or resynced row come back with its joined caption recomputed.
const QString resyncSql = QStringLiteral("select [Table_0].*,\r\n"
                                         "  IsNull(cast([Table_1].[Name] as varchar), '')\r\n"
                                         " AS [Status@INF]\r\n"
                                         "from [hl_People] AS [Table_0]\r\n"
                                         " left join [hl_Status] AS [Table_1] on [Table_1].id = "
                                         "[Table_0].[Status]\r\n"
                                         " where Table_0.id = ?");

} // namespace

class TestQueryEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<dbtest::ScratchDb> m_file;
    // Declared after m_file and reset before it in cleanup, so the connection is closed before the
    // scratch database goes away.
    std::unique_ptr<Connection> m_connection;

    // Reads the first column of the first row through its own Query, so it sees what is stored
    // rather than what the dataset under test buffers; an empty result gives an invalid QVariant.
    QVariant stored(const QString &sql)
    {
        Query q(m_connection.get());
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.field(0).value();
    }
    // The dynamic properties are set after open and name the table that posts write to; withResync
    // false leaves the resync command unset so a test can compare resync with and without it.
    void openPeople(Query &q, bool withResync = true)
    {
        q.setSql(listSql);
        q.open();
        q.setDynamicProperty(QStringLiteral("Unique Table"), QStringLiteral("hl_People"));
        q.setDynamicProperty(QStringLiteral("Update Criteria"), QStringLiteral("0"));
        if (withResync)
            q.setDynamicProperty(QStringLiteral("Resync Command"), resyncSql);
        q.setDynamicProperty(QStringLiteral("Update Resync"), QStringLiteral("15"));
    }

private slots:
    void init()
    {
        m_file = std::make_unique<dbtest::ScratchDb>(schema);
        m_connection = m_file->connect();
    }
    void cleanup()
    {
        m_connection.reset();
        m_file.reset();
    }

    void editPostsChangedColumnsAndResyncs()
    {
        Query q(m_connection.get());
        openPeople(q);
        // Set as "Unique Table" and read back as "unique table", so property lookup ignores case.
        QCOMPARE(q.dynamicProperty(QStringLiteral("unique table")), QStringLiteral("hl_People"));
        QVERIFY(q.locate(2));
        q.edit();
        QCOMPARE(q.state(), DatasetState::Edit);
        q.setValue(QStringLiteral("Status"), 1);
        q.setValue(QStringLiteral("Status@INF"), QStringLiteral("written nowhere"));
        // Born and Del are set through the field objects rather than through Query::setValue; both
        // paths must end up in the same post.
        q.fieldByName(QStringLiteral("Born")).setValue(QDate(2024, 4, 1));
        q.fieldByName(QStringLiteral("Del")).setValue(false);
        QCOMPARE(q.fieldByName(QStringLiteral("Status")).asInteger(), 1);
        q.post();
        QCOMPARE(q.state(), DatasetState::Browse);
        // The joined caption comes back through the resync command.
        QCOMPARE(q.value(QStringLiteral("Status@INF")).toString(), QStringLiteral("Друг"));
        // stringAt reads the buffered row by position; row 1 is id 2 here, and its caption must
        // already show the value read back by the resync.
        QCOMPARE(q.stringAt(1, q.fieldByName(QStringLiteral("Status@INF")).index()),
                 QStringLiteral("Друг"));
        QCOMPARE(stored(QStringLiteral("select Status from hl_People where id = 2")).toInt(), 1);
        // Adding 0 forces the stored date out as a number; for 2024-04-01 the test expects 45383.
        QCOMPARE(stored(QStringLiteral("select Born + 0 from hl_People where id = 2")).toDouble(),
                 45383.0);
        // The untouched row must keep its value, so the update has to be limited to the edited
        // row.
        QCOMPARE(stored(QStringLiteral("select FIO from hl_People where id = 1")).toString(),
                 QStringLiteral("Иванов"));
        QCOMPARE(stored(QStringLiteral("select count(*) from hl_Status where Name = 'written "
                                       "nowhere'"))
                     .toInt(),
                 0);
    }

    // A true boolean is stored as -1, yet the field and value() both still read it back as true.
    void booleansAreStoredAsMinusOne()
    {
        Query q(m_connection.get());
        openPeople(q);
        q.edit();
        q.setValue(QStringLiteral("Del"), true);
        q.post();
        QCOMPARE(stored(QStringLiteral("select Del + 0 from hl_People where id = 1")).toInt(), -1);
        QVERIFY(q.fieldByName(QStringLiteral("Del")).asBoolean());
        QCOMPARE(q.value(QStringLiteral("Del")), QVariant(true));
    }

    // ids 1 and 2 exist, so the autoincrement gives 3. The new row is buffered as the third record
    // while in Insert state. An apostrophe in FIO and a zero byte in Photo must both survive the
    // write.
    void insertReadsBackTheNewId()
    {
        Query q(m_connection.get());
        openPeople(q);
        q.insert();
        QCOMPARE(q.state(), DatasetState::Insert);
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.recNo(), 2);
        q.setValue(QStringLiteral("FIO"), QStringLiteral("O'Brien"));
        q.setValue(QStringLiteral("Status"), 2);
        q.setValue(QStringLiteral("Photo"), QByteArray("\x00\x01\xff", 3));
        q.post();
        const qint64 id = q.fieldByName(QStringLiteral("id")).asInteger();
        QCOMPARE(id, 3);
        // Status 2 was set, and the caption for it only comes from rereading the row after the
        // insert.
        QCOMPARE(q.value(QStringLiteral("Status@INF")).toString(), QStringLiteral("Коллега"));
        // Column defaults of the table come back too.
        QCOMPARE(q.fieldByName(QStringLiteral("Del")).isNull(), false);
        QCOMPARE(stored(QStringLiteral("select FIO from hl_People where id = 3")).toString(),
                 QStringLiteral("O'Brien"));
        QCOMPARE(stored(QStringLiteral("select Photo from hl_People where id = 3")).toByteArray(),
                 QByteArray("\x00\x01\xff", 3));
        // Moving away and locating by the new id finds the row at the same position it was
        // inserted at.
        q.first();
        QVERIFY(q.locate(id));
        QCOMPARE(q.recNo(), 2);
    }

    // A plain select from one table, with none of the properties set: the edit of the last row (id
    // 2) and a new insert both go to hl_People. Pages was never set and has no default, so it
    // stays null.
    void withoutPropertiesTheSingleOriginTableIsUsed()
    {
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select id, FIO, Pages from hl_People order by id"));
        q.open();
        q.last();
        q.edit();
        q.setValue(QStringLiteral("Pages"), 99);
        q.post();
        QCOMPARE(stored(QStringLiteral("select Pages from hl_People where id = 2")).toInt(), 99);
        q.insert();
        q.setValue(QStringLiteral("FIO"), QStringLiteral("Сидоров"));
        q.post();
        QCOMPARE(q.value(QStringLiteral("id")).toLongLong(), 3);
        QVERIFY(q.fieldByName(QStringLiteral("Pages")).isNull());
    }

    // Two tables in the select and no Unique Table to choose one: post throws a DbError and the
    // dataset stays in Edit.
    void joinedStatementWithoutUniqueTableRefusesToPost()
    {
        Query q(m_connection.get());
        q.setSql(QStringLiteral("select p.id, p.FIO, s.Name from hl_People p "
                                "left join hl_Status s on s.id = p.Status"));
        q.open();
        q.edit();
        q.setValue(QStringLiteral("FIO"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QCOMPARE(q.state(), DatasetState::Edit);
    }

    // One row per constraint. The expected words of the error differ between the server engine and
    // the file engine, as chosen by testEngineIsServer.
    void failedPostKeepsStateAndValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("engineWords");
        const bool server = testsupport::testEngineIsServer();
        QTest::newRow("not null") << "FIO" << QVariant()
                                  << (server ? "violates not-null constraint" : "NOT NULL");
        QTest::newRow("check") << "Pages" << QVariant(-5)
                               << (server ? "violates check constraint" : "CHECK");
    }
    void failedPostKeepsStateAndValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, engineWords);
        Query q(m_connection.get());
        openPeople(q);
        q.edit();
        q.setValue(QStringLiteral("Status"), 2);
        q.setValue(column, value);
        try {
            q.post();
            QFAIL("post succeeded");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(engineWords), qPrintable(e.message()));
        }
        QCOMPARE(q.state(), DatasetState::Edit);
        QCOMPARE(q.fieldByName(QStringLiteral("Status")).asInteger(), 2);
        // The field keeps the rejected value: for the check row, -5 held as a 64-bit integer; for
        // the not-null row, null.
        QCOMPARE(q.fieldByName(column).value(), value.isValid() ? QVariant(-5LL) : QVariant());
        QVERIFY(!m_connection->inTransaction());
        QCOMPARE(stored(QStringLiteral("select Status from hl_People where id = 1")).toInt(), 1);
        // Mended, the same row posts.
        q.setValue(column, column == QLatin1String("FIO") ? QVariant(QStringLiteral("Новиков"))
                                                          : QVariant(5));
        q.post();
        QCOMPARE(q.state(), DatasetState::Browse);
        QCOMPARE(stored(QStringLiteral("select Status from hl_People where id = 1")).toInt(), 2);
    }

    // FIO is never set, so the NOT NULL check rejects the insert. The pending row stays buffered
    // (three records, while the table still has two) until cancel removes it.
    void failedInsertKeepsTheRowUntilCancelled()
    {
        Query q(m_connection.get());
        openPeople(q);
        q.insert();
        q.setValue(QStringLiteral("Pages"), 3);
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QCOMPARE(q.state(), DatasetState::Insert);
        QCOMPARE(q.fieldByName(QStringLiteral("Pages")).asInteger(), 3);
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(stored(QStringLiteral("select count(*) from hl_People")).toInt(), 2);
        q.cancel();
        QCOMPARE(q.state(), DatasetState::Browse);
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.recNo(), 1);
    }

    void cancelRestoresTheRow()
    {
        Query q(m_connection.get());
        openPeople(q);
        q.edit();
        q.setValue(QStringLiteral("FIO"), QStringLiteral("Другой"));
        // Before cancel the buffer of the current row (position 0, id 1) already holds the edited
        // text.
        QCOMPARE(q.stringAt(0, q.fieldByName(QStringLiteral("FIO")).index()),
                 QStringLiteral("Другой"));
        q.cancel();
        QCOMPARE(q.value(QStringLiteral("FIO")).toString(), QStringLiteral("Иванов"));
        QCOMPARE(stored(QStringLiteral("select FIO from hl_People where id = 1")).toString(),
                 QStringLiteral("Иванов"));
    }

    // Outside Edit or Insert, both setValue and post throw. In Edit, text that cannot be read as a
    // date is refused for Born, while "02.01.2024" is read day first, as 2 January 2024.
    void changesOnlyInEditOrInsert()
    {
        Query q(m_connection.get());
        openPeople(q);
        QVERIFY_THROWS_EXCEPTION(DbError, q.setValue(QStringLiteral("FIO"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        q.edit();
        QVERIFY_THROWS_EXCEPTION(DbError, q.setValue(QStringLiteral("Born"), QStringLiteral("x")));
        q.setValue(QStringLiteral("Born"), QStringLiteral("02.01.2024"));
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime(),
                 QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        q.cancel();
    }

    // Moving with next while in Edit posts the pending change first, and leaves the dataset in
    // Browse.
    void movingPostsTheEdit()
    {
        Query q(m_connection.get());
        openPeople(q);
        q.edit();
        q.setValue(QStringLiteral("Pages"), 11);
        q.next();
        QCOMPARE(q.state(), DatasetState::Browse);
        QCOMPARE(stored(QStringLiteral("select Pages from hl_People where id = 1")).toInt(), 11);
    }

    // The first dataset rereads the changed row and its caption through the resync command. The
    // second dataset has no command set, yet resync still picks up the new FIO.
    void resyncRereadsTheCurrentRow()
    {
        Query q(m_connection.get());
        openPeople(q);
        m_connection->execute(QStringLiteral("update hl_People set FIO = 'Иванова', Status = 2 "
                                             "where id = 1"));
        QCOMPARE(q.value(QStringLiteral("FIO")).toString(), QStringLiteral("Иванов"));
        q.resync();
        QCOMPARE(q.value(QStringLiteral("FIO")).toString(), QStringLiteral("Иванова"));
        QCOMPARE(q.value(QStringLiteral("Status@INF")).toString(), QStringLiteral("Коллега"));

        Query plain(m_connection.get());
        openPeople(plain, false);
        m_connection->execute(QStringLiteral("update hl_People set FIO = 'Иванов' where id = 1"));
        plain.resync();
        QCOMPARE(plain.value(QStringLiteral("FIO")).toString(), QStringLiteral("Иванов"));
    }

    // The row is deleted behind the dataset, so the update finds nothing to change; post throws
    // and the edit is kept.
    void updateOfARowDeletedElsewhereFails()
    {
        Query q(m_connection.get());
        openPeople(q);
        m_connection->execute(QStringLiteral("delete from hl_People where id = 1"));
        q.edit();
        q.setValue(QStringLiteral("Pages"), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QCOMPARE(q.state(), DatasetState::Edit);
    }

    // Post must not commit or end a transaction it did not start. Leaving the scope without commit
    // rolls back, so Pages is back to its original 10.
    void postInsideAnOuterTransactionLeavesItOpen()
    {
        Query q(m_connection.get());
        openPeople(q);
        {
            Transaction tx(*m_connection);
            q.edit();
            q.setValue(QStringLiteral("Pages"), 77);
            q.post();
            QVERIFY(m_connection->inTransaction());
        } // rolled back
        QVERIFY(!m_connection->inTransaction());
        QCOMPARE(stored(QStringLiteral("select Pages from hl_People where id = 1")).toInt(), 10);
    }

    // After the committed insert there are three statuses. execute returns the number of rows
    // affected (3), and rollback brings them all back.
    void transactionsCommitAndRollBack()
    {
        {
            Transaction tx(*m_connection);
            m_connection->execute(QStringLiteral("insert into hl_Status (Name) values ('a')"));
            tx.commit();
        }
        m_connection->beginTransaction();
        QCOMPARE(m_connection->execute(QStringLiteral("delete from hl_Status")), 3);
        m_connection->rollback();
        QCOMPARE(stored(QStringLiteral("select count(*) from hl_Status")).toInt(), 3);
    }
};
LUMBREL_TEST(TestQueryEdit)
#include "tst_queryedit.moc"
