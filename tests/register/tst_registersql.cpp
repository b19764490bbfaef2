// Register statements built from hand-made trees, byte for byte.
#include "RegisterFixtures.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "meta/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace regfixtures;

namespace {

const QString loansSql = lines({
    QStringLiteral("select [Table_0].ID,"),
    QStringLiteral("[Table_0].[DateOut] AS [DateOut],"),
    QStringLiteral("(Date() - Table_0.DateOut) AS [Days],"),
    QStringLiteral("[Table_1].[Title] AS [Item_ID*Title]"),
    QStringLiteral(","),
    QStringLiteral("[Table_2].[Family] AS [Person_ID*Family]"),
    QStringLiteral(" from "),
    QStringLiteral("/*Join_b*/"),
    QStringLiteral("(([Loans] [Table_0]"),
    QStringLiteral(" left join [Items] AS [Table_1] on [Table_1].id = [Table_0].[Item_ID])"),
    QStringLiteral(" left join [People] AS [Table_2] on [Table_2].id = [Table_0].[Person_ID])"),
    QStringLiteral("/*Join_e*/"),
});

// The tables of the loans register in a fresh catalogue copy.
std::unique_ptr<db::Connection> loansDatabase(const testsupport::TestDatabase &file)
{
    // Builds real tables for the loans tree: three loans, two of them to person 1 (Орлов). These
    // counts are the row totals the filter and grouping tests expect.
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(file.connectionString());
    connection->open();
    connection->execute(
        QStringLiteral("create table Loans (id INTEGER PRIMARY KEY AUTOINCREMENT, Item_ID INTEGER, "
                       "Person_ID INTEGER, DateOut DATETIME, Del BOOLEAN NOT NULL DEFAULT 0)"));
    connection->execute(QStringLiteral("create table Items (id INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT, Title VARCHAR(50), Del BOOLEAN)"));
    connection->execute(QStringLiteral("create table People (id INTEGER PRIMARY KEY "
                                       "AUTOINCREMENT, Family VARCHAR(50), Del BOOLEAN)"));
    connection->execute(QStringLiteral(
        "insert into Items (id, Title) values (1, 'Лодка'), (2, 'Весло');"
        "insert into People (id, Family) values (1, 'Орлов'), (2, 'Сёмина');"
        "insert into Loans (Item_ID, Person_ID, DateOut) values (1, 1, 45000), (2, 1, 45010), "
        "(2, 2, 45020)"));
    return connection;
}

} // namespace

class TestRegisterSql : public QObject {
    Q_OBJECT
private slots:
    // Compares byte for byte, so any change to blanks, brackets, line breaks or the join markers
    // fails here.
    void buildsTheJoinedStatementWithPathNames()
    {
        LoansRegister f;
        QCOMPARE(f.reg.BuildSQL(false), loansSql);
    }

    // A register with no main table yields empty texts. Execute returns a closed query instead of
    // raising.
    void noMainTableGivesNothing()
    {
        TRegister reg;
        QCOMPARE(reg.BuildSQL(false), QString());
        QCOMPARE(reg.BuildAggregate(QStringLiteral("select 1")), QString());
        QVERIFY(!reg.Execute(QStringLiteral("where 1=0"), false, false).isOpen());
    }

    // Select-all replaces the id and the stored main column DateOut with [Table_0].*. The
    // calculated and joined columns are still listed, and the from clause onward is the same as in
    // loansSql.
    void selectAllCoversStoredMainColumnsOnce()
    {
        LoansRegister f;
        QCOMPARE(f.reg.BuildSQL(true),
                 lines({QStringLiteral("select [Table_0].*"), QStringLiteral(","),
                        QStringLiteral("(Date() - Table_0.DateOut) AS [Days],"),
                        QStringLiteral("[Table_1].[Title] AS [Item_ID*Title]"), QStringLiteral(","),
                        QStringLiteral("[Table_2].[Family] AS [Person_ID*Family]"),
                        QStringLiteral(" from ")}) +
                     loansSql.mid(loansSql.indexOf(QStringLiteral("\r\n/*Join_b*/"))));
    }

