#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetTranslator.h"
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
        QTest::newRow("plain text unchanged")
            << "select [T].id, [T].[Name] from [People] AS [T] where [T].Del = 0"
            << "select [T].id, [T].[Name] from [People] AS [T] where [T].Del = 0";
        QTest::newRow("true literal") << "select o.*, true AS Visible from o"
                                      << "select o.*, -1 AS Visible from o";
        QTest::newRow("false, any case") << "where x = FALSE or y = True"
                                         << "where x = 0 or y = -1";
        QTest::newRow("true in a string stays") << "select 'true', [true], \"false\" from t"
                                                << "select 'true', [true], \"false\" from t";
        QTest::newRow("true in comments stays") << "select 1 /* true */ -- false\r\nfrom t"
                                                << "select 1 /* true */ -- false\r\nfrom t";
        QTest::newRow("column named true after a dot") << "select t.true from t"
                                                       << "select t.true from t";
        QTest::newRow("owner prefix") << "select dbo._GetRightForObject(o.id, 1 ) Level from o"
                                      << "select _GetRightForObject(o.id, 1 ) Level from o";
        QTest::newRow("owner prefix in a sub-select")
            << "id in (select id from dbo.People where x = 1)"
            << "id in (select id from People where x = 1)";
        const QString rightRows =
            QStringLiteral("(select rr.row_id AS id from _Right_Rows AS rr inner join _objects "
                           "AS rob on rob.id = rr.object_id where rob.Name = (%1) and "
                           "rr.user_id = (%2))");
        QTest::newRow("right rows function becomes a sub-select")
            << " and [Table_0].id in  (select id from dbo._GetRightRows ('x', 1))"
            << " and [Table_0].id in  (select id from " + rightRows.arg("'x'", "1") + ")";
        QTest::newRow("right rows without owner, quote in the name, any case")
            << "id in (select id from _getrightrows('O''Hara',7))"
            << "id in (select id from " + rightRows.arg("'O''Hara'", "7") + ")";
        QTest::newRow("right rows in a join")
            << "select t.* from t join _GetRightRows('x', 2) r on r.id = t.id"
            << "select t.* from t join " + rightRows.arg("'x'", "2") + " r on r.id = t.id";
        QTest::newRow("right rows name in a string stays") << "select '_GetRightRows(1, 2)' from t"
                                                           << "select '_GetRightRows(1, 2)' from t";
        QTest::newRow("right rows with one argument stays") << "select id from _GetRightRows('x')"
                                                            << "select id from _GetRightRows('x')";
        QTest::newRow("right rows outside a from stays") << "select _GetRightRows('x', 1) from t"
                                                         << "select _GetRightRows('x', 1) from t";
        QTest::newRow("dbo inside a string stays") << "select 'dbo.x' from t"
                                                   << "select 'dbo.x' from t";
        QTest::newRow("IsNull call renamed")
            << "IsNull(cast([T].[Name] as varchar), '') AS [S], x isnull, t.IsNull(1)"
            << "JetIsNull(cast([T].[Name] as varchar), '') AS [S], x isnull, t.IsNull(1)";
        QTest::newRow("alias of an earlier item") << "select a+1 as X, X*2 as Y from t"
                                                  << "select a+1 as X, (a+1)*2 as Y from t";
        QTest::newRow("chained aliases") << "select a AS P, P+1 AS Q, Q*2 AS R from t"
                                         << "select a AS P, (a)+1 AS Q, ((a)+1)*2 AS R from t";
        QTest::newRow("bracketed alias") << "select a+1 AS [X], [X] * 2 AS Y from t"
                                         << "select a+1 AS [X], (a+1) * 2 AS Y from t";
        QTest::newRow("qualified name is a column") << "select a AS X, t.X from t"
                                                    << "select a AS X, t.X from t";
        QTest::newRow("function of that name stays") << "select a AS Int, Int(b) from t"
                                                     << "select a AS Int, Int(b) from t";
        QTest::newRow("where clause untouched") << "select a+1 AS X from t where X > 1"
                                                << "select a+1 AS X from t where X > 1";
        QTest::newRow("sub-select keeps its own names")
            << "select v AS Visible, (SELECT IIF(Visible, 1, 0) FROM S) AS SV, "
               "IIF(SV IS NULL, 1, SV) AS F from t"
            << "select v AS Visible, (SELECT IIF(Visible, 1, 0) FROM S) AS SV, "
               "IIF(((SELECT IIF(Visible, 1, 0) FROM S)) IS NULL, 1, ((SELECT IIF(Visible, 1, "
               "0) FROM S))) AS F from t";
        QTest::newRow("comment in the item does not swallow the line")
            << "select a -- note\r\n AS X, X from t"
            << "select a -- note\r\n AS X, (a) from t";
    }
    void translate()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(JetTranslator::translateText(jet), sqlite);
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
            expression = step.arg(QLatin1Char('(') + expression + QLatin1Char(')'));
            expected += QStringLiteral(", %1 AS A%2").arg(expression).arg(k);
        }
        jet += QStringLiteral(" from t");
        expected += QStringLiteral(" from t");
        const QString sqlite = JetTranslator::translateText(jet);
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
        QVERIFY_THROWS_EXCEPTION(DbError, JetTranslator::translateText(jet));
        JetTranslator cached;
        QVERIFY_THROWS_EXCEPTION(DbError, cached.translate(jet));
    }

    void parameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one") << "select * from _users where id = :uid"
                             << QStringList{QStringLiteral("uid")};
        QTest::newRow("repeated, any case")
            << "where a = :P and b = :p or c = :q"
            << QStringList{QStringLiteral("P"), QStringLiteral("q")};
        QTest::newRow("not in strings, names or comments")
            << "select ':a', [x:b], \"y:c\" /* :d */ -- :e\r\n from t where f = :f"
            << QStringList{QStringLiteral("f")};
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
