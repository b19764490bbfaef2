/*
 * Checks JetTranslator, which rewrites Access-dialect SQL into text for SQLite, or for PostgreSQL
 * when asked, and the helpers that split server scripts and collect parameter names. Each row
 * pairs an input with the exact expected output, so any change in spacing or parentheses shows.
 * The SQLite rows run once through the static translateText and twice through one instance, so a
 * repeated translation must match a fresh one. Text inside strings, quoted or bracketed names and
 * comments is expected unchanged throughout.
 */
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/PgDriver.h"
#include "platform/db/SqlTokenizer.h"

#include <QtTest>

using namespace db;

class TestJetTranslator : public QObject {
    Q_OBJECT
private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        // For SQLite, brackets are kept; only the constructs the later rows test change.
        QTest::newRow("plain text unchanged")
            << "select [T].id, [T].[Name] from [People] AS [T] where [T].Del = 0"
            << "select [T].id, [T].[Name] from [People] AS [T] where [T].Del = 0";
        // true and false become -1 and 0, the values stored for booleans.
        QTest::newRow("true literal") << "select o.*, true AS Visible from o"
                                      << "select o.*, -1 AS Visible from o";
        QTest::newRow("false, any case") << "where x = FALSE or y = True"
                                         << "where x = 0 or y = -1";
        QTest::newRow("true in a string stays") << "select 'true', [true], \"false\" from t"
                                                << "select 'true', [true], \"false\" from t";
        QTest::newRow("true in comments stays") << "select 1 /* true */ -- false\r\nfrom t"
                                                << "select 1 /* true */ -- false\r\nfrom t";
        // After a dot, true names a column and is left alone.
        QTest::newRow("column named true after a dot") << "select t.true from t"
                                                       << "select t.true from t";
        QTest::newRow("owner prefix") << "select dbo._GetRightForObject(o.id, 1 ) Level from o"
                                      << "select _GetRightForObject(o.id, 1 ) Level from o";
        QTest::newRow("owner prefix in a sub-select")
            << "id in (select id from dbo.People where x = 1)"
            << "id in (select id from People where x = 1)";
        // This is the expected form of a two-argument _GetRightRows: a sub-select on the rights
        // tables, with the name argument filling %1 and the user argument %2.
        const QString rightRows =
            QStringLiteral("(select rr.row_id AS id from _Right_Rows AS rr inner join _objects "
                           "AS rob on rob.id = rr.object_id where rob.Name = (%1) and "
                           "rr.user_id = (%2))");
        QTest::newRow("right rows function becomes a sub-select")
            << " and [Table_0].id in  (select id from dbo._GetRightRows ('x', 1))"
            << " and [Table_0].id in  (select id from " + rightRows.arg("'x'", "1") + ")";
        // A doubled quote inside the string argument must not end the argument early.
        QTest::newRow("right rows without owner, quote in the name, any case")
            << "id in (select id from _getrightrows('O''Hara',7))"
            << "id in (select id from " + rightRows.arg("'O''Hara'", "7") + ")";
        QTest::newRow("right rows in a join")
            << "select t.* from t join _GetRightRows('x', 2) r on r.id = t.id"
            << "select t.* from t join " + rightRows.arg("'x'", "2") + " r on r.id = t.id";
        QTest::newRow("right rows name in a string stays") << "select '_GetRightRows(1, 2)' from t"
                                                           << "select '_GetRightRows(1, 2)' from t";
        // This row and its neighbours stay as written: only the two-argument form inside a from or
        // join clause is rewritten.
        QTest::newRow("right rows with one argument stays") << "select id from _GetRightRows('x')"
                                                            << "select id from _GetRightRows('x')";
        QTest::newRow("right rows outside a from stays") << "select _GetRightRows('x', 1) from t"
                                                         << "select _GetRightRows('x', 1) from t";
        QTest::newRow("dbo inside a string stays") << "select 'dbo.x' from t"
                                                   << "select 'dbo.x' from t";
        // Only a bare IsNull( call is renamed; isnull without parentheses and a call after a dot
        // stay.
        QTest::newRow("IsNull call renamed")
            << "IsNull(cast([T].[Name] as varchar), '') AS [S], x isnull, t.IsNull(1)"
            << "JetIsNull(cast([T].[Name] as varchar), '') AS [S], x isnull, t.IsNull(1)";
        QTest::newRow("alias of an earlier item") << "select a+1 as X, X*2 as Y from t"
                                                  << "select a+1 as X, (a+1)*2 as Y from t";
        // Each alias use is replaced by the earlier item's already expanded text in parentheses,
        // so chains nest.
        QTest::newRow("chained aliases") << "select a AS P, P+1 AS Q, Q*2 AS R from t"
                                         << "select a AS P, (a)+1 AS Q, ((a)+1)*2 AS R from t";
        QTest::newRow("bracketed alias") << "select a+1 AS [X], [X] * 2 AS Y from t"
                                         << "select a+1 AS [X], (a+1) * 2 AS Y from t";
        // t.X is qualified, so it names a column and not the alias.
        QTest::newRow("qualified name is a column") << "select a AS X, t.X from t"
                                                    << "select a AS X, t.X from t";
        // An alias name followed by ( is a function call, not an alias use.
        QTest::newRow("function of that name stays") << "select a AS Int, Int(b) from t"
                                                     << "select a AS Int, Int(b) from t";
        // Aliases are replaced only in the select list; the where clause keeps X.
        QTest::newRow("where clause untouched") << "select a+1 AS X from t where X > 1"
                                                << "select a+1 AS X from t where X > 1";
        // Inside the sub-select, Visible is not replaced by v, while SV outside it is replaced by
        // the whole sub-select.
        QTest::newRow("sub-select keeps its own names")
            << "select v AS Visible, (SELECT IIF(Visible, 1, 0) FROM S) AS SV, "
               "IIF(SV IS NULL, 1, SV) AS F from t"
            << "select v AS Visible, (SELECT IIF(Visible, 1, 0) FROM S) AS SV, "
               "IIF(((SELECT IIF(Visible, 1, 0) FROM S)) IS NULL, 1, ((SELECT IIF(Visible, 1, "
               "0) FROM S))) AS F from t";
        // The inlined copy of X is only a, without the comment, which would otherwise hide the
        // rest of the line.
        QTest::newRow("comment in the item does not swallow the line")
            << "select a -- note\r\n AS X, X from t"
            << "select a -- note\r\n AS X, (a) from t";
    }
    void translate()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(JetTranslator::translateText(jet), sqlite);
        // A fresh instance is used, and its second call checks that a repeated text gives the same
        // result.
        JetTranslator cached;
        QCOMPARE(cached.translate(jet), sqlite);
        QCOMPARE(cached.translate(jet), sqlite);
    }

    // Links of alias chains: each item names the one before it once, or twice.
    void aliasChains_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("step"); // %1: the earlier alias
        QTest::newRow("40 links, one reference each") << 40 << "%1+1";
        // With two references per link each step doubles the text, so 12 links hold 2^11 = 2048
        // copies of a.
        QTest::newRow("12 links, two references each") << 12 << "%1+%1";
    }
    void aliasChains()
    {
        QFETCH(int, links);
        QFETCH(QString, step);
        QString jet = QStringLiteral("select a AS A0");
        QString expected = jet;
        QString expression = QStringLiteral("a");
        for (int k = 1; k < links; ++k) {
            jet += QStringLiteral(", %1 AS A%2")
                       .arg(step.arg(QStringLiteral("A%1").arg(k - 1)))
                       .arg(k);
            // The expected text is built alongside the input: each step wraps the previous
            // expansion in parentheses and puts it where the step names the earlier alias.
            expression = step.arg(QLatin1Char('(') + expression + QLatin1Char(')'));
            expected += QStringLiteral(", %1 AS A%2").arg(expression).arg(k);
        }
        jet += QStringLiteral(" from t");
        expected += QStringLiteral(" from t");
        const QString sqlite = JetTranslator::translateText(jet);
        // Sizes are compared first, so a mismatch in these long texts reports two short numbers.
        QCOMPARE(sqlite.size(), expected.size());
        QCOMPARE(sqlite, expected);
    }

    // Forty links naming the one before twice would inline 2^39 copies of the first item:
    // the text is refused, not built.
    void aliasChainTooLongIsRefused()
    {
        QString jet = QStringLiteral("select a AS A0");
        for (int k = 1; k < 40; ++k)
            jet += QStringLiteral(", A%1*A%1 AS A%2").arg(k - 1).arg(k);
        jet += QStringLiteral(" from t");
        // Both the static call and the instance must refuse the text.
        QVERIFY_THROWS_EXCEPTION(DbError, JetTranslator::translateText(jet));
        JetTranslator cached;
        QVERIFY_THROWS_EXCEPTION(DbError, cached.translate(jet));
    }

    // The server's form of the same texts.
    void translatePostgres_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("pg");
        // Brackets are dropped from plain names, [User] comes out quoted and lower-cased, and the
        // name containing a dot and @ keeps double quotes.
        QTest::newRow("bracketed names go bare or quoted")
            << "select [T].id, [T].[Name], [T].[User], [T].[Name] AS [Table_0.Name@CNT] from "
               "[hl_People] AS [T] where [T].Del = 0"
            << "select T.id, T.Name, T.\"user\", T.Name AS \"Table_0.Name@CNT\" from hl_People "
               "AS T where T.Del = 0";
        QTest::newRow("booleans and owner prefix")
            << "select dbo._GetRightForObject(o.id, 1) Level from o where o.x = true"
            << "select _GetRightForObject(o.id, 1) Level from o where o.x = -1";
        QTest::newRow("right rows stays a server function call")
            << "id in (select id from dbo._GetRightRows ('x', 1))"
            << "id in (select id from _GetRightRows ('x', 1))";
        // Each IIF or SWITCH condition becomes a CASE WHEN test passed through pg_temp.jet_true.
        QTest::newRow("IIF")
            << "select IIF(a > 1, 'big', 'small') from t"
            << "select (CASE WHEN pg_temp.jet_true(a > 1) THEN 'big' ELSE 'small' END) from t";
        QTest::newRow("SWITCH with NOT of a -1/0 column, nested IIF")
            << "SWITCH( NOT Visible, 0, S = 0, IIF(SV IS NULL, 1, SV))"
            << "(CASE WHEN pg_temp.jet_true(NOT pg_temp.jet_true(Visible)) THEN 0 WHEN "
               "pg_temp.jet_true(S = 0) THEN (CASE WHEN pg_temp.jet_true(SV IS NULL) THEN 1 "
               "ELSE SV END) END)";
        // Only NOT before a name or literal is wrapped. IS NOT NULL and NOT EXISTS stay, and LIKE
        // becomes ILIKE.
        QTest::newRow("NOT before a qualified column, NOT of other kinds stays")
            << "where NOT [t].Del and x IS NOT NULL and NOT EXISTS (select 1) and y NOT LIKE 'a'"
            << "where NOT pg_temp.jet_true(t.Del) and x IS NOT NULL and NOT EXISTS (select 1) "
               "and y NOT ILIKE 'a'";
        // The alias is first replaced by its item in parentheses and then wrapped for NOT.
        QTest::newRow("NOT of an alias reference")
            << "select rc.Visible AS Visible, SWITCH(NOT Visible, 0, true, 1) AS F from rc"
            << "select rc.Visible AS Visible, (CASE WHEN pg_temp.jet_true(NOT "
               "pg_temp.jet_true((rc.Visible))) THEN 0 WHEN pg_temp.jet_true(-1) THEN 1 END) AS F "
               "from rc";
        QTest::newRow("NOT of a -1/0 literal")
            << "select IIF(NOT -1, 'y', 'n'), NOT 0 AS F"
            << "select (CASE WHEN pg_temp.jet_true(NOT pg_temp.jet_true(-1)) THEN 'y' ELSE 'n' "
               "END), NOT pg_temp.jet_true(0) AS F";
        // NOT before an opening parenthesis is left as written.
        QTest::newRow("NOT of a sub-select or before a comparison stays")
            << "where NOT (select 1) and NOT (a) = b"
            << "where NOT (select 1) and NOT (a) = b";
        // A one-argument IsNull becomes a -1/0 CASE, while a two-argument IsNull and Nz become
        // coalesce, with '' as the default when Nz has no second argument.
        QTest::newRow("IsNull and Nz")
            << "select IsNull(a), IsNull(b, ''), Nz(c, 0), Nz(d) from t"
            << "select (CASE WHEN (a) IS NULL THEN -1 ELSE 0 END), coalesce(b, ''), "
               "coalesce(c, 0), coalesce(d, '') from t";
        // A readable CDate literal is folded into a day number cast to double: 1 February 2024 is
        // 45292 + 31 = 45323, and noon adds 0.5.
        QTest::newRow("date literal is a day number")
            << "where DateOut >= CDate('01.02.2024') and d < CDate('2024-02-01 12:00')"
            << "where DateOut >= (45323)::double precision and d < (45323.5)::double precision";
        QTest::newRow("CDate of anything else, date functions")
            << "select CDate(x), Date() - DateOut, Now(), Year(d), Month(d), Day(d), Int(n), "
               "DateAdd('m', 1, d), DateDiff('d', d, Date()) from t"
            << "select pg_temp.jet_cdate(x), pg_temp.jet_date() - DateOut, pg_temp.jet_now(), "
               "pg_temp.jet_year(d), pg_temp.jet_month(d), pg_temp.jet_day(d), "
               "pg_temp.jet_int(n), pg_temp.jet_dateadd('m', 1, d), "
               "pg_temp.jet_datediff('d', d, pg_temp.jet_date()) from t";
        // A literal that fails the date check is handed to jet_cdate instead of raising here.
        QTest::newRow("an unreadable date literal is left to the server")
            << "select CDate('31.02.2024')"
            << "select pg_temp.jet_cdate('31.02.2024')";
        QTest::newRow("LIKE ignores letter case") << "where [Name] like 'жук%'"
                                                  << "where Name ILIKE 'жук%'";
        QTest::newRow("functions inside alias references")
            << "select Year(d) AS Y, Y + 1 AS Next from t"
            << "select pg_temp.jet_year(d) AS Y, (pg_temp.jet_year(d)) + 1 AS Next from t";
        QTest::newRow("names in strings and comments stay")
            << "select 'IIF(a, b, c) [x] like', x /* IIF( */ from t"
            << "select 'IIF(a, b, c) [x] like', x /* IIF( */ from t";
        // In a table definition, AUTOINCREMENT goes with serial, and BOOLEAN, DATETIME, BLOB and
        // REAL get server types. The column named Boolean keeps INTEGER, and a block is appended
        // that adds the key trigger when keep_key_sequence_ahead exists.
        QTest::newRow("column types of a new table")
            << "create table T (id INTEGER PRIMARY KEY AUTOINCREMENT, Del BOOLEAN DEFAULT 0, "
               "D DATETIME, P BLOB, W REAL, Boolean INTEGER)"
            << "create table T (id serial PRIMARY KEY , Del yesno DEFAULT 0, D datetime, P "
               "bytea, W double precision, Boolean INTEGER); DO $$ BEGIN IF "
               "to_regproc('keep_key_sequence_ahead') IS NOT NULL THEN CREATE TRIGGER "
               "keep_key_ahead BEFORE INSERT ON T FOR EACH ROW EXECUTE FUNCTION "
               "keep_key_sequence_ahead(); END IF; END $$";
        // Types are mapped in create table and alter table alike, in every statement of the
        // script.
        QTest::newRow("every table of a script")
            << "insert into a values (1); create table B (x BOOLEAN); alter table C add y DATETIME"
            << "insert into a values (1); create table B (x yesno); alter table C add y datetime";
        // Here real is a cast type and datetime an alias, so nothing changes.
        QTest::newRow("type names outside a table definition stay")
            << "select cast(x as real) AS datetime from t"
            << "select cast(x as real) AS datetime from t";
        QTest::newRow("a method-like call after a dot stays") << "select t.Year(1) from t"
                                                              << "select t.Year(1) from t";
    }
    void translatePostgres()
    {
        QFETCH(QString, jet);
        QFETCH(QString, pg);
        QCOMPARE(JetTranslator::translateText(jet, JetTranslator::PostgreSQL), pg);
    }

    // The server's statements: parameters become $n, everything quoted stays.
    void serverStatements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("names");
        // Names that differ only in case share one number and keep the first spelling; each ?
        // takes the next number and an empty name.
        QTest::newRow("named and positional")
            << "select * from t where a = :A and b = :b or c = :a and d = ?"
            << QStringList{"select * from t where a = $1 and b = $2 or c = $1 and d = $3"}
            << QStringList{"A", "b", ""};
        // Text in strings, quoted names, dollar quotes and comments stays as it is, and so does a
        // :: cast.
        QTest::newRow("casts, strings, names, comments, dollar quotes")
            << "select x::text, ':a', \"b:c\", $q$ :d ; ? $q$ /* :e; */ -- :f;\n from t"
            << QStringList{"select x::text, ':a', \"b:c\", $q$ :d ; ? $q$ /* :e; */ -- :f;\n "
                           "from t"}
            << QStringList{};
        // Numbering restarts in each statement, the empty statement between ;; is dropped, and a
        // trailing comment yields no statement.
        QTest::newRow("several statements, empty ones skipped")
            << "insert into t values (:v);; update t set a = :w ; -- end\n"
            << QStringList{"insert into t values ($1)", " update t set a = $1 "}
            << QStringList{"v", "w"};
        // Semicolons inside the $$ quotes do not split the statement.
        QTest::newRow("a function body with semicolons")
            << "create function f() returns int language sql as $$ select 1; $$; select 2"
            << QStringList{"create function f() returns int language sql as $$ select 1; $$",
                           " select 2"}
            << QStringList{};
    }
    void serverStatements()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, names);
        // nextPgStatement works on UTF-8 bytes and moves offset past each statement it returns.
        const QByteArray utf8 = text.toUtf8();
        int offset = 0;
        QStringList found;
        QStringList allNames;
        for (;;) {
            const PgStatementText next = nextPgStatement(utf8, offset);
            // An empty statement ends the loop, and the last check requires that the whole text
            // was consumed by then.
            if (next.sql.isEmpty())
                break;
            found << QString::fromUtf8(next.sql);
            allNames << next.parameterNames;
        }
        QCOMPARE(found, statements);
        QCOMPARE(allNames, names);
        QCOMPARE(offset, int(utf8.size()));
    }

    void parameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one") << "select * from _users where id = :uid"
                             << QStringList{QStringLiteral("uid")};
        // Names compare regardless of case and are listed once, in the spelling first seen.
        QTest::newRow("repeated, any case")
            << "where a = :P and b = :p or c = :q"
            << QStringList{QStringLiteral("P"), QStringLiteral("q")};
        QTest::newRow("not in strings, names or comments")
            << "select ':a', [x:b], \"y:c\" /* :d */ -- :e\r\n from t where f = :f"
            << QStringList{QStringLiteral("f")};
        // The colon inside the string is not a parameter marker.
        QTest::newRow("time literal is no parameter") << "select '12:30' from t" << QStringList{};
    }
    void parameters()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(sqlParameterNames(sql), names);
    }
};
LUMBREL_TEST(TestJetTranslator)
#include "tst_jettranslator.moc"
