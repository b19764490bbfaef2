/*
 * Checks the object and row limits that a TRightConstraints loads from a small catalogue. Each
 * test builds a fresh RightsFixture, sets the guest's levels in _Right_Objects and points the
 * constraints at the fixture's connection. LoadForObject fills the object level, the user's
 * administrator flag and, on request, saved filter ids. LoadForName sets NamedLevel and RightName.
 * RowCondition turns the named level into text appended after a where clause, and visibleIds runs
 * that text against hl_People to see which of the three people remain.
 */
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "rights/RightConstraints.h"

#include <QtTest>
#include <memory>

namespace {

// A fresh catalogue with a guest (user 2) whose rights on "hl_People" (2506) are set per test,
// and three people of whom _Right_Rows lets the guest see two.
struct RightsFixture {
    testsupport::TestDatabase file;
    std::unique_ptr<db::Connection> connection = std::make_unique<db::Connection>();
    // For object 2506 the guest's row list holds people 1 and 3, while person 2 is listed only for
    // user 1. Object 9100 has a name containing an apostrophe (doubled in the literal), and the
    // guest's row list there holds only id 2. The guest has no _Right_Objects row yet.
    RightsFixture()
    {
        connection->setConnectionString(file.connectionString());
        connection->open();
        connection->execute(QStringLiteral(
            "insert into _users (id, Login, IsAdmin) values (2, 'Гость', 0);"
            "insert into hl_People (id, FIO) values (1, 'А'), (2, 'Б'), (3, 'В');"
            "insert into _Right_Rows (object_id, user_id, row_id) values "
            "(2506, 2, 1), (2506, 2, 3), (2506, 1, 2);"
            "insert into _objects (id, Name, LocalName) values (9100, 'Отчёт''s', 'x');"
            "insert into _Right_Rows (object_id, user_id, row_id) values (9100, 2, 2)"));
    }
    // Deleting first keeps one row per object and user, however often a test calls it.
    void setLevel(int objectId, int level)
    {
        connection->execute(
            QStringLiteral("delete from _Right_Objects where object_id = %1 and user_id = 2;"
                           "insert into _Right_Objects (object_id, user_id, Level) "
                           "values (%1, 2, %2)")
                .arg(objectId)
                .arg(level));
    }
    QList<int> visibleIds(const TRightConstraints &rights, const QString &alias)
    {
        db::Query q(connection.get());
        q.setParamCheck(false);
        // An empty alias drops the prefix from both the column and the table, matching
        // RowCondition's bare form; where 1 = 1 gives the condition's leading and something to
        // follow. For example, alias [Table_0] at level 0 gives: select [Table_0].id from
        // hl_People AS [Table_0] where 1 = 1 and 1 = 0 order by 1.
        const QString table = alias.isEmpty() ? QString() : QStringLiteral(" AS ") + alias;
        q.setSql(QStringLiteral("select ") + (alias.isEmpty() ? QString() : alias + ".") +
                 QStringLiteral("id from hl_People") + table + QStringLiteral(" where 1 = 1") +
                 rights.RowCondition(alias) + QStringLiteral(" order by 1"));
        q.open();
        QList<int> ids;
        for (q.first(); !q.eof(); q.next())
            ids << int(q.field(0).asInteger());
        return ids;
    }
};

} // namespace

class TestRightConstraints : public QObject {
    Q_OBJECT
private slots:
    void initialValues()
    {
        TRightConstraints r;
        QCOMPARE(r.RightsObjectId, -1);
        QCOMPARE(r.ObjectLevel, 0);
        QCOMPARE(r.NamedLevel, 2);
        QCOMPARE(r.RowIds.GetCount(), 0);
        QVERIFY(!r.IsAdmin);
        QVERIFY(r.RightName.isEmpty());
        QVERIFY(!r.CollectRowIds);
    }

    void loadForObjectGrantsTheObject()
    {
        RightsFixture f;
        TRightConstraints r;
        r.SetConnection(f.connection.get());
        r.UserId = 2;
        r.LoadForObject(); // no object: nothing runs, nothing changes
        QCOMPARE(r.ObjectLevel, 0);
        // The guest has no _Right_Objects row for 2506, which loads as level 2. The id 5 added
        // beforehand must be gone afterwards, because LoadForObject clears RowIds and there is no
        // filter for this pair.
        r.RightsObjectId = 2506;
        r.CollectRowIds = true;
        r.RowIds.Add(5);
        r.LoadForObject();
        QCOMPARE(r.ObjectLevel, 2);
        QVERIFY(!r.IsAdmin); // the guest is no administrator
        QCOMPARE(r.RowIds.GetCount(), 0);
        // Changing only the user on the same object rereads the administrator flag from user 1's
        // record.
        r.UserId = 1;
        r.LoadForObject();
        QCOMPARE(r.ObjectLevel, 2);
        QVERIFY(r.IsAdmin);
        QCOMPARE(r.RowIds.GetCount(), 0);
    }

