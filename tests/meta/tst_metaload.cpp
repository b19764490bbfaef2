// Meta objects read from catalogue rows of a fresh catalogue copy.
#include "TestDatabase.h"
#include "TestRunner.h"
#include "meta/DictionarySql.h"
#include "meta/MetaTable.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

namespace {

// Rows run by init into each fresh catalogue. Ids 9001 to 9006 are children of table 9000. Row
// 9006 has Del = -1, so the column query, which keeps only Del = 0, never returns it. The Name,
// LocalName and Description values carry blanks to show which fields the load trims. Flags are
// stored as -1 for set and 0 for clear. Ids 9100, 9201 and 9300 appear only as references.
const char *const catalogueRows[] = {
    // A tree table with a preparation text, its columns, a selector over two tables.
    "insert into _objects (id, Parent_ID, Name, LocalName, Description, Del, ObjectsTypes_id) "
    "values (9000, null, ' tst_People ', '  Люди ', ' about ', 0, 1)",
    "insert into _tables (object_id, IsTree, HaveHistory, LineInfo, SelectOnlyChild, "
    "NeedPrepare, PrepareSQL) values (9000, -1, 0, 'tst_People.Family', -1, -1, "
    "'where y = /*2004$Year*/ and m = /*$Month*/')",
    "insert into _objects (id, Parent_ID, Name, LocalName, Del) values "
    "(9001, 9000, 'Family', 'Фамилия', 0), (9002, 9000, 'Status_ID', 'Статус', 0), "
    "(9003, 9000, 'Full', 'Полностью', 0), (9004, 9000, 'Kind_ID', 'Вид', 0), "
    "(9005, 9000, 'Thing_ID', 'Вещь', 0), (9006, 9000, 'Gone', 'Удалённый', -1)",
    "insert into _columns (object_id, IsLink, IsSelector, IsCalc, CalcSQL, Link_Table_ID, "
    "Selector_ID, IsInner, IsCustom, Required, ConstraintByColumn, Ord) values "
    "(9001, 0, 0, 0, null, null, null, 0, 0, -1, null, 3), "
    "(9002, -1, 0, 0, null, 9100, null, -1, 0, 0, 9001, 1), "
    "(9003, 0, 0, -1, 'tst_People.Family', null, null, 0, -1, 0, null, 2), "
    "(9004, 0, -1, 0, null, null, null, 0, 0, 0, null, 4), "
    "(9005, -1, 0, 0, null, 0, 9004, 0, 0, 0, null, 5), "
    "(9006, 0, 0, 0, null, null, null, 0, 0, 0, null, 6)",
    // A register column with a stored Visible and a Status.
    "insert into _RegistersTables (id, Register_id, Table_id, Parent_id, Link_Column_ID) "
    "values (9200, 9300, 9000, 9201, 9002)",
    "insert into _RegistersColumns (ID, RegisterTable_ID, Column_ID, Visible, Ord, Status) "
    "values (9400, 9200, 9001, -1, 7, 2), (9401, 9200, 9002, 0, 1, null), "
    "(9402, 9200, 9003, -1, 2, 5)",
};

// Visible as an integer 1: only 1 counts as set in an integer column.
const char *const columnQuery =
    "select o.*, c.IsInner, c.IsCustom, Ord, c.Required, c.ConstraintByColumn, c.IsSelector, "
    "c.IsCalc, c.IsLink, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, 1 AS Visible "
    "from _objects AS o inner join _columns AS c on o.id = c.object_id "
    "where o.Del = 0 and o.Parent_ID = 9000 order by o.id";

} // namespace

// Each test gets a new TestDatabase from init and loses it in cleanup, so rows inserted by one
// test never reach the next. Meta objects are read here through real queries, not hand-made rows.
class TestMetaLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Declared after m_db, so even default destruction releases the connection before the database
    // it was opened on.
    std::unique_ptr<db::Connection> m_connection;

    // Returns an already opened query that the caller owns. It uses the shared connection, so it
    // must be dropped before cleanup resets m_connection. Parameter checking is switched off
    // before the text is set.
    std::unique_ptr<db::Query> open(const QString &sql)
    {
        auto query = std::make_unique<db::Query>(m_connection.get());
        query->setParamCheck(false);
        query->setSql(sql);
        query->open();
        return query;
    }

    // Loads table 9000 from its joined _objects and _tables row, then passes each live child
    // column row to AddFromDataSet in id order. That method picks the column kind, so Family and
    // Full land in Columns, Status_ID and Thing_ID in Links, and Kind_ID in Selectors.
    std::unique_ptr<TMetaTable> loadPeople()
    {
        auto table = std::make_unique<TMetaTable>();
        auto q = open("select o.*, t.* from _objects AS o inner join _tables AS t "
                      "on o.id = t.object_id where o.id = 9000");
        // Reads the row the freshly opened query stands on. The where clause leaves exactly one.
        table->LoadFromDataSet(QueryRow(*q));
        auto columns = open(columnQuery);
        for (columns->first(); !columns->eof(); columns->next())
            table->AddFromDataSet(QueryRow(*columns));
        return table;
    }

