// The libpq keywords a server connection string turns into: where it goes, who logs in, and
// which of TLS and GSSAPI encryption it asks for.
#include "TestRunner.h"
#include "platform/db/Driver.h"
#include "platform/db/PgConnInfo.h"

#include <QtTest>

namespace {

// The keywords as "key=value" words, without the three every connection carries alike.
QString render(const db::PgKeywords &keywords)
{
    // Drops connect_timeout, application_name and client_encoding, so each expected string lists
    // only what varies between rows. The other keywords keep their order and are joined by single
    // spaces.
    QStringList words;
    for (const auto &[key, value] : keywords) {
        if (key == "connect_timeout" || key == "application_name" || key == "client_encoding")
            continue;
        words << QString::fromUtf8(key + '=' + value);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestPgConnInfo : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a connection string with the keywords expected after render. A path in Data
    // Source means a socket folder, host:port splits into host and port, and a missing Initial
    // Catalog gives dbname=postgres.
    void keywordsOfEachKindOfDataSource_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("keywords");
        const QString p = QStringLiteral("Provider=PostgreSQL;");
        // Integrated security with no user gives no user or password keyword, and over a socket
        // both encryptions are off.
        QTest::newRow("socket folder, operating-system user: peer")
            << p + "Data Source=/run/pg:5433;Initial Catalog=cat;Integrated Security=SSPI;"
            << "host=/run/pg port=5433 dbname=cat sslmode=disable gssencmode=disable";
        QTest::newRow("default socket, no database")
            << p + "Integrated Security=SSPI;"
            << "dbname=postgres sslmode=disable gssencmode=disable";
        // Key and value are written in lower case here and still count as integrated security.
        // User ID and Password are then dropped, and a remote host gets prefer for both TLS and
        // GSSAPI.
        QTest::newRow("another host, operating-system user: GSSAPI, TLS when offered")
            << p + "Data Source=db.example.org;Initial Catalog=cat;integrated security=sspi;"
                   "User ID=ignored;Password=ignored;"
            << "host=db.example.org dbname=cat sslmode=prefer gssencmode=prefer";
        // The quotes let the password hold a semicolon, and the keyword carries it without the
        // quotes.
        QTest::newRow("another host, server login: TLS when offered, no GSSAPI")
            << p + "Data Source=db.example.org:6432;Initial Catalog=cat;User ID=anna;"
                   "Password=\"a;b\";"
            << "host=db.example.org port=6432 dbname=cat user=anna password=a;b sslmode=prefer "
               "gssencmode=disable";
        // Only the exact name counts as this machine, so this host keeps sslmode=prefer.
        QTest::newRow("a name that only begins like this machine")
            << p + "Data Source=localhost.example.org;User ID=anna;Password=x;"
            << "host=localhost.example.org dbname=postgres user=anna password=x sslmode=prefer "
               "gssencmode=disable";
        // The name is recognised in upper case too, and a host on this machine gets
        // sslmode=disable.
        QTest::newRow("this machine by name: no TLS")
            << p + "Data Source=LOCALHOST;Initial Catalog=cat;User ID=anna;Password=x;"
            << "host=LOCALHOST dbname=cat user=anna password=x sslmode=disable gssencmode=disable";
        // Over TCP to loopback, TLS stays off, while integrated security still prefers GSSAPI.
        QTest::newRow("loopback, operating-system user over TCP: GSSAPI")
            << p + "Data Source=127.0.0.1:5432;Initial Catalog=cat;Integrated Security=SSPI;"
            << "host=127.0.0.1 port=5432 dbname=cat sslmode=disable gssencmode=prefer";
        // The brackets are stripped, and the part after "]:" becomes the port. ::1 counts as
        // loopback, so TLS is off.
        QTest::newRow("IPv6 loopback with port")
            << p + "Data Source=[::1]:5433;User ID=anna;Password=x;"
            << "host=::1 port=5433 dbname=postgres user=anna password=x sslmode=disable "
               "gssencmode=disable";
        QTest::newRow("IPv6 address with port")
            << p + "Data Source=[2001:db8::5]:5433;User ID=anna;Password=x;"
            << "host=2001:db8::5 port=5433 dbname=postgres user=anna password=x sslmode=prefer "
               "gssencmode=disable";
        // Without brackets, the text after the last colon stays part of the host.
        QTest::newRow("bare IPv6 address: the last group is no port")
            << p + "Data Source=2001:db8::5;User ID=anna;Password=x;"
            << "host=2001:db8::5 dbname=postgres user=anna password=x sslmode=prefer "
               "gssencmode=disable";
        // Use Encryption for Data set to True or yes raises sslmode to require, for a remote host
        // and for loopback alike.
        QTest::newRow("encryption required, another host")
            << p + "Data Source=db.example.org;User ID=anna;Password=x;Use Encryption for "
                   "Data=True;"
            << "host=db.example.org dbname=postgres user=anna password=x sslmode=require "
               "gssencmode=disable";
        QTest::newRow("encryption required, loopback")
            << p + "Data Source=127.0.0.1:5432;User ID=anna;Password=x;Use Encryption for Data=yes;"
            << "host=127.0.0.1 port=5432 dbname=postgres user=anna password=x sslmode=require "
               "gssencmode=disable";
        // A socket path keeps both encryptions disabled even when encryption is asked for.
        QTest::newRow("encryption required, socket: nothing to encrypt")
            << p + "Data Source=/run/pg;Integrated Security=SSPI;Use Encryption for Data=True;"
            << "host=/run/pg dbname=postgres sslmode=disable gssencmode=disable";
        // False leaves loopback at its default, disable.
        QTest::newRow("encryption not required")
            << p + "Data Source=127.0.0.1;User ID=anna;Password=x;Use Encryption for Data=False;"
            << "host=127.0.0.1 dbname=postgres user=anna password=x sslmode=disable "
               "gssencmode=disable";
    }
    // After comparing the varying keywords, the test checks the full list for client_encoding=UTF8
    // and connect_timeout=10.
    void keywordsOfEachKindOfDataSource()
    {
        QFETCH(QString, connection);
        QFETCH(QString, keywords);
        const db::PgKeywords built =
            db::pgConnectionKeywords(db::ConnectionParams::parse(connection));
        QCOMPARE(render(built), keywords);
        QStringList rest;
        for (const auto &[key, value] : built)
            rest << QString::fromUtf8(key + '=' + value);
        QVERIFY(rest.contains(QStringLiteral("client_encoding=UTF8")));
        QVERIFY(rest.contains(QStringLiteral("connect_timeout=10")));
    }
};
LUMBREL_TEST(TestPgConnInfo)
#include "tst_pgconninfo.moc"
