/*
 * Checks the exact SQL text that the metadata classes emit, comparing the output of DictionarySQL
 * and the tables', links' and selectors' SQL methods with literal strings. Most cases use the
 * ItemsDictionary fixture. Its expected text shows an Items table aliased Table_0 with a plain
 * link to People (Table_3), a selector over object ids 30 and 31, and a link that reaches Books
 * (Table_1) or Disks (Table_2) depending on that selector. The other cases build a single table by
 * hand. Each _data slot feeds rows to the slot of the same name, and every space, CRLF and marker
 * comment in the expected strings is compared.
 */
#include "MetaFixtures.h"
#include "TestRunner.h"
#include "meta/DictionarySql.h"

#include <QtTest>

using namespace metafixtures;

class TestMetaSql : public QObject {
    Q_OBJECT
private slots:
    // The full dictionary statement with the history flag off. It selects every Items column, then
    // one @INF caption per link in order: the owner's display column, the selector's name through
    // a subquery on _objects, and a switch for the selector-driven link. Then come the computed
    // Age column, the left joins nested in one parenthesis pair per link (the switch link's two
    // joins share one), the where filter marker, and a Del = 0 condition.
    void dictionaryStatementWorkedExample()
    {
        ItemsDictionary d;
        const QString expected = lines({
            "select [Table_0].*,",
            "Table_3.Family AS [Owner_ID@INF],",
            "(select [_objects].LocalName from [_objects] where id = [Table_0].[Kind_ID]) AS "
            "[Kind_ID@INF],switch([Table_0].[Kind_ID] = 30, [Table_1].[Title] ",
            ",[Table_0].[Kind_ID] = 31, [Table_2].[Caption] ",
            ") AS [Thing_ID@INF],",
            "(Year(Date()) - Table_0.Year) AS [Age]",
            "from (([Items] AS [Table_0]",
            " left join [People] AS [Table_3] on [Table_3].id = [Table_0].[Owner_ID])",
            " left join [Books] AS [Table_1] on [Table_1].id = [Table_0].[Thing_ID] left join "
            "[Disks] AS [Table_2] on [Table_2].id = [Table_0].[Thing_ID])",
            "",
            " where 'Filter'<>'' and [Table_0].[Del] = 0 ",
        });
        QCOMPARE(DictionarySQL(d.items.get(), false), expected);
    }

    // A list statement selects id, Del and the table's display expression as [Name], then appends
    // the list filter marker. Because the first argument (include deleted) is false, it also
    // appends the Del = 0 condition.
    void listStatementWorkedExample()
    {
        ItemsDictionary d;
        QCOMPARE(d.people->GetListSQL(false, true),
                 QStringLiteral("select [Table_3].id, [Table_3].Del, Table_3.Family AS [Name]  "
                                "from [People] AS [Table_3]  /*Filter*/ where 1 = 1  and "
                                "[Table_3].[Del] = 0"));
        // The link hands on its table's list; a link without a table has none.
        QCOMPARE(d.owner->GetListSQL(false, true), d.people->GetListSQL(false, true));
        QVERIFY(d.thing->GetListSQL(false, true).isEmpty());
    }

    // The rows show how the where part depends on both flags. With includeDeleted false, the
    // statement always gets the marker plus Del = 0, whatever filterMarker says. With
    // includeDeleted true, it gets the bare marker only when filterMarker is set, and no where
    // clause otherwise.
    void listStatementUses_data()
    {
        QTest::addColumn<bool>("includeDeleted");
        QTest::addColumn<bool>("filterMarker");
        QTest::addColumn<bool>("isTree");
        QTest::addColumn<QString>("tail");
        // The display part is the line-info expression. With LineInfo unset, that is the first
        // column's value SQL padded with a space and CRLF (see the "first column" row of
        // lineInfo), which is why two spaces precede it.
        const QString head = "select [T_1].id, [T_1].Del,  [T_1].[Family] \r\n AS [Name] ";
        const QString from = " from [People] AS [T_1]";
        QTest::newRow("lookup: live rows")
            << false << true << false
            << head + from + "  /*Filter*/ where 1 = 1  and [T_1].[Del] = 0";
        QTest::newRow("lookup ignores the marker flag")
            << false << false << false
            << head + from + "  /*Filter*/ where 1 = 1  and [T_1].[Del] = 0";
        QTest::newRow("link filter: all rows, marker")
            << true << true << false << head + from + "  /*Filter*/ where 1 = 1 ";
        QTest::newRow("link selection: no where clause") << true << false << false << head + from;
        // A tree table adds parent_id after the display column, just before from.
        QTest::newRow("tree") << true << false << true << head + ", [T_1].parent_id" + from;
    }
    void listStatementUses()
    {
        QFETCH(bool, includeDeleted);
        QFETCH(bool, filterMarker);
        QFETCH(bool, isTree);
        QFETCH(QString, tail);
        TMetaTable people;
        name(&people, 20, "People");
        people.Alias = "T_1";
        people.IsTree = isTree;
        column(&people, 21, "Family");
        QCOMPARE(people.GetListSQL(includeDeleted, filterMarker), tail);
        // A second check of the whole table: only the row with includeDeleted set and no marker
        // lacks " where ".
        QCOMPARE(people.GetListSQL(includeDeleted, filterMarker).contains(" where "),
                 !(includeDeleted && !filterMarker));
    }

