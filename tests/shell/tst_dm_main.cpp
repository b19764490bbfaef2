/*
 * Checks the TdmMain data module in three ways. Startup must run the caller's steps in order and
 * stop after a failed connection. The query helpers run against a temporary test database and keep
 * begin and end waits balanced. AccessDateLiteral must format dates for SQL text. Each test builds
 * its own module, and the first one also checks that building a module points the global dmMain at
 * it.
 */
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "shell/dm_main.h"

#include <QtTest>

class TestDmMain : public QObject {
    Q_OBJECT
private slots:
    void startupRunsInOrder()
    {
        testsupport::TestDatabase database;
        TdmMain module;
        QCOMPARE(dmMain, &module);
        QStringList steps;
        TdmMain::StartupSteps startup;
        startup.showSplash = [&] { steps << "splash"; };
        // The connection step gets the module's own connection and opens it on the temporary
        // database. Returning true lets startup go on to the theme step.
        startup.resolveConnection = [&](db::Connection &connection,
                                        const TdmMain::CompleteStart &) {
            steps << "connect";
            connection.setConnectionString(database.connectionString());
            connection.open();
            return true;
        };
        // User id 1 is the row the test database treats as administrator, which is why
        // RightChecker reports IsAdmin below.
        startup.userId = [] { return 1; };
        startup.applyTheme = [&] { steps << "theme"; };
        QVERIFY(module.Startup(startup));
        QVERIFY(module.Connected);
        QCOMPARE(steps, (QStringList{"splash", "connect", "theme"}));
        QVERIFY(module.RightChecker);
        QVERIFY(module.RightChecker->IsAdmin);
    }

    void failedConnectionStopsStartup()
    {
        // No database is needed here because the connection step fails before anything is opened.
        TdmMain module;
        QStringList steps;
        TdmMain::StartupSteps startup;
        startup.showSplash = [&] { steps << "splash"; };
        startup.resolveConnection = [&](db::Connection &, const TdmMain::CompleteStart &) {
            steps << "connect";
            return false;
        };
        // This step is set even though it must not run. The expected steps end at connect, so a
        // theme step after a failed connection would show up in steps.
        startup.applyTheme = [&] { steps << "theme"; };
        QVERIFY(!module.Startup(startup));
        QVERIFY(!module.Connected);
        // No rights object is made when there is no connection.
        QVERIFY(!module.RightChecker);
        QCOMPARE(steps, (QStringList{"splash", "connect"}));
    }

    void queriesOnTheConnection()
    {
        testsupport::TestDatabase database;
        testsupport::RecordingMessages messages;
        TdmMain module;
        module.Connection.setConnectionString(database.connectionString());
        module.Connection.open();
        // The update has no where clause, so the count of 1 means the test database holds one user
        // row.
        QCOMPARE(module.ExecSQL(QStringLiteral("update _users set Del = 0")), 1);
        // Passing true opens the query at once. The wait is begun and ended around the open, so
        // one wait is counted and the depth is back at 0.
        auto query = module.NewQuery(QStringLiteral("select Login from _users"), true);
        QVERIFY(query->isOpen());
        QCOMPARE(query->value(QStringLiteral("Login")).toString(), QStringLiteral("Admin"));
        QCOMPARE(messages.waitCount, 1);
        QCOMPARE(messages.waitDepth, 0);
        // Passing false builds the query without opening it.
        auto closed = module.NewQuery(QStringLiteral("select 1"), false);
        QVERIFY(!closed->isOpen());
        bool failed = false;
        // A failing statement must throw db::DbError and still end the wait it began, so the depth
        // is 0 again afterwards.
        try {
            module.NewQuery(QStringLiteral("select nothing from nowhere"), true);
        } catch (const db::DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(messages.waitDepth, 0);

        // Id 1 gives a row with IsAdmin set. Id -1 matches no user, so the query comes back empty.
        module.OpenIsAdmin(1);
        QVERIFY(module.qryIsAdmin.fieldByName(QStringLiteral("IsAdmin")).asBoolean());
        module.OpenIsAdmin(-1);
        QVERIFY(module.qryIsAdmin.isEmpty());
        module.OpenStaff(-1);
        QVERIFY(module.qryStaff.isEmpty());
        // The text is compared with its CR LF breaks and trailing spaces, so any reformatting of
        // the SQL fails this check.
        QCOMPARE(
            module.qryStaff.sql(),
            QStringLiteral("select id, Department_id, Name, Patronymic, Family\r\nfrom OK_Staff "
                           "\r\nwhere id = (select staff_id from _users where id = :uid)\r\n "));
    }

    void accessDateLiteral()
    {
        // A value with a time of day keeps its date: a time alone would compare as 1899-12-30.
        const QDate day(2024, 3, 5);
        // Midnight gives the date alone. Any other time adds hours, minutes and seconds, and the
        // date is written day first with dots.
        QCOMPARE(AccessDateLiteral(QDateTime(day, QTime(0, 0))),
                 QStringLiteral("CDate('05.03.2024')"));
        QCOMPARE(AccessDateLiteral(QDateTime(day, QTime(14, 30))),
                 QStringLiteral("CDate('05.03.2024 14:30:00')"));
    }
};
LUMBREL_TEST(TestDmMain)
#include "tst_dm_main.moc"