    // The group column goes into both the select list and group by. The aggregated column gets one
    // output per set bit, named column@KIND, all read from the base statement under the alias
    // Base__.
    void aggregatesAndGroupsOverTheBase()
    {
        LoansRegister f;
        f.family->GroupRole = TMetaColumn::RoleGroup;
        f.days->GroupRole = TMetaColumn::RoleAggregate;
        f.days->Aggregates = (1 << AggSum) | (1 << AggMax);
        const QString base = QStringLiteral("BASE");
        QCOMPARE(
            f.reg.BuildAggregate(base),
            lines({QStringLiteral("select "), QStringLiteral("SUM(Base__.[Days]) AS [Days@SUM],"),
                   QStringLiteral("MAX(Base__.[Days]) AS [Days@MAX],"),
                   QStringLiteral("[Person_ID*Family]"),
                   QStringLiteral(" from (BASE) Base__ group by "),
                   QStringLiteral("[Person_ID*Family]")}));
    }

    // With no column in a group or aggregate role the result is empty. 0x1f sets the five kind
    // bits, which come out in the order SUM, AVG, MIN, MAX, COUNT with no comma after the last.
    void aggregateEdgeCases()
    {
        LoansRegister f;
        QCOMPARE(f.reg.BuildAggregate(QStringLiteral("B")), QString());
        // Every kind in its fixed order; no group role gives no group by.
        f.dateOut->GroupRole = TMetaColumn::RoleAggregate;
        f.dateOut->Aggregates = 0x1f;
        QCOMPARE(f.reg.BuildAggregate(QStringLiteral("B")),
                 lines({QStringLiteral("select "),
                        QStringLiteral("SUM(Base__.[DateOut]) AS [DateOut@SUM],"),
                        QStringLiteral("AVG(Base__.[DateOut]) AS [DateOut@AVG],"),
                        QStringLiteral("MIN(Base__.[DateOut]) AS [DateOut@MIN],"),
                        QStringLiteral("MAX(Base__.[DateOut]) AS [DateOut@MAX],"),
                        QStringLiteral("COUNT(Base__.[DateOut]) AS [DateOut@CNT] from (B) "
                                       "Base__ ")}));
        // An invisible column takes no part.
        f.dateOut->Visible = false;
        QCOMPARE(f.reg.BuildAggregate(QStringLiteral("B")), QString());
    }

    // The selector column Cat is shown by a subselect of its object LocalName. The link Object_ID
    // is shown by a switch over Cat's value: 30 picks Books' Title, since Books has no LineInfo,
    // and 40 picks Disks' LineInfo with its table name replaced by the alias Table_2. Both tables
    // are joined on Object_ID.
    void selectorLinkShowsBothCaptionsAndJoinsEveryTable()
    {
        TRegister reg;
        TMetaRegisterTable *out =
            addTable(reg, 10, QStringLiteral("Out"), QStringLiteral("Выдача"), 1);
        TMetaSelector *cat = visible(out->AddSelector(), 1);
        name(cat, 11, QStringLiteral("Cat"), QStringLiteral("Категория"));
        TMetaLink *object = visible(out->AddLink(), 2);
        name(object, 12, QStringLiteral("Object_ID"), QStringLiteral("Предмет"));
        object->Selector = cat;
        TMetaTable *books = cat->AddTable();
        name(books, 30, QStringLiteral("Books"), QStringLiteral("Книги"));
        books->Alias = QStringLiteral("Table_1");
        name(books->AddColumn(), 31, QStringLiteral("Title"), QStringLiteral("Название"));
        TMetaTable *disks = cat->AddTable();
        name(disks, 40, QStringLiteral("Disks"), QStringLiteral("Диски"));
        disks->Alias = QStringLiteral("Table_2");
        disks->LineInfo = QStringLiteral("Disks.Caption");
        reg.MainTable = out;
        cat->GroupRole = TMetaColumn::RoleGroup;
        object->GroupRole = TMetaColumn::RoleGroup;

        QCOMPARE(reg.BuildSQL(false),
                 lines({QStringLiteral("select [Table_0].ID,"),
                        QStringLiteral("(select [_objects].LocalName from [_objects] where id = "
                                       "[Table_0].[Cat]) as [Cat@INF],switch([Table_0].[Cat] = "
                                       "30, [Table_1].[Title] "),
                        QStringLiteral(",[Table_0].[Cat] = 40,Table_2.Caption) as "
                                       "[Object_ID@INF] from "),
                        QStringLiteral("/*Join_b*/"),
                        QStringLiteral("(([Out] [Table_0] left join [Books] AS [Table_1] on "
                                       "[Table_1].id = [Table_0].[Object_ID]) left join [Disks] "
                                       "AS [Table_2] on [Table_2].id = [Table_0].[Object_ID])"),
                        QStringLiteral("/*Join_e*/")}));
        // Group columns of a selector and its link are grouped by their @INF names.
        QCOMPARE(reg.BuildAggregate(QStringLiteral("B")),
                 lines({QStringLiteral("select "), QStringLiteral("[Cat@INF],"),
                        QStringLiteral("[Object_ID@INF] from (B) Base__ group by "),
                        QStringLiteral("[Cat@INF],"), QStringLiteral("[Object_ID@INF]")}));
    }