    // Inside CalcSQL, the owning table's name is replaced by its alias as a whole word. A leading
    // $ keeps the name and is itself dropped, and "MyItems" and "#Items#" are left alone. Column
    // SQL wraps the result in one pair of parentheses; link value SQL wraps it in two and brackets
    // the alias. With an empty alias, the column keeps the bare name while the link writes
    // [Items].
    void calculatedColumnSubstitution_data()
    {
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("columnSql");
        QTest::addColumn<QString>("linkSql");
        QTest::newRow("aliased") << "Items.Price * 2"
                                 << "Table_0"
                                 << "(Table_0.Price * 2)"
                                 << "(([Table_0].Price * 2))";
        QTest::newRow("dollar") << "$Items.Price * 2"
                                << "Table_0"
                                << "(Items.Price * 2)"
                                << "((Items.Price * 2))";
        QTest::newRow("not a whole word") << "MyItems.Price"
                                          << "Table_0"
                                          << "(MyItems.Price)"
                                          << "((MyItems.Price))";
        QTest::newRow("hash") << "#Items#"
                              << "Table_0"
                              << "(#Items#)"
                              << "((#Items#))";
        QTest::newRow("no alias: column keeps the name, link brackets it") << "Items.Price"
                                                                           << ""
                                                                           << "(Items.Price)"
                                                                           << "(([Items].Price))";
        QTest::newRow("no alias, dollar") << "$Items.Price"
                                          << ""
                                          << "(Items.Price)"
                                          << "((Items.Price))";
    }
    // The same expression is given to a calculated column and to a link on one table, so each row
    // checks both substitution paths against the same alias.
    void calculatedColumnSubstitution()
    {
        QFETCH(QString, calc);
        QFETCH(QString, alias);
        QFETCH(QString, columnSql);
        QFETCH(QString, linkSql);
        TMetaTable items;
        name(&items, 10, "Items");
        items.Alias = alias;
        TMetaCalcColumn *price = items.AddCalcColumn();
        name(price, 11, "Price2");
        price->CalcSQL = calc;
        TMetaLink *link = items.AddLink();
        name(link, 12, "Owner_ID");
        link->CalcSQL = calc;
        QCOMPARE(price->GetSQL(), columnSql);
        // A calculated column's value SQL is only its bracketed output name, whatever its
        // expression.
        QCOMPARE(price->GetValueSQL(), QStringLiteral("[Price2]"));
        QCOMPARE(link->GetValueSQL(), linkSql);
    }

    // Value SQL is [alias].[column] and falls back to [table name] while Alias is empty. Alias is
    // read on every call, so setting it afterwards changes the text that later calls return.
    void qualifiedColumnName()
    {
        TMetaTable items;
        name(&items, 10, "Items");
        TMetaColumn *title = column(&items, 11, "Title");
        TMetaSelector *kind = items.AddSelector();
        name(kind, 12, "Kind_ID");
        QCOMPARE(title->GetValueSQL(), QStringLiteral("[Items].[Title]"));
        QCOMPARE(items.GetAliasSQL(), QStringLiteral("[Items]"));
        items.Alias = "Table_4";
        QCOMPARE(title->GetValueSQL(), QStringLiteral("[Table_4].[Title]"));
        QCOMPARE(kind->GetValueSQL(), QStringLiteral("[Table_4].[Kind_ID]"));
        QCOMPARE(items.GetAliasSQL(), QStringLiteral("[Table_4]"));
    }

