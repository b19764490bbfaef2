/*
 * Checks how TDictionary finds a dictionary by its caption in the catalogue tables, loads its
 * description, and builds and opens its select statement. Every test creates a Fixture, sets
 * UserId and calls Load before OpenQuery, since the MainTable, aliases and statement come from the
 * loaded description. Load calls OnLoad and reports a missing dictionary through a message kept by
 * the Fixture's recorder; database failures surface as db::DbError. OpenQuery returns the query
 * held in ResultQuery, appends a condition to GetSQL's statement, and can read the history table
 * instead. SetUpdateProperties is also checked on its own with a bare query.
 */
#include "DictionaryFixture.h"
#include "TestRunner.h"
#include "dictionary/Dictionary.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using dicttest::Fixture;

namespace {

// Returns each visible field in column order as name=caption, e.g. Title=Название, so a whole
// result layout compares as one list.
QStringList visibleFields(db::Query &query)
{
    QStringList names;
    for (int i = 0; i < query.fieldCount(); ++i)
        if (query.field(i).isVisible())
            names << query.field(i).name() + QLatin1Char('=') + query.field(i).displayLabel();
    return names;
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT
private slots:
    void loadsTheTreeWithAliasesAndLinkTables_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("as made") << QString();
        // A server keeps a changed row apart from where it was made; the order stays.
        QTest::newRow("catalogue rows changed since")
            << "update _objects set Del = Del where id in (9012, 2533, 2506);"
               "update _columns set Ord = Ord where object_id in (9012, 9016)";
    }
    // Both rows expect the same result, since the updates write each value back as it was.
    void loadsTheTreeWithAliasesAndLinkTables()
    {
        QFETCH(QString, change);
        Fixture f;
        // The change runs before the dictionary is built, so Load reads the altered catalogue.
        if (!change.isEmpty())
            f.run(change);
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        // No message was recorded, so the caption was found.
        QVERIFY(f.recorder.texts().isEmpty());
        QVERIFY(d.MainTable);
        const TMetaTable &m = *d.MainTable;
        QCOMPARE(m.Name, QStringLiteral("tst_Items"));
        // Expected aliases are Table_0 for the main table, Table_1 and Table_2 for the selector's
        // two tables, and Table_3 for the owner link's table.
        QCOMPARE(m.Alias, QStringLiteral("Table_0"));
        QVERIFY(m.HaveHistory);
        QStringList columns;
        for (const TMetaColumn *c : m.Columns) {
            columns << c->Name;
            QVERIFY(c->Visible); // every column of a dictionary reads as visible
        }
        // Sorting makes the check independent of column order.
        columns.sort();
        QCOMPARE(columns, QStringList({"Price", "Title", "Twice"})); // not the deleted Old
        // There are three links: Owner_ID with its own table, one tied to the selector without a
        // table, and one whose table is deleted.
        QCOMPARE(m.Links.count(), 3);
        QCOMPARE(m.Selectors.count(), 1);
        const TMetaSelector *kind = m.Selectors.first();
        QCOMPARE(kind->Tables.count(), 2);
        QCOMPARE(kind->Tables.at(0)->Name, QStringLiteral("hl_Books"));
        QCOMPARE(kind->Tables.at(0)->Alias, QStringLiteral("Table_1"));
        QCOMPARE(kind->Tables.at(1)->Alias, QStringLiteral("Table_2"));
        QVERIFY(kind->Tables.at(0)->FindByName(QStringLiteral("Name")));
        const TMetaLink *owner = m.Links.at(0);
        QCOMPARE(owner->Name, QStringLiteral("Owner_ID"));
        QVERIFY(owner->LinkTable);
        QCOMPARE(owner->LinkTable->Alias, QStringLiteral("Table_3"));
        QVERIFY(owner->LinkTable->FindByName(QStringLiteral("FIO")));
        // One level only: the people's own link to their status has no table behind it.
        QCOMPARE(owner->LinkTable->Links.count(), 1);
        QVERIFY(!owner->LinkTable->Links.first()->LinkTable);
        QCOMPARE(m.Links.at(1)->Selector, kind);
        QVERIFY(!m.Links.at(1)->LinkTable);
        QVERIFY(!m.Links.at(2)->LinkTable); // the deleted table gives no link table
        // Rights come from object 9010 at level 2, and user 1 is an admin.
        QCOMPARE(d.Constraints.RightsObjectId, 9010);
        QCOMPARE(d.Constraints.ObjectLevel, 2);
        QVERIFY(d.Constraints.IsAdmin);
        QCOMPARE(f.recorder.waitDepth, 0);
        QVERIFY(!d.GetSQL(false).isEmpty());
    }

