/*
 * Tests the shell's ConnectionParams, which keeps a connection string both as raw text
 * (ConnectionText) and as a list of trimmed key=value items (Params). ParseConnectionString fills
 * both from text, BuildConnectionString rewrites the text from the items, and SetParam,
 * RemoveParam, HasParam and GetParam edit or read the items only. Each data-driven case feeds its
 * _data table through one object. The last groups check that values written with SetParam survive
 * a build and reparse, and that the dialog's parser and the driver's db::ConnectionParams::parse
 * read the same strings the same way.
 */
#include "TestRunner.h"
#include "platform/db/Driver.h"
#include "shell/ConnectionParams.h"

#include <QtTest>

class TestConnectionParams : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // Each row is raw text and the items expected after parsing: the text is split on
        // semicolons, every piece is trimmed, and pieces left empty are dropped, so blank or
        // separator-only input yields no items.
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
        // Text recovered by Decipher carries NUL bytes up to the block size; here they trail after
        // the last separator, are trimmed away as control characters and leave no extra item.
        QTest::newRow("padding of deciphered text")
            << QStringLiteral("A=1;") + QString(7, QChar(u'\0'))
            << QStringList{QStringLiteral("A=1")};
        // A piece without an equals sign is still kept as an item; HasParam later treats it as a
        // key with no value.
        QTest::newRow("item without equals")
            << QStringLiteral("garbage") << QStringList{QStringLiteral("garbage")};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        ConnectionParams params;
        // The stale item proves that parsing replaces the list instead of appending to it.
        params.Params << QStringLiteral("Old=1");
        params.ParseConnectionString(text);
        QCOMPARE(params.Params, items);
        // ConnectionText keeps the input verbatim, padding and blanks included, not a rebuilt
        // form.
        QCOMPARE(params.ConnectionText, text);
    }

    void build_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        // Building puts a semicolon after every item, so one item gives "A=1;" and an empty list
        // gives empty text.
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
        // The stale text must be overwritten even when the list is empty.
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
        // All rows start from Provider=X, User ID=u and Password=p; a matching item is rewritten
        // in place, otherwise key=value is appended at the end.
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
        // Keys compare with case: "password" does not match "Password=p", so a second item is
        // added.
        QTest::newRow("case differs: appended")
            << QStringLiteral("password") << QStringLiteral("q")
            << QStringList{QStringLiteral("Provider=X"), QStringLiteral("User ID=u"),
                           QStringLiteral("Password=p"), QStringLiteral("password=q")};
        // The match is by key prefix: "User" finds "User ID=u" first, and that item is rewritten
        // whole as "User=v".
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
        // Starting from A=1;Password=1;Password=2;, only the first matching item goes, so one
        // Password item remains; an absent key or one differing in case leaves the list unchanged.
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
        // RemoveParam edits only the list; the text changes only when BuildConnectionString is
        // called.
        QCOMPARE(params.ConnectionText, QStringLiteral("A=1;Password=1;Password=2;"));
    }

    void hasAndGet_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("value");
        // GetParam splits at the first equals sign and trims the value, so "Extra=  a = b " gives
        // "a = b".
        QTest::newRow("present") << QStringLiteral("Data Source") << true
                                 << QStringLiteral("/home/me/Data.db");
        QTest::newRow("value trimmed, first equals")
            << QStringLiteral("Extra") << true << QStringLiteral("a = b");
        // HasParam ignores case but GetParam does not: "data source" is found yet reads back
        // empty.
        QTest::newRow("other case: has, but no value")
            << QStringLiteral("data source") << true << QString();
        QTest::newRow("empty value") << QStringLiteral("Password") << true << QString();
        QTest::newRow("absent") << QStringLiteral("Initial Catalog") << false << QString();
        // A bare item counts as present and reads as an empty value, the same as "Password=".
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

    // A value written by SetParam reads back as itself, in the dialog and in the driver, and
    // never adds or hides items; a plain value is written exactly as before.
    void valuesRoundTrip_data()
    {
        // Values with a semicolon, a leading quote of either kind, a double quote anywhere or
        // blanks at either end are wrapped in double quotes with each inner double quote doubled;
        // others, even with an equals sign or inner blanks, are written bare.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("secret") << QStringLiteral("Password=secret");
        QTest::newRow("empty") << QString() << QStringLiteral("Password=");
        QTest::newRow("inner blanks") << QStringLiteral("a b") << QStringLiteral("Password=a b");
        QTest::newRow("equals sign inside")
            << QStringLiteral("a=b=") << QStringLiteral("Password=a=b=");
        QTest::newRow("Cyrillic") << QStringLiteral("пароль") << QStringLiteral("Password=пароль");
        QTest::newRow("separator") << QStringLiteral("a;b") << QStringLiteral("Password=\"a;b\"");
        // Left bare, the semicolon would end the value and turn the rest into a separate Data
        // Source item; the checks below confirm the original Data Source still reads back.
        QTest::newRow("separator and an item")
            << QStringLiteral("x;Data Source=/evil.db")
            << QStringLiteral("Password=\"x;Data Source=/evil.db\"");
        QTest::newRow("leading double quote")
            << QStringLiteral("\"abc") << QStringLiteral("Password=\"\"\"abc\"");
        QTest::newRow("leading single quote")
            << QStringLiteral("'abc'") << QStringLiteral("Password=\"'abc'\"");
        QTest::newRow("quotes inside")
            << QStringLiteral("a\"b'c") << QStringLiteral("Password=\"a\"\"b'c\"");
        QTest::newRow("only a quote")
            << QStringLiteral("\"") << QStringLiteral("Password=\"\"\"\"");
        QTest::newRow("leading and trailing blanks")
            << QStringLiteral("  a ") << QStringLiteral("Password=\"  a \"");
        // Every rule at once: blanks at both ends, both quote kinds, a separator and an equals
        // sign; only the double quotes are doubled.
        QTest::newRow("all at once")
            << QStringLiteral(" '\";=;\"' ") << QStringLiteral("Password=\" '\"\";=;\"\"' \"");
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        ConnectionParams params;
        params.ParseConnectionString(
            QStringLiteral("Provider=SQLite;User ID=u;Password=old;Data Source=/home/me/Data.db"));
        params.SetParam(QStringLiteral("Password"), value);
        params.SetParam(QStringLiteral("User ID"), value);
        // Password was already the third item, so SetParam replaced it at index 2 rather than
        // appending.
        QCOMPARE(params.Params.at(2), written);
        params.BuildConnectionString();

        ConnectionParams reread;
        // A fresh object reparses the built text; equal item lists mean the quoting survived a
        // full build and parse.
        reread.ParseConnectionString(params.ConnectionText);
        QCOMPARE(reread.Params, params.Params);
        QCOMPARE(reread.GetParam(QStringLiteral("Password")), value);
        QCOMPARE(reread.GetParam(QStringLiteral("User ID")), value);
        QCOMPARE(reread.GetParam(QStringLiteral("Data Source")),
                 QStringLiteral("/home/me/Data.db"));

        // The driver's own parser must decode the same quoted text to the raw value and leave
        // Provider and Data Source untouched.
        const db::ConnectionParams driver = db::ConnectionParams::parse(params.ConnectionText);
        QCOMPARE(driver.value(QStringLiteral("Password")), value);
        QCOMPARE(driver.value(QStringLiteral("User ID")), value);
        QCOMPARE(driver.value(QStringLiteral("Data Source")), QStringLiteral("/home/me/Data.db"));
        QCOMPARE(driver.value(QStringLiteral("Provider")), QStringLiteral("SQLite"));
    }

    // Strings written by hand or by other programs: the dialog and the driver take the same
    // items and the same value for every key.
    void dialogAndDriverAgree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("items");
        // Each row gives raw text, a key, the value both parsers must return and the dialog's item
        // count; with a duplicate key the first item wins.
        QTest::newRow("duplicate key: the first wins")
            << QStringLiteral("Password=1;User ID=u;Password=2;") << QStringLiteral("Password")
            << QStringLiteral("1") << 3;
        QTest::newRow("duplicate key, the first without a value")
            << QStringLiteral("Password;Password=2") << QStringLiteral("Password") << QString()
            << 2;
        // Lookup is by prefix, so "PasswordHint=h" answers for Password before "Password=p", and
        // the driver gives the same "h".
        QTest::newRow("longer key first") << QStringLiteral("PasswordHint=h;Password=p")
                                          << QStringLiteral("Password") << QStringLiteral("h") << 2;
        // Double quotes may hold a semicolon and escape a quote by doubling it; blanks around the
        // key, the equals sign and the quoted value are dropped.
        QTest::newRow("double quotes")
            << QStringLiteral("A=1; Password = \"a;b\"\"c\" ;B=2") << QStringLiteral("Password")
            << QStringLiteral("a;b\"c") << 3;
        // Single quotes work the same way, with two single quotes standing for one.
        QTest::newRow("single quotes")
            << QStringLiteral("Password='it''s;';B=2") << QStringLiteral("Password")
            << QStringLiteral("it's;") << 2;
        // Text after a closing quote, here "b", is discarded from the value.
        QTest::newRow("text after the closing quote")
            << QStringLiteral("Password=\"a\"b;B=2") << QStringLiteral("Password")
            << QStringLiteral("a") << 2;
        // A quote not at the start of a value is an ordinary character, and B=" is just one more
        // item, giving two.
        QTest::newRow("quote inside a plain value")
            << QStringLiteral("Password=a\"b;B=\"") << QStringLiteral("Password")
            << QStringLiteral("a\"b") << 2;
        // An unclosed quote runs to the end of the text, but trailing separators and blanks are
        // not part of the value, leaving "x;B=2" and two items.
        QTest::newRow("quote never closed takes the rest")
            << QStringLiteral("A=1;Password=\"x;B=2; ;") << QStringLiteral("Password")
            << QStringLiteral("x;B=2") << 2;
        // NUL padding after a quoted value is dropped, so only one item is counted.
        QTest::newRow("padding of deciphered text")
            << QStringLiteral("Password=\"p;\";") + QString(5, QChar(u'\0'))
            << QStringLiteral("Password") << QStringLiteral("p;") << 1;
    }

    void dialogAndDriverAgree()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, items);
        ConnectionParams params;
        params.ParseConnectionString(text);
        QCOMPARE(int(params.Params.size()), items);
        QCOMPARE(params.GetParam(key), value);
        QCOMPARE(db::ConnectionParams::parse(text).value(key), value);
        // Building and reading again changes nothing.
        params.BuildConnectionString();
        ConnectionParams again;
        again.ParseConnectionString(params.ConnectionText);
        QCOMPARE(again.Params, params.Params);
        // The rebuilt text must still give the driver the same value.
        QCOMPARE(db::ConnectionParams::parse(params.ConnectionText).value(key), value);
    }

    void trimDropsControlCharacters()
    {
        // TrimText strips NULs, blanks, tabs and line breaks from both ends but keeps the inner
        // blank; the explicit length 9 keeps the embedded NULs in the string.
        QCOMPARE(TrimText(QString::fromUtf8("\0 a b\t\r\n\0", 9)), QStringLiteral("a b"));
        // Text made only of NULs trims to empty.
        QCOMPARE(TrimText(QString(8, QChar(u'\0'))), QString());
    }
};
LUMBREL_TEST(TestConnectionParams)
#include "tst_connection_params.moc"