private slots:
    // The catalogue text holds Cyrillic, so each statement is decoded from UTF-8 before it is
    // executed.
    void init()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_connection = std::make_unique<db::Connection>();
        m_connection->setConnectionString(m_db->connectionString());
        m_connection->open();
        for (const char *sql : catalogueRows)
            m_connection->execute(QString::fromUtf8(sql));
    }
    // The connection goes first so it never outlives the database it was opened on.
    void cleanup()
    {
        m_connection.reset();
        m_db.reset();
    }

    void tableFromTheCatalogue()
    {
        auto t = loadPeople();
        QCOMPARE(t->Id, 9000);
        QCOMPARE(t->Name, QStringLiteral("tst_People"));
        QCOMPARE(t->LocalName, QStringLiteral("Люди"));
        QCOMPARE(t->Description, QStringLiteral(" about "));
        QVERIFY(t->IsTree);
        QVERIFY(!t->HaveHistory);
        QVERIFY(t->SelectOnlyChild);
        QVERIFY(t->IsNeedPrepare());
        QCOMPARE(t->Params.count(), 2);
        QCOMPARE(t->Params[0]->DefaultValue, QVariant(QStringLiteral("2004")));
        QVERIFY(!t->Params[1]->DefaultValue.isValid());
    }

    // Three kinds of column come back. Status_ID and Thing_ID are links, Kind_ID is a selector,
    // and Family is plain with Required -1 and Ord 3. Full is calculated and custom.
    void columnsFromTheCatalogue()
    {
        auto t = loadPeople();
        QCOMPARE(t->Columns.count(), 2); // Family and the calculated Full; Gone is deleted
        QCOMPARE(t->Links.count(), 2);
        QCOMPARE(t->Selectors.count(), 1);

        TMetaColumn *family = t->FindByName("FAMILY");
        // Visible comes from the constant 1 in columnQuery, which reads as set.
        QVERIFY(family && family->Visible);
        QVERIFY(family->Required);
        QCOMPARE(family->Ord, 3);
        QCOMPARE(family->Table, t.get());

        auto *full = dynamic_cast<TMetaCalcColumn *>(t->FindByName("full"));
        QVERIFY(full);
        QVERIFY(full->IsCustom);
        // GetSQL swaps the table name in CalcSQL for the current Alias and wraps the result:
        // 'tst_People.Family' with Alias Table_0 gives '(Table_0.Family)'. The alias is set only
        // here, after loading.
        t->Alias = "Table_0";
        QCOMPARE(full->GetSQL(), QStringLiteral("(Table_0.Family)"));

        auto *status = dynamic_cast<TMetaLink *>(t->FindByName("Status_ID"));
        QVERIFY(status);
        QCOMPARE(status->LinkTableId, 9100);
        QCOMPARE(status->SelectorId, 0); // Null
        QVERIFY(status->IsInner);
        QCOMPARE(status->ConstraintByColumn, 9001);

        // Thing_ID stores Link_Table_ID 0 and Selector_ID 9004. It still becomes a link, and its
        // null CalcSQL reads as an empty string.
        auto *thing = dynamic_cast<TMetaLink *>(t->FindByName("Thing_ID"));
        QVERIFY(thing);
        QCOMPARE(thing->SelectorId, 9004);
        QCOMPARE(thing->LinkTableId, 0);
        QVERIFY(thing->CalcSQL.isEmpty());
        QVERIFY(dynamic_cast<TMetaSelector *>(t->FindByName("Kind_ID")));
    }

    // Visible and Ord come from _RegistersColumns, not _columns. VisibleInFilter is forced to an
    // integer by the + 0. Rows arrive in id order: 9001 (Visible -1, Ord 7, Status 2), then 9002
    // (Visible 0, Status null), then 9003 (Status 5).
    void registerColumnsReadTheirSettings()
    {
        auto q = open(
            "select o.*, c.IsInner, c.IsCustom, c.Required, c.ConstraintByColumn, c.IsSelector, "
            "c.IsLink, c.IsCalc, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, "
            "rc.Visible AS Visible, rc.Ord AS Ord, rc.Status, "
            "rc.Visible + 0 AS VisibleInFilter "
            "from (_objects AS o inner join _columns AS c on o.id = c.object_id) "
            "inner join _RegistersColumns AS rc on rc.Column_ID = o.id "
            "where rc.RegisterTable_ID = 9200 order by o.id");
        TMetaRegisterTable t;
        QList<TMetaColumn *> columns;
        for (q->first(); !q->eof(); q->next())
            columns << t.AddFromDataSet(QueryRow(*q));
        QCOMPARE(columns.size(), 3);
        // A stored boolean -1 is visible; the same value in an integer column is not.
        QVERIFY(columns[0]->Visible);
        QVERIFY(!columns[0]->VisibleInFilter);
        QCOMPARE(columns[0]->Ord, 7);
        QCOMPARE(int(columns[0]->Status), 2);
        QVERIFY(!columns[1]->Visible);
        QCOMPARE(int(columns[1]->Status), 0); // Null
        QCOMPARE(int(columns[2]->Status), 0); // 5 keeps the previous value
    }

    // The aliases Parent_Table_ID, Reg_Table_ID and Link_Column_ID carry the _RegistersTables
    // fields under the names the register-table load reads. 9201 and 9002 come from that row, and
    // 9000 comes from the joined object.
    void registerTableReadsItsPlace()
    {
        auto q = open("select o.*, t.*, rt.Parent_id AS Parent_Table_ID, rt.id AS Reg_Table_ID, "
                      "rt.Link_Column_ID from (_RegistersTables AS rt inner join _objects AS o "
                      "on o.id = rt.Table_id) inner join _tables AS t on t.object_id = o.id "
                      "where rt.id = 9200");
        TMetaRegisterTable t;
        t.LoadFromDataSet(QueryRow(*q));
        QCOMPARE(t.Id, 9000);
        QCOMPARE(t.RegTableId, 9200);
        QCOMPARE(t.ParentTableId, 9201);
        QCOMPARE(t.LinkColumnId, 9002);
    }

    // Builds the meta objects by hand and runs the generated statements on the engine. hl_Status
    // and hl_People must already exist in the fresh database. Row 3 (Сидоров) is deleted, and row
    // 2 (Петров) points at the deleted status 2.
    void generatedStatementsRunOnTheEngine()
    {
        m_connection->execute("insert into hl_Status (id, Name, Del) values (1, 'Друг', 0), "
                              "(2, 'Сосед', -1)");
        m_connection->execute("insert into hl_People (id, FIO, Status, Del) values "
                              "(1, 'Иванов', 1, 0), (2, 'Петров', 2, 0), (3, 'Сидоров', null, -1)");
        TMetaTable people;
        people.Id = 1;
        people.Name = "hl_People";
        people.LocalName = "Люди";
        people.Alias = "Table_0";
        people.AddColumn()->Name = "FIO";
        TMetaCalcColumn *upper = people.AddCalcColumn();
        upper->Name = "Big";
        // The expected 'Иванов!3' shows that hl_People.FIO is rewritten to the alias. It also
        // shows that the subquery over $hl_People counts all three rows, the deleted one included.
        upper->CalcSQL = "hl_People.FIO || '!' || (select count(*) from $hl_People)";
        TMetaLink *status = people.AddLink();
        status->Name = "Status";
        TMetaTable *statuses = status->CreateLinkTable();
        statuses->Name = "hl_Status";
        statuses->Alias = "Table_1";
        statuses->LineInfo = "hl_Status.Name";

        // The dictionary text leaves out the deleted person, which gives 2 rows. Status@INF
        // carries the linked row's LineInfo, hl_Status.Name.
        auto dictionary = open(DictionarySQL(&people, false));
        QCOMPARE(dictionary->recordCount(), 2);
        QCOMPARE(dictionary->fieldByName("Status@INF").asString(), QStringLiteral("Друг"));
        QCOMPARE(dictionary->fieldByName("Big").asString(), QStringLiteral("Иванов!3"));

        auto live = open(StripComments(people.GetListSQL(false, true)));
        QCOMPARE(live->recordCount(), 2);
        QCOMPARE(live->fieldByName("Name").asString().trimmed(), QStringLiteral("Иванов"));
        // A first argument of true keeps deleted rows, so status 2 survives. The appended
        // condition relies on the generated text ending inside its where clause, and it leaves
        // only Сосед.
        auto all = open(StripComments(status->GetListSQL(true, true) + " and [Table_1].id > 1"));
        QCOMPARE(all->recordCount(), 1);
        QCOMPARE(all->fieldByName("Name").asString(), QStringLiteral("Сосед"));
        // With deleted rows kept, all three people come back. This text is opened without
        // StripComments.
        auto unfiltered = open(people.GetListSQL(true, false));
        QCOMPARE(unfiltered->recordCount(), 3);
    }

    // Only _objects fields are selected. The _tables fields such as IsTree are absent, and the
    // load throws DbError instead of using defaults.
    void missingRequiredColumnAbortsTheLoad()
    {
        auto q = open("select id, Parent_ID, Name, LocalName, Description from _objects "
                      "where id = 9000");
        TMetaTable t;
        QVERIFY_THROWS_EXCEPTION(db::DbError, t.LoadFromDataSet(QueryRow(*q)));
    }
};
LUMBREL_TEST(TestMetaLoad)
#include "tst_metaload.moc"