    void captionMatching_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("found");
        // The caption is trimmed before matching. A quote or an injection attempt is matched as
        // literal text and simply finds nothing, with no database error.
        QTest::newRow("exact") << "Предметы" << true;
        QTest::newRow("blanks around") << "  Предметы " << true;
        QTest::newRow("other caption") << "Нет такого" << false;
        QTest::newRow("quote in the caption") << "Пред'меты" << false;
        QTest::newRow("injection stays a literal") << "x' or '1'='1" << false;
    }
    void captionMatching()
    {
        QFETCH(QString, caption);
        QFETCH(bool, found);
        Fixture f;
        TDictionary d(f.connection.get());
        d.UserId = 1;
        int loads = 0;
        // OnLoad must fire exactly once per Load, found or not, with the dictionary itself as
        // sender.
        d.OnLoad = [&](TDictionary *sender) {
            QCOMPARE(sender, &d);
            ++loads;
        };
        d.Load(caption);
        QCOMPARE(loads, 1);
        QCOMPARE(bool(d.MainTable), found);
        QCOMPARE(f.recorder.texts(),
                 found ? QStringList() : QStringList({QStringLiteral("Справочник не найден")}));
        if (!found) {
            QCOMPARE(f.recorder.messages.first().caption, QStringLiteral("Внимание"));
            // A failed lookup leaves no statement to build.
            QVERIFY(d.GetSQL(false).isEmpty());
        }
    }

    void captionWithAQuoteFindsItsDictionary()
    {
        Fixture f;
        // Doubled quotes in the SQL literal store the caption Мои 'вещи', so Load must match a
        // caption that contains quotes.
        f.run(QStringLiteral("update _objects set LocalName = 'Мои ''вещи''' where id = 9010"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Мои 'вещи'"));
        QVERIFY(d.MainTable);
    }

    void rightsRowsOfOtherUsersDoNotHideTheDictionary()
    {
        Fixture f;
        // User 2 has a rights row of level 1 on object 9010. That row must hide the dictionary
        // neither from user 1 nor from user 2.
        f.run(QStringLiteral("insert into _users (id, Login, IsAdmin) values (2, 'Гость', 0);"
                             "insert into _Right_Objects (object_id, user_id, Level) "
                             "values (9010, 2, 1)"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        QVERIFY(d.MainTable);
        d.UserId = 2;
        d.Load(QStringLiteral("Предметы"));
        QVERIFY(d.MainTable);
        // An unknown user id finds nothing; across the three loads this is the only message.
        d.UserId = 77; // no such user
        d.Load(QStringLiteral("Предметы"));
        QVERIFY(!d.MainTable);
        QCOMPARE(f.recorder.texts(), QStringList({QStringLiteral("Справочник не найден")}));
    }

    void databaseErrorsPropagateAfterOnLoad()
    {
        Fixture f;
        // Dropping _SelectorsTables makes Load fail while it reads the catalogue.
        f.run(QStringLiteral("drop table _SelectorsTables"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        int loads = 0;
        d.OnLoad = [&](TDictionary *) { ++loads; };
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.Load(QStringLiteral("Предметы")));
        // OnLoad still ran once before the error, and the recorder's waitDepth is back at 0
        // despite the exception.
        QCOMPARE(loads, 1);
        QCOMPARE(f.recorder.waitDepth, 0);
    }

    void openQueryShowsCaptionsValuesAndOrder()
    {
        Fixture f;
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        // An empty condition with false opens the current rows; the returned pointer is the query
        // held in ResultQuery.
        db::Query *q = d.OpenQuery(QString(), false);
        QCOMPARE(q, d.ResultQuery.get());
        // Link columns show as their @INF caption columns in catalogue order, each labelled with
        // its column's caption.
        QCOMPARE(visibleFields(*q),
                 QStringList({"Owner_ID@INF=Владелец", "Title=Название", "Kind_ID@INF=Вид",
                              "Thing_ID@INF=Вещь", "Price=Цена", "Twice=Вдвое"}));
        // Gone_ID gets no @INF column and stays hidden, as do id and Parent_ID.
        QVERIFY(!q->findField(QStringLiteral("Gone_ID@INF"))); // no caption column
        QVERIFY(!q->fieldByName(QStringLiteral("Gone_ID")).isVisible());
        QVERIFY(!q->fieldByName(QStringLiteral("id")).isVisible());
        QVERIFY(!q->fieldByName(QStringLiteral("Parent_ID")).isVisible());
        QCOMPARE(q->recordCount(), 2); // the deleted row is left out
        QVERIFY(q->locate(1));
        QCOMPARE(q->value(QStringLiteral("Owner_ID@INF")).toString(), QStringLiteral("Иванов"));
        QCOMPARE(q->value(QStringLiteral("Kind_ID@INF")).toString(), QStringLiteral("Книги"));
        QCOMPARE(q->value(QStringLiteral("Thing_ID@INF")).toString(),
                 QStringLiteral("Война и мир"));
        QCOMPARE(q->value(QStringLiteral("Twice")).toDouble(), 20.0);
        QVERIFY(q->locate(2));
        QCOMPARE(q->value(QStringLiteral("Thing_ID@INF")).toString(), QStringLiteral("Зонт"));
    }

    void openQuerySetsTheUpdateProperties()
    {
        Fixture f;
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        db::Query *q = d.OpenQuery(QString(), false);
        const QString sql = d.GetSQL(false);
        // OpenQuery sets the properties used to write edits back: the main table as unique table,
        // criteria 0 and resync 15.
        QCOMPARE(q->dynamicProperty(QStringLiteral("Unique Table")), QStringLiteral("tst_Items"));
        QCOMPARE(q->dynamicProperty(QStringLiteral("Update Criteria")), QStringLiteral("0"));
        QCOMPARE(q->dynamicProperty(QStringLiteral("Update Resync")), QStringLiteral("15"));
        // The resync statement is the main statement up to its filter marker, followed by a where
        // on the main alias's id.
        QCOMPARE(q->dynamicProperty(QStringLiteral("Resync Command")),
                 sql.left(sql.indexOf(QStringLiteral(" where 'Filter'<>''"))) +
                     QStringLiteral(" where [Table_0].id = ?"));
        // The joined statement is updatable and the row comes back with its captions.
        QVERIFY(q->locate(2));
        // Changing Owner_ID to 1 and posting brings the row back, so its caption column now reads
        // Иванов.
        q->edit();
        q->setValue(QStringLiteral("Owner_ID"), 1);
        q->post();
        QCOMPARE(q->value(QStringLiteral("Owner_ID@INF")).toString(), QStringLiteral("Иванов"));
    }

    // A designed list statement carries the list marker instead of the filter marker.
    void resyncCommandStopsAtEitherMarker_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("resync");
        QTest::newRow("filter marker")
            << "select * from [t] AS [Table_0] where 'Filter'<>'' and [Table_0].[Del] = 0 "
            << "select * from [t] AS [Table_0] where [Table_0].id = ?";
        QTest::newRow("list marker")
            << "select * from [t] AS [Table_0]\r\n/*Filter*/ where 1 = 1  and [Table_0].[Del] = 0 "
            << "select * from [t] AS [Table_0]\r\n where [Table_0].id = ?";
        QTest::newRow("no marker") << "select * from [t] AS [Table_0]"
                                   << "select * from [t] AS [Table_0] where [Table_0].id = ?";
    }
    void resyncCommandStopsAtEitherMarker()
    {
        QFETCH(QString, statement);
        QFETCH(QString, resync);
        db::Query query;
        // A default-constructed query is enough for SetUpdateProperties here.
        SetUpdateProperties(query, statement, QStringLiteral("t"), QStringLiteral("[Table_0]"));
        QCOMPARE(query.dynamicProperty(QStringLiteral("Resync Command")), resync);
        QCOMPARE(query.dynamicProperty(QStringLiteral("Unique Table")), QStringLiteral("t"));
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("appended");
        QTest::addColumn<int>("rows");
        // The condition follows " and " after the statement. A leading WHERE in any letter case is
        // dropped but the blank after it is kept, hence the double space. "where" inside a literal
        // stays.
        QTest::newRow("plain") << "[Table_0].Price > 5"
                               << " and [Table_0].Price > 5" << 1;
        QTest::newRow("leading where, any case") << "WHERE [Table_0].Price > 5"
                                                 << " and  [Table_0].Price > 5" << 1;
        QTest::newRow("where inside a literal stays") << "[Table_0].Title <> 'somewhere'"
                                                      << " and [Table_0].Title <> 'somewhere'" << 2;
        QTest::newRow("no rows") << "1=0"
                                 << " and 1=0" << 0;
    }
    void conditions()
    {
        QFETCH(QString, condition);
        QFETCH(QString, appended);
        QFETCH(int, rows);
        Fixture f;
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        db::Query *q = d.OpenQuery(condition, false);
        // OpenQuery's statement is GetSQL(false) with the condition appended.
        QCOMPARE(q->sql(), d.GetSQL(false) + appended);
        // Price > 5 keeps 1 of the 2 rows, the literal condition keeps both, and 1=0 keeps none.
        QCOMPARE(q->recordCount(), rows);
    }

    void historyVariantCaptionsTheSystemColumns()
    {
        Fixture f;
        // One row is written to the history table so the history statement has something to read.
        f.run(QStringLiteral("insert into tst_Items_history (id, Title, Creator, Editor) "
                             "values (1, 'Старый', 1, 1)"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        // true selects the history variant, whose system columns carry the @SYS suffix and Russian
        // captions.
        db::Query *q = d.OpenQuery(QString(), true);
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName(QStringLiteral("Creator@SYS")).displayLabel(),
                 QStringLiteral("Создал"));
        QCOMPARE(q->fieldByName(QStringLiteral("Editor@SYS")).displayLabel(),
                 QStringLiteral("Изменил"));
        QCOMPARE(q->fieldByName(QStringLiteral("DateCreate@SYS")).displayLabel(),
                 QStringLiteral("Дата создания"));
        QCOMPARE(q->fieldByName(QStringLiteral("DateEdit@SYS")).displayLabel(),
                 QStringLiteral("Дата изменения"));
        QVERIFY(q->fieldByName(QStringLiteral("Editor@SYS")).isVisible());
        // Creator 1 is shown by the user's name, Admin.
        QCOMPARE(q->value(QStringLiteral("Creator@SYS")).toString(), QStringLiteral("Admin"));
        // hist_key is present but hidden.
        QVERIFY(!q->fieldByName(QStringLiteral("hist_key")).isVisible());
    }

    void rejectedCatalogueExpressionIsADbErrorWithTheStatement()
    {
        Fixture f;
        // The malformed CalcSQL makes OpenQuery throw. The message must include the expression as
        // it went into the statement, with tst_Items replaced by the alias Table_0 and wrapped in
        // parentheses.
        f.run(QStringLiteral("update _columns set CalcSQL = 'tst_Items.Price +* 2' "
                             "where object_id = 9017"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        try {
            d.OpenQuery(QString(), false);
            QFAIL("the engine accepted a malformed expression");
        } catch (const db::DbError &error) {
            QVERIFY(error.message().contains(QStringLiteral("(Table_0.Price +* 2)")));
        }
    }

    void treeRowsWithACycleOpen()
    {
        Fixture f;
        // IsTree -1 makes the dictionary a tree, and rows 1 and 2 are made each other's parent.
        f.run(QStringLiteral("update _tables set IsTree = -1 where object_id = 9010;"
                             "update tst_Items set Parent_ID = 2 where id = 1;"
                             "update tst_Items set Parent_ID = 1 where id = 2"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        QVERIFY(d.IsTree());
        // Opening must still finish and return both rows despite the cycle.
        QCOMPARE(d.OpenQuery(QString(), false)->recordCount(), 2);
    }

    void constraintRestrictionRunsOnTheEmbeddedEngine()
    {
        // The browser's restriction by a master column names the owner prefix.
        Fixture f;
        f.run(QStringLiteral("insert into _ConstraintByColumn (object_id, Source_column_id, "
                             "column_id) values (9012, 7, 2)"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Предметы"));
        // The condition uses the dbo. owner prefix and a join, as the browser writes it. The
        // embedded engine must accept it and return only row 2, the one named in the inserted
        // constraint row.
        db::Query *q = d.OpenQuery(
            QStringLiteral("([Table_0].[id] in (select column_id from dbo._ConstraintByColumn "
                           "cc  join _objects o on o.id = cc.object_id  where object_id = 9012 "
                           "and Source_column_id = 7))"),
            false);
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->value(QStringLiteral("id")).toInt(), 2);
    }

    void everyCatalogueDictionaryOpens_data()
    {
        QTest::addColumn<QString>("caption");
        // Each catalogue caption must load with no message and open its current statement with at
        // least one visible column. It must also open its history statement when it has one.
        for (const char *caption :
             {"Категория книги", "Аудионоситель", "Видеоноситель", "Тип", "Статус человека", "Люди",
              "Категория аудио", "Категория видео", "Книги", "Аудио", "Видео", "Другое"})
            QTest::newRow(caption) << QString::fromUtf8(caption);
    }
    void everyCatalogueDictionaryOpens()
    {
        QFETCH(QString, caption);
        Fixture f(false);
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(caption);
        QVERIFY(f.recorder.texts().isEmpty());
        QVERIFY(d.MainTable);
        db::Query *q = d.OpenQuery(QString(), false);
        QVERIFY(q->isOpen());
        QVERIFY(!visibleFields(*q).isEmpty());
        // Without history the second call opens the current statement again.
        QVERIFY(d.OpenQuery(QString(), d.MainTable->HaveHistory)->isOpen());
    }

    void itemHolderLinkGivesTheBorrowerAsOneValue()
    {
        // The holder link is a sub-select of (item, person) pairs; as a dictionary column it
        // must still be one id per row, in the current and in the history statement.
        Fixture f(false);
        // Book 7 has a holder row naming person 5. Book 8 has none and is absent from the history
        // table.
        f.run(QStringLiteral("insert into hl_People (id, FIO) values (5, 'Иванов')"));
        f.run(QStringLiteral("insert into hl_Books (id, Name) values (7, 'Книга'), (8, 'Другая')"));
        f.run(QStringLiteral("insert into hl_Out (Cat, Object_ID, People_ID, DateOut) "
                             "values (2533, 7, 5, Now() - 1)"));
        f.run(QStringLiteral("insert into hl_Books_history select * from hl_Books where id = 7"));
        TDictionary d(f.connection.get());
        d.UserId = 1;
        d.Load(QStringLiteral("Книги"));
        // Both the current and the history statement are opened; a DbError becomes a test failure
        // carrying its message.
        for (const bool history : {false, true}) {
            db::Query *q = nullptr;
            try {
                q = d.OpenQuery(QString(), history);
            } catch (const db::DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
            QVERIFY(q->locate(7));
            QCOMPARE(q->value(QStringLiteral("FIOCalc@INF")).toString(), QStringLiteral("Иванов"));
            // Only the current statement holds book 8, whose holder caption is NULL.
            if (!history) {
                QVERIFY(q->locate(8));
                QVERIFY(q->fieldByName(QStringLiteral("FIOCalc@INF")).isNull());
            }
        }
    }
};
LUMBREL_TEST(TestDictionary)
#include "tst_dictionary.moc"
