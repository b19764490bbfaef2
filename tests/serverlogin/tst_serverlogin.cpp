// Start-up on a server catalogue: the server checks the login, the catalogue's user is found
// by it, and the server password is never kept.
#include "PgCluster.h"
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "shell/ConnectInfo.h"
#include "shell/f_Connect.h"
#include "tst_connect_fixture.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace connecttest;
using testsupport::PgDatabase;

class TestServerLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    ConnectOptions options(const QStringList &arguments) const
    {
        ConnectOptions o;
        o.arguments = arguments;
        o.programFolder = m_dir.path(); // no Data.db there
        o.shiftHeld = [] { return false; };
        return o;
    }

private slots:
    void init() { resetState(); }
    void cleanup() { resetState(); }

    void commandLineLogsIntoTheServerAndForgetsThePassword_data()
    {
        QTest::addColumn<bool>("integrated");
        QTest::newRow("server login and password") << false;
        QTest::newRow("operating-system user") << true;
    }
    void commandLineLogsIntoTheServerAndForgetsThePassword()
    {
        QFETCH(bool, integrated);
        LUMBREL_REQUIRE_PG(cluster);
        const QString role =
            QStringLiteral("anna_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        cluster->admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'секрет;1' IN ROLE "
                                      "lumbrel_users")
                           .arg(role));
        {
            PgDatabase database(cluster, true);
            const QString login = integrated ? cluster->user() : role;
            auto owner = database.connect();
            owner->execute(QStringLiteral("insert into _users (id, Login, Staff_ID, IsAdmin, Del) "
                                          "values (7, '%1', NULL, 0, 0)")
                               .arg(login.toUpper()));
            const QString text = integrated
                                     ? cluster->socketConnectionString(database.name())
                                     : cluster->tcpConnectionString(database.name(), role,
                                                                    QStringLiteral("секрет;1"));
            testsupport::RecordingMessages messages;
            Answerer answers;
            db::Connection connection;
            QVERIFY(ResolveConnection(connection, options({text})));
            QVERIFY(answers.seen.isEmpty());
            QCOMPARE(connection.provider(), QStringLiteral("PostgreSQL"));
            QCOMPARE(ConnectInfo.UserId, 7);
            QCOMPARE(ConnectInfo.Login, login.toUpper());
            const QString stored = storedText();
            QVERIFY2(stored.contains(QStringLiteral("Provider=PostgreSQL")), qPrintable(stored));
            QVERIFY2(!stored.contains(QStringLiteral("Password"), Qt::CaseInsensitive),
                     qPrintable(stored));
            QVERIFY(!stored.contains(QStringLiteral("секрет")));
            connection.close();
            ConnectInfo.Connection = nullptr;
        }
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }

    void wrongServerPasswordIsAFailedConnection()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        testsupport::RecordingMessages messages;
        Answerer answers;
        // The dialog after the failed command line, then the empty one of the last source.
        for (int i = 0; i < 2; ++i)
            answers.then([](QDialog &dialog) {
                dialog.reject();
                return dialog.result();
            });
        db::Connection connection;
        const QString text = cluster->tcpConnectionString(database.name(), cluster->user(),
                                                          QStringLiteral("not-the-password"));
        QVERIFY(!ResolveConnection(connection, options({text})));
        QVERIFY(!connection.isOpen());
        QCOMPARE(answers.seen,
                 QStringList({QStringLiteral("FConnect"), QStringLiteral("FConnect")}));
        QVERIFY(!messages.messages.isEmpty());
        QVERIFY(storedText().isEmpty());
    }
};
LUMBREL_TEST(TestServerLogin)
#include "tst_serverlogin.moc"
