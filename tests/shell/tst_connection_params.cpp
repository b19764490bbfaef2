#include "TestRunner.h"
#include "shell/ConnectionParams.h"

#include <QtTest>

class TestConnectionParams : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringList();
        QTest::newRow("separators only") << QStringLiteral(";;  ;") << QStringList();
        QTest::newRow("no trailing separator")
            << QStringLiteral("Provider=SQLite;User ID=Admin")
            << QStringList{QStringLiteral("Provider=SQLite"), QStringLiteral("User ID=Admin")};
        QTest::newRow("blank piece and two separators at the end")
            << QStringLiteral("A=1;   ;B=2;;")
            << QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")};
        QTest::newRow("items are trimmed, inner blanks kept")
            << QStringLiteral("  User ID = Admin ;\tPassword=;")
            << QStringList{QStringLiteral("User ID = Admin"), QStringLiteral("Password=")};
        QTest::newRow("padding of deciphered text")
            << QStringLiteral("A=1;") + QString(7, QChar(u'\0'))
            << QStringList{QStringLiteral("A=1")};
        QTest::newRow("item without equals")
            << QStringLiteral("garbage") << QStringList{QStringLiteral("garbage")};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        ConnectionParams params;
        params.Params << QStringLiteral("Old=1");
        params.ParseConnectionString(text);
        QCOMPARE(params.Params, items);
        QCOMPARE(params.ConnectionText, text);
    }

    void build_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QStringList() << QString();
        QTest::newRow("one") << QStringList{QStringLiteral("A=1")} << QStringLiteral("A=1;");
        QTest::newRow("two, empty value")
            << QStringList{QStringLiteral("A=1"), QStringLiteral("Password=")}
            << QStringLiteral("A=1;Password=;");
    }

    void build()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        ConnectionParams params;
        params.ConnectionText = QStringLiteral("stale");
        params.Params = items;
        params.BuildConnectionString();
        QCOMPARE(params.ConnectionText, text);
    }

    void setParam_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("existing keeps its place")
            << QStringLiteral("User ID") << QStringLiteral("Admin")
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User ID=Admin"),
                           QStringLiteral("Password=p")};
        QTest::newRow("new is appended")
            << QStringLiteral("Data Source") << QStringLiteral("/tmp/a.db")
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User ID=u"),
                           QStringLiteral("Password=p"), QStringLiteral("Data Source=/tmp/a.db")};
        QTest::newRow("empty value")
            << QStringLiteral("Password") << QString()
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User ID=u"),
                           QStringLiteral("Password=")};
        QTest::newRow("case differs: appended")
            << QStringLiteral("password") << QStringLiteral("q")
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User ID=u"),
                           QStringLiteral("Password=p"), QStringLiteral("password=q")};
        QTest::newRow("prefix matches the first item")
            << QStringLiteral("User") << QStringLiteral("v")
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User=v"),
                           QStringLiteral("Password=p")};
    }

    void setParam()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QStringList, items);
        ConnectionParams params;
        params.ParseConnectionString(QStringLiteral("Provider=X;User ID=u;Password=p"));
        params.SetParam(key, value);
        QCOMPARE(params.Params, items);
    }

    void removeParam_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("first of two")
            << QStringLiteral("Password")
            << QStringList{QStringLiteral("A=1"), QStringLiteral("Password=2")};
        QTest::newRow("absent") << QStringLiteral("B")
                                << QStringList{QStringLiteral("A=1"), QStringLiteral("Password=1"),
                                               QStringLiteral("Password=2")};
        QTest::newRow("case matters")
            << QStringLiteral("password")
            << QStringList{QStringLiteral("A=1"), QStringLiteral("Password=1"),
                           QStringLiteral("Password=2")};
    }

    void removeParam()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, items);
        ConnectionParams params;
        params.ParseConnectionString(QStringLiteral("A=1;Password=1;Password=2;"));
        params.RemoveParam(key);
        QCOMPARE(params.Params, items);
        QCOMPARE(params.ConnectionText, QStringLiteral("A=1;Password=1;Password=2;"));
    }

    void hasAndGet_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("value");
        QTest::newRow("present") << QStringLiteral("Data Source") << true
                                 << QStringLiteral("/home/me/Data.db");
        QTest::newRow("value trimmed, first equals")
            << QStringLiteral("Extra") << true << QStringLiteral("a = b");
        QTest::newRow("other case: has, but no value")
            << QStringLiteral("data source") << true << QString();
        QTest::newRow("empty value") << QStringLiteral("Password") << true << QString();
        QTest::newRow("absent") << QStringLiteral("Initial Catalog") << false << QString();
        QTest::newRow("item without equals") << QStringLiteral("Flag") << true << QString();
    }

    void hasAndGet()
    {
        QFETCH(QString, key);
        QFETCH(bool, has);
        QFETCH(QString, value);
        ConnectionParams params;
        params.ParseConnectionString(QStringLiteral(
            "Provider=SQLite;Data Source= /home/me/Data.db ;Password=;Extra=  a = b ;Flag"));
        QCOMPARE(params.HasParam(key), has);
        QCOMPARE(params.GetParam(key), value);
    }

    void trimDropsControlCharacters()
    {
        QCOMPARE(TrimText(QString::fromUtf8("\0 a b\t\r\n\0", 9)), QStringLiteral("a b"));
        QCOMPARE(TrimText(QString(8, QChar(u'\0'))), QString());
    }
};
LUMBREL_TEST(TestConnectionParams)
#include "tst_connection_params.moc"