    // LineInfo text has the table name replaced by the alias as a whole word, with no $ handling,
    // so "$People" becomes "$Table_3" and an empty alias leaves ".Family". With LineInfo empty,
    // the first column's value SQL is used. If that first column is calculated, the result is
    // empty.
    void lineInfo_data()
    {
        QTest::addColumn<QString>("lineInfo");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("firstIsCalc");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line info") << "People.Family + ' ' + People.Name"
                                   << "Table_3" << false << "Table_3.Family + ' ' + Table_3.Name";
        QTest::newRow("dollar is not special here") << "$People.Family"
                                                    << "Table_3" << false << "$Table_3.Family";
        QTest::newRow("empty alias deletes the name") << "People.Family"
                                                      << "" << false << ".Family";
        QTest::newRow("first column") << ""
                                      << "Table_3" << false << " [Table_3].[Family] \r\n";
        QTest::newRow("first column calculated") << ""
                                                 << "Table_3" << true << "";
    }
    void lineInfo()
    {
        QFETCH(QString, lineInfo);
        QFETCH(QString, alias);
        QFETCH(bool, firstIsCalc);
        QFETCH(QString, expected);
        TMetaTable people;
        name(&people, 20, "People");
        people.Alias = alias;
        people.LineInfo = lineInfo;
        // The calculated column is added before Family so that it becomes the first column.
        if (firstIsCalc) {
            TMetaCalcColumn *c = people.AddCalcColumn();
            name(c, 21, "Full");
            c->CalcSQL = "People.Family";
        }
        column(&people, 22, "Family");
        QCOMPARE(people.GetLineInfoSQL(), expected);
    }

    // Follows the last lineInfo row into a list statement: a calculated first column and an empty
    // LineInfo leave the display expression empty, so the select list holds " AS [Name]" with
    // nothing in front of it.
    void emptyDisplayExpressionMakesABrokenList()
    {
        TMetaTable people;
        name(&people, 20, "People");
        people.Alias = "Table_1";
        TMetaCalcColumn *c = people.AddCalcColumn();
        name(c, 21, "Full");
        c->CalcSQL = "People.Family";
        QVERIFY(people.GetListSQL(false, true)
                    .startsWith("select [Table_1].id, [Table_1].Del,  AS [Name]  from"));
    }

    // The selector statement lists _objects rows whose id is in the selector's comma-joined id
    // set, 30 and 31 in the fixture. A default selector has no ids and yields "in ()".
    void selectorStatement()
    {
        ItemsDictionary d;
        QCOMPARE(d.kind->GetSQL(),
                 QStringLiteral("select [_objects].id, [_objects].LocalName as [Name], "
                                "[_objects].Del from [_objects] where id in (30,31)"));
        TMetaSelector empty;
        QVERIFY(empty.GetSQL().endsWith(" where id in ()"));
    }

