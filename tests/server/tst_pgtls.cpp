// TLS with a server that offers it: a connection string that requires encryption gets it;
// this machine's loopback is not encrypted otherwise.
#include "PgCluster.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"

#include <QtTest>

using testsupport::PgDatabase;

class TestPgTls : public QObject {
    Q_OBJECT
private slots:
    // Each row's "extra" text is appended to the connection string. The "required" row adds the
    // encryption setting and expects an encrypted session. The other row adds nothing and expects
    // the loopback connection to stay unencrypted.
    void encryptionAsTheConnectionStringAsks_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("required") << QStringLiteral("Use Encryption for Data=True;") << true;
        QTest::newRow("loopback, not required") << QString() << false;
    }
    void encryptionAsTheConnectionStringAsks()
    {
        QFETCH(QString, extra);
        QFETCH(bool, encrypted);
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        // Both rows need the server to have TLS switched on. If the server's own ssl setting is
        // not "on", neither row can prove anything, so the test is skipped instead of failing.
        if (testsupport::scalar(*database.connect(), QStringLiteral("show ssl")).toString() !=
            QLatin1String("on"))
            QSKIP("the test cluster offers no TLS (no openssl to make its certificate)");
        db::Connection connection;
        connection.setConnectionString(
            cluster->tcpConnectionString(database.name(), cluster->user(), cluster->password()) +
            extra);
        connection.open();
        // pg_stat_ssl has one row per backend. Filtering on pg_backend_pid() reports only this
        // connection's session, and any nonzero ssl value counts as encrypted.
        const QVariant ssl = testsupport::scalar(
            connection, QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"));
        QCOMPARE(ssl.toInt() != 0, encrypted);
    }
};
LUMBREL_TEST(TestPgTls)
#include "tst_pgtls.moc"
