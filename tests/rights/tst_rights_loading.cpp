/*
 * Checks how TRightChecker loads a user's rights and administrator flag from the database. init
 * gives each test its own database and connection. It empties _objects and fills it with one live
 * object for each of several type ids, plus a deleted one, and adds a guest user 2 beside user 1;
 * cleanup frees both. The tests read which objects are listed and feed the loaded rights to
 * CheckAction. They also break the database to see that a failed load throws and leaves the
 * checker as it was.
 */
#include "DatabaseTrouble.h"
#include "PgCluster.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "rights/ActionObjectLinker.h"
#include "rights/RightChecker.h"

#include <QAction>
#include <QtTest>

class TestRightsLoading : public QObject {
    Q_OBJECT
    testsupport::TestDatabase *m_db = nullptr;
    db::Connection *m_connection = nullptr;

private slots:
    void init()
    {
        m_db = new testsupport::TestDatabase;
        m_connection = new db::Connection;
        m_connection->setConnectionString(m_db->connectionString());
        m_connection->open();
        // Emptying _objects first means the listed names depend only on the rows inserted below.
        m_connection->execute(QStringLiteral("delete from _objects"));
        m_connection->execute(QStringLiteral(
            "insert into _users (id, Login, IsAdmin, Del) values (2, 'Guest', 0, 0)"));
        // Type ids 1, 2, 3, 4, 8 and 9 get one live object each; Gone has type 1 but Del -1.
        m_connection->execute(QStringLiteral(
            "insert into _objects (Name, LocalName, Del, ObjectsTypes_id) values "
            "('hl_Books', 'Книги', 0, 1), ('Title', 'Название', 0, 2), ('lnk', 'Связь', 0, 3), "
            "('Journal', 'Журнал', 0, 4), ('calc', 'Расчёт', 0, 8), ('sel', 'Выбор', 0, 9), "
            "('Gone', 'Удалено', -1, 1)"));
    }
    void cleanup()
    {
        // The connection is deleted before the database it was opened on.
        delete m_connection;
        delete m_db;
    }

    void liveObjectsOfRightKindsListed()
    {
        db::Query query(m_connection);
        TRightChecker checker;
        checker.LoadRights(query, 2);
        QVERIFY(!checker.IsAdmin);
        QStringList names;
        for (const TUserRight &right : checker.Rights) {
            names << right.Name;
            QCOMPARE(right.Level, 2);
        }
        // Only types 1 and 4 are listed, in the order inserted, and Gone is left out by its Del
        // flag though its type would qualify.
        QCOMPARE(names, (QStringList{"hl_Books", "Journal"}));
        QCOMPARE(checker.Rights.front().LocalName, QStringLiteral("Книги"));
        QCOMPARE(checker.Rights.front().ObjectTypeId, 1);
        QCOMPARE(checker.Rights.back().ObjectTypeId, 4);
        // LoadRights leaves the query it was given closed.
        QVERIFY(!query.isOpen());

        checker.LoadRights(query, 2); // appends: the list is not cleared first
        QCOMPARE(checker.Rights.size(), size_t(4));
    }

    void adminFlag_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<bool>("admin");
        QTest::newRow("admin") << 1 << true;
        QTest::newRow("guest") << 2 << false;
        // An id that matches no user reads as not an administrator, without an error.
        QTest::newRow("no user") << -1 << false;
    }
    void adminFlag()
    {
        QFETCH(int, userId);
        QFETCH(bool, admin);
        db::Query query(m_connection);
        TRightChecker checker;
        checker.LoadRights(query, userId);
        QCOMPARE(checker.IsAdmin, admin);
    }

    void loadedRightsGuardActions()
    {
        db::Query query(m_connection);
        TRightChecker checker;
        checker.LoadRights(query, 2);
        QAction books, title;
        // Upper-case HL_BOOKS still matches hl_Books. Title has type 2, which is not among the
        // loaded rights, so its action goes off.
        CheckAction(checker, &books, 1, QStringLiteral("HL_BOOKS"), QString());
        CheckAction(checker, &title, 2, QStringLiteral("Title"), QString());
        QVERIFY(books.isEnabled());
        QVERIFY(!title.isEnabled());
    }

    void failureReachesTheCallerAndChangesNothing_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged page") << "damage"
                                      << "database disk image is malformed";
        QTest::newRow("no objects table")
            << "drop"
            << (testsupport::testEngineIsServer() ? "relation \"_objects\" does not exist"
                                                  : "no such table: _objects");
    }
    // Start-up falls back on a failed load, so the error reaches it and the checker keeps
    // what it held: the administrator flag is read before the objects.
    void failureReachesTheCallerAndChangesNothing()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, reason);
        if (trouble == QLatin1String("damage"))
            LUMBREL_EMBEDDED_ONLY("a damaged page of the file: the embedded engine's trouble");
        if (trouble == QLatin1String("damage"))
            testsupport::damageTable(*m_connection, m_db->path(), QStringLiteral("_objects"));
        else
            m_connection->execute(QStringLiteral("drop table _objects"));
        db::Query query(m_connection);
        TRightChecker checker;
        // A right held before the load must come through the failure untouched.
        checker.Rights.push_back(TUserRight{QStringLiteral("kept"), QString(), 1, 2});
        try {
            checker.LoadRights(query, 1);
            QFAIL("no error");
        } catch (const db::DbError &error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        // User 1 is an administrator, yet the flag stays false after the failed load.
        QVERIFY(!checker.IsAdmin);
        QCOMPARE(checker.Rights.size(), size_t(1));
        QCOMPARE(checker.Rights.front().Name, QStringLiteral("kept"));
    }
};
LUMBREL_TEST(TestRightsLoading)
#include "tst_rights_loading.moc"