    // The saved filters named for the user on the object (_Right_Objects.RFI) are gathered
    // when asked; the administrator flag is the user's own.
    void rowFiltersOfTheUser_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("collect");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("ids");
        QTest::newRow("guest") << 2 << true << false << "(7)";
        QTest::newRow("guest, not collected") << 2 << false << false << "";
        QTest::newRow("administrator") << 1 << true << true << "(9)";
        // A user with no rows still loads level 2, with no administrator flag and no ids.
        QTest::newRow("unknown user") << 77 << true << false << "";
    }
    void rowFiltersOfTheUser()
    {
        QFETCH(int, user);
        QFETCH(bool, collect);
        QFETCH(bool, admin);
        QFETCH(QString, ids);
        RightsFixture f;
        // Only the 2580 row for the chosen user may be read; the 2581 and 2506 rows would show up
        // as extra ids if other objects' filters were mixed in.
        f.connection->execute(
            QStringLiteral("insert into _Right_Objects (object_id, user_id, Level, RFI) values "
                           "(2580, 2, 2, 7), (2580, 1, 2, 9), (2581, 2, 2, 8), (2506, 2, 1, 6)"));
        TRightConstraints r;
        r.SetConnection(f.connection.get());
        r.UserId = user;
        r.RightsObjectId = 2580;
        r.CollectRowIds = collect;
        r.LoadForObject();
        QCOMPARE(r.ObjectLevel, 2);
        QCOMPARE(r.IsAdmin, admin);
        QCOMPARE(r.RowIds.AsText(), ids);
    }

    void rowConditionTexts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("text");
        // Levels at or below 0 give a condition that is never true. Level 1 gives a subquery on
        // the rights function, with the name's apostrophe doubled and the user id. Level 2 and
        // above give no condition. The two spaces after in are part of the expected text.
        QTest::newRow("none") << 0 << "[Table_0]"
                              << " and 1 = 0";
        QTest::newRow("below none") << -3 << ""
                                    << " and 1 = 0";
        QTest::newRow("restricted, alias")
            << 1 << "[Table_0]"
            << " and [Table_0].id in  (select id from dbo._GetRightRows ('Люди''s', 7))";
        QTest::newRow("restricted, no alias")
            << 1 << ""
            << " and id in  (select id from dbo._GetRightRows ('Люди''s', 7))";
        QTest::newRow("full") << 2 << "[Table_0]"
                              << "";
        QTest::newRow("above full") << 5 << ""
                                    << "";
    }
    void rowConditionTexts()
    {
        QFETCH(int, level);
        QFETCH(QString, alias);
        QFETCH(QString, text);
        TRightConstraints r;
        r.RightName = QStringLiteral("Люди's");
        r.UserId = 7;
        r.NamedLevel = level;
        QCOMPARE(r.RowCondition(alias), text);
    }

    void namedLevels_data()
    {
        QTest::addColumn<int>("stored"); // -1: no _Right_Objects row
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<int>>("ids");
        // Stored -1 writes no row, which loads as full right, so all three people show.
        QTest::newRow("no row: full") << -1 << false << 2 << QList<int>{1, 2, 3};
        QTest::newRow("none") << 0 << false << 0 << QList<int>{};
        QTest::newRow("restricted") << 1 << false << 1 << QList<int>{1, 3};
        QTest::newRow("full") << 2 << false << 2 << QList<int>{1, 2, 3};
        // IsAdmin set by hand wins over a stored level of 0.
        QTest::newRow("administrator keeps the full right")
            << 0 << true << 2 << QList<int>{1, 2, 3};
    }
    void namedLevels()
    {
        QFETCH(int, stored);
        QFETCH(bool, admin);
        QFETCH(int, level);
        QFETCH(QList<int>, ids);
        RightsFixture f;
        if (stored >= 0)
            f.setLevel(2506, stored);
        TRightConstraints r;
        r.SetConnection(f.connection.get());
        r.UserId = 2;
        r.IsAdmin = admin;
        r.LoadForName(QStringLiteral("hl_People"));
        QCOMPARE(r.RightName, QStringLiteral("hl_People"));
        QCOMPARE(r.NamedLevel, level);
        // The aliased and bare forms of the condition must select the same people.
        QCOMPARE(f.visibleIds(r, QStringLiteral("[Table_0]")), ids);
        QCOMPARE(f.visibleIds(r, QString()), ids);
    }

    void emptyNameRunsNothing()
    {
        TRightConstraints r; // no connection: any query would throw
        r.NamedLevel = 0;
        r.RightName = QStringLiteral("old");
        // An empty name resets NamedLevel to 2 and clears RightName without any query.
        r.LoadForName(QString());
        QCOMPARE(r.NamedLevel, 2);
        QVERIFY(r.RightName.isEmpty());
    }

    void nameWithAQuoteIsALiteral()
    {
        RightsFixture f;
        f.setLevel(9100, 1);
        TRightConstraints r;
        r.SetConnection(f.connection.get());
        r.UserId = 2;
        // Level 1 on object 9100 limits hl_People ids to that object's row list for the guest,
        // which holds only id 2.
        r.LoadForName(QStringLiteral("Отчёт's"));
        QCOMPARE(r.NamedLevel, 1);
        QCOMPARE(f.visibleIds(r, QString()), QList<int>{2});
        r.LoadForName(QStringLiteral("x' or '1'='1"));
        QCOMPARE(r.NamedLevel, 2); // no such object, and no injected row
    }

    void levelFunctionOnTheEmbeddedEngine()
    {
        RightsFixture f;
        f.setLevel(2506, 1);
        db::Query q(f.connection.get());
        // The function must resolve with and without the dbo prefix. The guest has level 1 set;
        // user 1 has no row and reads 2.
        q.setSql(QStringLiteral("select dbo._GetRightForObject(2506, 2) AS a, "
                                "_GetRightForObject(2506, 1) AS b"));
        q.open();
        QCOMPARE(q.value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(q.value(QStringLiteral("b")).toInt(), 2);
    }

    void missingRightsTableIsADbError()
    {
        RightsFixture f;
        // With the table gone, LoadForName must raise db::DbError instead of settling on a default
        // level.
        f.connection->execute(QStringLiteral("drop table _Right_Objects"));
        TRightConstraints r;
        r.SetConnection(f.connection.get());
        r.UserId = 2;
        QVERIFY_THROWS_EXCEPTION(db::DbError, r.LoadForName(QStringLiteral("hl_People")));
    }
};
LUMBREL_TEST(TestRightConstraints)
#include "tst_right_constraints.moc"