    // With a pair statement the link joins through it as a subquery named c plus the link name, on
    // Link_id equal to the main id. The target table is then joined on the subquery's id, which
    // adds two more parentheses.
    void linkWithPairStatementJoinsThroughIt()
    {
        LoansRegister f;
        f.personLink->CalcSQL = QStringLiteral("select o.Item_ID AS Link_id, o.Person_ID AS id "
                                               "from Loans AS o");
        const QString sql = f.reg.BuildSQL(false);
        QVERIFY2(sql.contains(QStringLiteral(
                     "(((([Loans] [Table_0]\r\n left join [Items] AS [Table_1] on "
                     "[Table_1].id = [Table_0].[Item_ID]) left join ( select o.Item_ID AS "
                     "Link_id, o.Person_ID AS id from Loans AS o) as cPerson_ID on "
                     "cPerson_ID.Link_id = [Table_0].id)\r\n left join People as Table_2 on "
                     "Table_2.id = cPerson_ID.id))\r\n/*Join_e*/")),
                 qPrintable(sql));
    }

    // Hiding the link drops its join but not the selection of its table's columns.
    void invisibleLinkSelectsColumnsWithoutJoin()
    {
        LoansRegister f;
        f.itemLink->Visible = false;
        const QString sql = f.reg.BuildSQL(false);
        QVERIFY(sql.contains(QStringLiteral("[Table_1].[Title] AS [Item_ID*Title]")));
        QVERIFY(!sql.contains(QStringLiteral("[Items]")));
    }

    // An inner link adds Del = 0 to its join condition and starts its line with two blanks.
    void innerLinkJoinsLiveRowsOnly()
    {
        LoansRegister f;
        f.itemLink->IsInner = true;
        QVERIFY(f.reg.BuildSQL(false).contains(
            QStringLiteral("\r\n  inner join [Items] AS [Table_1] on ([Table_1].id = "
                           "[Table_0].[Item_ID] and [Table_1].Del = 0))")));
    }