    // Mode 1 emits only @INF captions. Mode 0 puts the link's value expression in front of them. A
    // plain link's caption is its target's display column. The selector-driven link adds the
    // selector's caption and then a switch with one branch per selector id, each branch that
    // target's display column followed by CRLF. In mode 0 it is prefixed by the raw
    // [Table_0].[Kind_ID].
    void linkDisplayItems_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("polymorphic");
        QTest::addColumn<QString>("expected");
        const QString selectorCaption =
            "(select [_objects].LocalName from [_objects] where id = [Table_0].[Kind_ID]) AS "
            "[Kind_ID@INF]";
        const QString linkCaption =
            "switch([Table_0].[Kind_ID] = 30, [Table_1].[Title] \r\n,[Table_0].[Kind_ID] = 31, "
            "[Table_2].[Caption] \r\n) AS [Thing_ID@INF]";
        QTest::newRow("plain, captions only") << 1 << false << "Table_3.Family AS [Owner_ID@INF]";
        QTest::newRow("plain, with value")
            << 0 << false << "(([Table_0].Code)),Table_3.Family AS [Owner_ID@INF]";
        QTest::newRow("polymorphic, captions only")
            << 1 << true << selectorCaption + "," + linkCaption;
        QTest::newRow("polymorphic, with values")
            << 0 << true << "[Table_0].[Kind_ID]," + selectorCaption + "," + linkCaption;
    }
    void linkDisplayItems()
    {
        QFETCH(int, mode);
        QFETCH(bool, polymorphic);
        QFETCH(QString, expected);
        ItemsDictionary d;
        // Setting CalcSQL gives the plain link a value expression for mode 0. Items.Code is
        // rewritten to the alias and double-wrapped, giving (([Table_0].Code)).
        d.owner->CalcSQL = "Items.Code";
        QCOMPARE((polymorphic ? d.thing : d.owner)->GetDisplaySQL(mode), expected);
    }

    // IsInner switches to an inner join and moves the Del = 0 test into the on clause, so a row
    // whose owner is deleted drops out. A default link has no target table, so its join, caption
    // and display texts are all empty.
    void innerJoinRequiresALiveRow()
    {
        ItemsDictionary d;
        d.owner->IsInner = true;
        QCOMPARE(d.owner->GetJoinSQL(),
                 QStringLiteral("  inner join [People] AS [Table_3] on ([Table_3].id = "
                                "[Table_0].[Owner_ID] and [Table_3].Del = 0)"));
        TMetaLink loose;
        QVERIFY(loose.GetJoinSQL().isEmpty());
        QVERIFY(loose.GetCaptionSQL().isEmpty());
        QVERIFY(loose.GetDisplaySQL(1).isEmpty());
    }

    // With no links there are no join parentheses and no comma after "*". A caption is passed
    // because an empty LocalName gives no statement at all (see
    // noDictionaryStatementWithoutCaption).
    void dictionaryWithoutLinksHasNoParentheses()
    {
        TMetaTable people;
        name(&people, 20, "People", "Люди");
        people.Alias = "Table_0";
        column(&people, 21, "Family");
        QCOMPARE(DictionarySQL(&people, false),
                 lines({"select [Table_0].*", "from [People] AS [Table_0]", "",
                        " where 'Filter'<>'' and [Table_0].[Del] = 0 "}));
    }

    // With the history flag set, the statement reads from <name>_History. It adds four @SYS
    // columns for the create and edit dates and the creator and editor logins, joins _users twice
    // as c and e after the link joins, and ends with the bare filter marker with no Del = 0
    // condition.
    void dictionaryHistoryVariant()
    {
        ItemsDictionary d;
        const QString users = " left join _users AS c on [Table_0].[Creator] = c.id  left join "
                              "_users AS e on [Table_0].[Editor] = e.id ";
        QCOMPARE(DictionarySQL(d.items.get(), true),
                 lines({
                     "select [Table_0].*,",
                     "Table_3.Family AS [Owner_ID@INF],",
                     "(select [_objects].LocalName from [_objects] where id = [Table_0].[Kind_ID]) "
                     "AS [Kind_ID@INF],switch([Table_0].[Kind_ID] = 30, [Table_1].[Title] ",
                     ",[Table_0].[Kind_ID] = 31, [Table_2].[Caption] ",
                     ") AS [Thing_ID@INF],",
                     "[Table_0].[DateCreate] AS [DateCreate@SYS], ",
                     "[Table_0].[DateEdit] AS [DateEdit@SYS], ",
                     "[c].[Login] AS [Creator@SYS], ",
                     "[e].[Login] AS [Editor@SYS]",
                     "from (([Items_History] AS [Table_0]",
                     " left join [People] AS [Table_3] on [Table_3].id = [Table_0].[Owner_ID])",
                     " left join [Books] AS [Table_1] on [Table_1].id = [Table_0].[Thing_ID] left "
                     "join [Disks] AS [Table_2] on [Table_2].id = [Table_0].[Thing_ID])",
                     "",
                     users,
                     " where 'Filter'<>''",
                 }));
        // The same history additions apply to a table without links; the users joins follow the
        // from clause directly.
        TMetaTable people;
        name(&people, 20, "People", "Люди");
        people.Alias = "Table_0";
        QCOMPARE(DictionarySQL(&people, true),
                 lines({"select [Table_0].*,", "[Table_0].[DateCreate] AS [DateCreate@SYS], ",
                        "[Table_0].[DateEdit] AS [DateEdit@SYS], ",
                        "[c].[Login] AS [Creator@SYS], ", "[e].[Login] AS [Editor@SYS]",
                        "from [People_History] AS [Table_0]", users, " where 'Filter'<>''"}));
    }

    // DictionarySQL returns an empty string for a null table, and also for a table whose LocalName
    // is empty even though its other metadata is intact.
    void noDictionaryStatementWithoutCaption()
    {
        ItemsDictionary d;
        QVERIFY(DictionarySQL(nullptr, false).isEmpty());
        d.items->LocalName.clear();
        QVERIFY(DictionarySQL(d.items.get(), false).isEmpty());
    }
};
LUMBREL_TEST(TestMetaSql)
#include "tst_metasql.moc"