    void executeSplicesTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("rows");
        QTest::newRow("where") << QStringLiteral("where 1=0")
                               << QStringLiteral(" where 'Filter'<>'' AND  1=0\r\n") << 0;
        QTest::newRow("no where") << QStringLiteral(" and [Table_2].[Family] = 'Орлов'")
                                  << QStringLiteral(
                                         " where 'Filter'<>'' and [Table_2].[Family] = 'Орлов'\r\n")
                                  << 2;
        QTest::newRow("capital WHERE is not cut")
            << QStringLiteral(" and 'WHERE' = 'WHERE'")
            << QStringLiteral(" where 'Filter'<>'' and 'WHERE' = 'WHERE'\r\n") << 3;
        QTest::newRow("where inside a typed text is kept")
            << QStringLiteral(" and [Table_2].[Family] <> 'somewhere'")
            << QStringLiteral(" where 'Filter'<>'' and [Table_2].[Family] <> 'somewhere'\r\n") << 3;
        QTest::newRow("marker filter") << QStringLiteral(" /*Filter*/ and 1=1")
                                       << QStringLiteral(" where 'Filter'<>''  and 1=1\r\n") << 3;
    }

    void executeSplicesTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, tail);
        QFETCH(int, rows);
        testsupport::TestDatabase file;
        auto connection = loansDatabase(file);
        LoansRegister f;
        f.reg.SetConnection(connection.get());
        db::Query &q = f.reg.Execute(filter, false, false);
        QVERIFY(q.isOpen());
        // The executed text is the built statement plus the filter tail with comments stripped, so
        // the join markers never reach the engine.
        QCOMPARE(q.sql(), StripComments(loansSql + QStringLiteral("\r\n") + tail));
        QCOMPARE(q.recordCount(), rows);
    }

    void executeGivesCaptionsVisibilityAndOrder()
    {
        testsupport::TestDatabase file;
        auto connection = loansDatabase(file);
        LoansRegister f;
        f.reg.SetConnection(connection.get());
        // The second argument asks for the select-all form, which is why the raw main columns id,
        // Del, Item_ID and Person_ID appear in the result.
        db::Query &q = f.reg.Execute(QString(), true, false);
        QVERIFY(q.isOpen());
        const auto caption = [&](const char *field) {
            return q.fieldByName(QLatin1String(field)).displayLabel();
        };
        const auto shown = [&](const char *field) {
            return q.fieldByName(QLatin1String(field)).isVisible();
        };
        QCOMPARE(caption("DateOut"), QStringLiteral("Отдал"));
        QCOMPARE(caption("Days"), QStringLiteral("Дней"));
        QCOMPARE(caption("Item_ID*Title"), QStringLiteral("Вещь.Название"));
        QCOMPARE(caption("Person_ID*Family"), QStringLiteral("Человек.Фамилия"));
        // Raw link ids are hidden under the link's caption; bookkeeping columns are hidden.
        QCOMPARE(caption("Item_ID"), QStringLiteral("Вещь"));
        QVERIFY(!shown("Item_ID"));
        QVERIFY(!shown("id"));
        QVERIFY(!shown("Del"));
        QVERIFY(shown("DateOut") && shown("Days") && shown("Item_ID*Title"));
        // Ord: Item_ID 1, Person_ID 2, Person_ID*Family 2, DateOut 3, Days 4; Title's Ord 1
        // sorts before Person_ID; equal Ord keeps result order; the rest follow.
        QCOMPARE(f.reg.FieldOrder,
                 QStringList({QStringLiteral("Item_ID"), QStringLiteral("Item_ID*Title"),
                              QStringLiteral("Person_ID"), QStringLiteral("Person_ID*Family"),
                              QStringLiteral("DateOut"), QStringLiteral("Days"),
                              QStringLiteral("id"), QStringLiteral("Del")}));
        // The same filter on an open result returns it unchanged.
        QCOMPARE(&f.reg.Execute(QString(), true, false), &q);
        QVERIFY(q.isOpen());
    }

    // Grouping the three loans by family with DateOut > 0 gives two groups. The fields are
    // Days@CNT, Days@MIN and the group column, three in all. Aggregate captions append the kind's
    // word to the column caption after " - ".
    void executeGroupedGivesAggregateCaptions()
    {
        testsupport::TestDatabase file;
        auto connection = loansDatabase(file);
        LoansRegister f;
        f.reg.SetConnection(connection.get());
        f.family->GroupRole = TMetaColumn::RoleGroup;
        f.days->GroupRole = TMetaColumn::RoleAggregate;
        f.days->Aggregates = (1 << AggCount) | (1 << AggMin);
        db::Query &q = f.reg.Execute(QStringLiteral("where [Table_0].[DateOut] > 0"), false, true);
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fieldCount(), 3);
        QCOMPARE(q.fieldByName(QStringLiteral("Days@MIN")).displayLabel(),
                 QStringLiteral("Дней - минимум"));
        QCOMPARE(q.fieldByName(QStringLiteral("Days@CNT")).displayLabel(),
                 QStringLiteral("Дней - количество"));
        QCOMPARE(q.fieldByName(QStringLiteral("Person_ID*Family")).displayLabel(),
                 QStringLiteral("Человек.Фамилия"));
        for (q.first(); !q.eof(); q.next())
            if (q.value(QStringLiteral("Person_ID*Family")).toString() == QStringLiteral("Орлов"))
                QCOMPARE(q.value(QStringLiteral("Days@CNT")).toInt(), 2);
    }

    // The error message must carry the statement as sent, with Loans replaced by its alias, and
    // ResultQuery must stay closed after the failure.
    void rejectedExpressionRaisesWithTheStatement()
    {
        testsupport::TestDatabase file;
        auto connection = loansDatabase(file);
        LoansRegister f;
        f.reg.SetConnection(connection.get());
        f.days->CalcSQL = QStringLiteral("NoSuchFunction(Loans.DateOut)");
        try {
            f.reg.Execute(QStringLiteral("where 1=0"), false, false);
            QFAIL("the engine accepted an unknown function");
        } catch (const db::DbError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("NoSuchFunction(Table_0.DateOut)")),
                     qPrintable(error.message()));
        }
        QVERIFY(!f.reg.ResultQuery->isOpen());
    }
};

LUMBREL_TEST(TestRegisterSql)
#include "tst_registersql.moc"
