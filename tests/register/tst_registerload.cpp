// Loading a small register from catalogue rows of a fresh catalogue copy.
#include "RegisterFixtures.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "meta/MetaPath.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "register/RegisterQuery.h"
#include "rights/RightConstraints.h"

#include <QtTest>

using namespace regfixtures;

namespace {

// The test user; the settings rows for User_ID 1 in the loans script belong to it. Only other
// users need a _users row added first, as the filter-visibility test does for user 2.
constexpr int adminId = 1;

// Runs setup SQL with parameter checking off. The loans script puts several statements in one
// text, and each test relies on all of them taking effect before loading.
void run(db::Connection &connection, const QString &sql)
{
    db::Query q(&connection);
    q.setParamCheck(false);
    q.setSql(sql);
    q.execSql();
}

// r_Loans (main) with links Item_ID to r_Items, Person_ID and Witness_ID to r_People.
const char *const loansCatalogue = R"(
create table r_Loans (id INTEGER PRIMARY KEY AUTOINCREMENT, Item_ID INTEGER, Person_ID INTEGER,
    Witness_ID INTEGER, DateOut DATETIME, Note VARCHAR(20), Hidden VARCHAR(20),
    Del BOOLEAN NOT NULL DEFAULT 0);
create table r_Items (id INTEGER PRIMARY KEY AUTOINCREMENT, Title VARCHAR(50),
    Del BOOLEAN NOT NULL DEFAULT 0);
create table r_People (id INTEGER PRIMARY KEY AUTOINCREMENT, Family VARCHAR(50),
    Adress VARCHAR(50), Del BOOLEAN NOT NULL DEFAULT 0);
insert into r_Items (id, Title) values (1, 'Лодка');
insert into r_People (id, Family, Adress) values (1, 'Орлов', 'Липовая, 3'), (2, 'Сёмина', '');
insert into r_Loans (Item_ID, Person_ID, Witness_ID, DateOut) values (1, 1, 2, 45000);

insert into _objects (id, Parent_ID, Name, LocalName, ObjectsTypes_id) values
    (9001, NULL, 'r_Loans', 'Выдача', 1), (9002, NULL, 'r_Items', 'Вещи', 1),
    (9003, NULL, 'r_People', 'Люди', 1),
    (9011, 9001, 'DateOut', 'Отдал', 2), (9012, 9001, 'Item_ID', 'Вещь', 3),
    (9013, 9001, 'Person_ID', 'Человек', 3), (9014, 9001, 'Days', 'Дней', 2),
    (9015, 9001, 'Note', 'Заметка', 2), (9016, 9001, 'Hidden', 'Скрытое', 2),
    (9017, 9001, 'Witness_ID', 'Свидетель', 3),
    (9021, 9002, 'Title', 'Название', 2),
    (9031, 9003, 'Family', 'Фамилия', 2), (9032, 9003, 'Adress', 'Адрес', 2),
    (9100, NULL, ' Loans ', ' Выдача вещей ', 4);
insert into _tables (object_id, LineInfo) values (9001, NULL), (9002, 'r_Items.Title'),
    (9003, 'r_People.Family');
insert into _columns (object_id, IsLink, IsCalc, CalcSQL, Link_Table_ID) values
    (9011, 0, 0, NULL, NULL), (9012, -1, 0, NULL, 9002), (9013, -1, 0, NULL, 9003),
    (9014, 0, -1, 'Date() - r_Loans.DateOut', NULL), (9015, 0, 0, NULL, NULL),
    (9016, 0, 0, NULL, NULL), (9017, -1, 0, NULL, 9003), (9021, 0, 0, NULL, NULL),
    (9031, 0, 0, NULL, NULL), (9032, 0, 0, NULL, NULL);
insert into _Registers (object_id) values (9100);
insert into _RegistersTables (id, Register_id, Table_id, Parent_id, Link_Column_ID) values
    (901, 9100, 9001, NULL, NULL), (902, 9100, 9002, 901, 9012),
    (903, 9100, 9003, 901, 9013), (904, 9100, 9003, 901, 9017);
insert into _RegistersColumns (ID, RegisterTable_ID, Column_ID, Visible, Ord, Status) values
    (9501, 901, 9011, -1, 3, 1), (9502, 901, 9012, -1, 1, NULL),
    (9503, 901, 9013, -1, 2, NULL), (9504, 901, 9014, -1, 4, NULL),
    (9506, 901, 9016, 0, 9, 2), (9507, 901, 9017, -1, 5, NULL),
    (9521, 902, 9021, -1, 1, NULL),
    (9531, 903, 9031, -1, 2, 0), (9532, 903, 9032, -1, 6, 1),
    (9541, 904, 9031, -1, 5, 2), (9542, 904, 9032, -1, 7, 3);
insert into _RegistersColumnsUserSettings (RegisterColumn_ID, User_ID, Visible) values
    (9531, 1, 0), (9532, 1, 1), (9541, 1, 0), (9531, 2, 1);
)";

// Gives each test its own catalogue copy with the loans register 9100 in it. Register table 901 is
// r_Loans, 902 is r_Items through Item_ID, and 903 and 904 are r_People through Person_ID and
// Witness_ID. Note (9015) has a catalogue column but no register row, and Hidden has Visible 0,
// Ord 9, Status 2.
struct LoadedCatalogue {
    // Declared before the connection on purpose: members are built in declaration order and
    // destroyed in reverse, so the file exists before the connection opens it and outlives it.
    testsupport::TestDatabase file;
    db::Connection connection;
    LoadedCatalogue()
    {
        // The connection string must be set before open, and the catalogue tables must exist
        // before the script inserts into them, so the order here is fixed.
        connection.setConnectionString(file.connectionString());
        connection.open();
        run(connection, QString::fromUtf8(loansCatalogue));
        // Statistics as a server in use keeps them: its plans, and with them the order of
        // rows a statement leaves unordered, change.
        if (file.onServer())
            run(connection, QStringLiteral("ANALYZE"));
    }
};

// Looks up a register column by name in the register table at the given index, which must lie
// within Tables. It returns what FindByName returns, and the tests check that for null when a
// column has no register row.
TMetaColumn *columnAt(const TRegister &reg, int table, const QString &name)
{
    return reg.Tables.at(table)->FindByName(name);
}

} // namespace

class TestRegisterLoad : public QObject {
    Q_OBJECT
private slots:
    // The caption has extra blanks, and the stored LocalName ' Выдача вещей ' has blanks of its
    // own. The load still finds it and keeps Name and LocalName trimmed. Aliases follow the
    // register table rows 901 to 904 as Table_0 to Table_3.
    void loadsTablesWithAliasesAndTheirTree()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        // Left unset, the register is reported as not found (see unknownUserFindsNothing).
        reg.UserId = adminId;
        int loads = 0;
        // Checks that OnLoad gets the loading register as sender and counts its calls; one load
        // must fire it exactly once.
        reg.OnLoad = [&](TRegister *sender) {
            QCOMPARE(sender, &reg);
            ++loads;
        };
        reg.Load(QStringLiteral("  Выдача вещей "));
        QCOMPARE(loads, 1);
        QVERIFY(messages.texts().isEmpty());
        // A wait depth back at zero means every wait state entered during the load was left again.
        QCOMPARE(messages.waitDepth, 0);
        QCOMPARE(reg.Id, 9100);
        QCOMPARE(reg.RegisterId, 9100);
        QCOMPARE(reg.Name, QStringLiteral("Loans"));
        QCOMPARE(reg.LocalName, QStringLiteral("Выдача вещей"));
        // Four tables, not three: r_People appears once for Person_ID and once for Witness_ID.
        QCOMPARE(reg.Tables.count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(reg.Tables.at(i)->Alias, QStringLiteral("Table_%1").arg(i));
        // The root table has no parent link. Table 1 hangs from it through Item_ID, which comes
        // first among the root's links by its register Ord of 1.
        TMetaRegisterTable *main = reg.Tables.at(0);
        QCOMPARE(reg.MainTable, main);
        QCOMPARE(main->Name, QStringLiteral("r_Loans"));
        QVERIFY(!main->LinkColumn);
        QCOMPARE(reg.Tables.at(1)->ParentTable, main);
        QCOMPARE(reg.Tables.at(1)->LinkColumn->Name, QStringLiteral("Item_ID"));
        QCOMPARE(main->Links.at(0)->LinkTable, reg.Tables.at(1));
        QVERIFY(!main->Links.at(0)->OwnsLinkTable);

        // Two appearances of one table: own aliases, own path names.
        TMetaColumn *family = columnAt(reg, 2, QStringLiteral("Family"));
        // Both columns are Family of r_People. Path names join the link name and the column name
        // with '*'. FindByPath ignores case. GetIdPath puts the column id first and the link id
        // after a dot, so 9031 reached through 9017 reads "9031.9017", and a root column is just
        // its own id.
        TMetaColumn *witness = columnAt(reg, 3, QStringLiteral("Family"));
        QCOMPARE(reg.GetPathName(family), QStringLiteral("Person_ID*Family"));
        QCOMPARE(reg.GetPathName(witness), QStringLiteral("Witness_ID*Family"));
        QCOMPARE(reg.FindByPath(QStringLiteral("witness_id*FAMILY")), witness);
        QCOMPARE(reg.GetIdPath(witness), QStringLiteral("9031.9017"));
        QCOMPARE(reg.GetIdPath(columnAt(reg, 0, QStringLiteral("DateOut"))),
                 QStringLiteral("9011"));

        // Columns come from the register: a column without a row is absent; Ord and
        // visibility are the register's.
        QVERIFY(!columnAt(reg, 0, QStringLiteral("Note")));
        // Visible 0 in the register row clears both Visible and VisibleInFilter. Ord and Status
        // are copied from the register row, not the catalogue.
        TMetaColumn *hidden = columnAt(reg, 0, QStringLiteral("Hidden"));
        QVERIFY(hidden && !hidden->Visible && !hidden->VisibleInFilter);
        QCOMPARE(hidden->Ord, 9);
        QCOMPARE(hidden->Status, quint8(2));
        // Days has IsCalc -1 in _columns, so it loads as a calculated column.
        QVERIFY(dynamic_cast<TMetaCalcColumn *>(columnAt(reg, 0, QStringLiteral("Days"))));
        // The rights constraints are bound to the register's own object id.
        QCOMPARE(reg.Constraints->ObjectLevel, 2);
        QCOMPARE(reg.Constraints->RightsObjectId, 9100);
    }

    // A table's columns and links come in their place in the register whatever order the
    // engine returns the catalogue's rows in (the server returns the audio table's by id).
    void columnsComeInTheirRegisterPlace()
    {
        // The audio register is not in the loans script; it comes from the catalogue copy that
        // TestDatabase provides.
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Аудио"));
        QVERIFY(reg.MainTable);
        QStringList links;
        for (const TMetaLink *link : reg.MainTable->Links)
            links << link->Name;
        QCOMPARE(links, (QStringList{"category_id", "ID_TypeAudio", "FIOCalc"}));
    }

    // Cases traced on the loans script. Title has Status NULL and no setting, and it shows, so
    // NULL acts as 0. DateOut has Status 1 and is hidden. Family 9531 has Status 0; user 1's
    // setting 0 hides it and user 2's setting 1 shows it. Adress 9532 has Status 1 and is shown by
    // user 1's setting 1. Witness Family 9541 has Status 2 and shows despite setting 0. Adress
    // 9542 has Status 3 and is hidden, and Hidden is hidden because Visible is 0.
    void filterVisibilityFollowsStatusAndUserSetting_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("expected");
        QTest::newRow("status 0, no setting") << adminId << 1 << "Title" << true;
        QTest::newRow("status 1, no setting") << adminId << 0 << "DateOut" << false;
        QTest::newRow("status 0, setting hides") << adminId << 2 << "Family" << false;
        QTest::newRow("status 0, other user shows") << 2 << 2 << "Family" << true;
        QTest::newRow("status 1, setting shows") << adminId << 2 << "Adress" << true;
        QTest::newRow("status 2 ignores setting") << adminId << 3 << "Family" << true;
        QTest::newRow("status 3") << adminId << 3 << "Adress" << false;
        QTest::newRow("not visible") << adminId << 0 << "Hidden" << false;
    }

    void filterVisibilityFollowsStatusAndUserSetting()
    {
        QFETCH(int, user);
        QFETCH(int, table);
        QFETCH(QString, column);
        QFETCH(bool, expected);
        LoadedCatalogue db;
        RecordingMessages messages;
        // The loans script has a settings row for user 2 but no _users row, so one is added before
        // loading as that user.
        if (user != adminId)
            run(db.connection,
                QStringLiteral("insert into _users (id, Login) values (%1, 'u%1')").arg(user));
        TRegister reg(&db.connection);
        reg.UserId = user;
        reg.Load(QStringLiteral("Выдача вещей"));
        TMetaColumn *found = columnAt(reg, table, column);
        QVERIFY(found);
        QCOMPARE(found->VisibleInFilter, expected);
    }

    // Each caption must find nothing. One differs from the stored name only by a quote; the other
    // would match every row if its text became part of the lookup statement. Both must be compared
    // as plain values.
    void missingRegisterIsToldAndLeavesNoTree_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("unknown") << QStringLiteral("Нет такого");
        QTest::newRow("quote") << QStringLiteral("Выдача' вещей");
        QTest::newRow("injection") << QStringLiteral("x' or 1=1 or '");
    }

    void missingRegisterIsToldAndLeavesNoTree()
    {
        QFETCH(QString, caption);
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        // Loads a valid register first so the test can see that a failed load also clears the tree
        // it had built.
        reg.Load(QStringLiteral("Выдача вещей"));
        QVERIFY(reg.MainTable);
        int loads = 0;
        // Set after the first load, so the count covers only the failing load, which must still
        // fire OnLoad once.
        reg.OnLoad = [&](TRegister *) { ++loads; };
        reg.Load(caption);
        QCOMPARE(loads, 1);
        // The failure is reported as exactly one warning message, with its own caption and the
        // Warning icon.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Журнал не найден")});
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.value(0).caption, QStringLiteral("Внимание"));
        QCOMPARE(messages.messages.value(0).icon, MessageIcon::Warning);
        QVERIFY(!reg.MainTable);
        QVERIFY(reg.Tables.isEmpty());
        // With no main table the statement text is empty.
        QCOMPARE(reg.BuildSQL(false), QString());
    }

    // The SQL literal doubles the quote, so the stored name has a single quote, and the caption
    // with one quote must match it.
    void captionWithQuoteLoads()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        run(db.connection,
            QStringLiteral("update _objects set LocalName = 'Д''Артаньян' where id = 9100"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Д'Артаньян"));
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(reg.LocalName, QStringLiteral("Д'Артаньян"));
        QVERIFY(reg.MainTable);
    }

    // UserId is never set, so the same register that loads for adminId is reported as not found.
    void unknownUserFindsNothing()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        reg.Load(QStringLiteral("Выдача вещей"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Журнал не найден")});
    }

    // In register 9200, table 912 hangs from 913 and 913 from 912, while 914 names itself as
    // parent. Only 911 reaches the root, yet loading, path building and statement building must
    // all end.
    void parentCycleCannotLoopForever()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        // r_Items hangs from r_People and r_People from r_Items, through their own links.
        run(db.connection, QStringLiteral(R"(
insert into _objects (id, Parent_ID, Name, LocalName) values
    (9022, 9002, 'Owner_ID', 'Владелец'), (9033, 9003, 'Item_ID', 'Вещь'),
    (9200, NULL, 'Loop', 'Петля');
insert into _columns (object_id, IsLink, Link_Table_ID) values (9022, -1, 9003), (9033, -1, 9002);
insert into _Registers (object_id) values (9200);
insert into _RegistersTables (id, Register_id, Table_id, Parent_id, Link_Column_ID) values
    (911, 9200, 9001, NULL, NULL), (912, 9200, 9002, 913, 9033), (913, 9200, 9003, 912, 9022),
    (914, 9200, 9003, 914, 9033);
insert into _RegistersColumns (RegisterTable_ID, Column_ID, Visible, Ord) values
    (911, 9011, -1, 1), (912, 9021, -1, 1), (912, 9022, -1, 2), (913, 9031, -1, 1),
    (913, 9033, -1, 2), (914, 9031, -1, 1), (914, 9033, -1, 2);
)"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Петля"));
        QCOMPARE(reg.Tables.count(), 4);
        const QString sql = reg.BuildSQL(false);
        // The statement still opens with the root's id column, so building it stops walking the
        // cycle.
        QVERIFY(sql.startsWith(QStringLiteral("select [Table_0].ID,")));
        QCOMPARE(reg.BuildAggregate(sql), QString()); // no column has a summary
        // Path walks over cyclic parents must end and still give text for every column, including
        // those in the cycle.
        for (const TMetaRegisterTable *table : reg.Tables) {
            for (const TMetaColumn *column : table->Columns) {
                QVERIFY(!reg.GetPathName(column).isEmpty());
                QVERIFY(!reg.GetIdPath(column).isEmpty());
            }
        }
        // The table hanging from itself is left without a link.
        QVERIFY(!reg.Tables.at(3)->LinkColumn);
        // The statement runs; the tables of the cycle do not reach the root, so only the
        // root's own columns are selected.
        db::Query &none = reg.Execute(QStringLiteral("where 1=0"), false, false);
        QVERIFY(none.isOpen());
        QCOMPARE(none.recordCount(), 0);
        QStringList fields;
        for (int i = 0; i < none.fieldCount(); ++i)
            fields << none.field(i).name();
        QCOMPARE(fields.join(QLatin1Char(',')), QStringLiteral("id,DateOut"));
    }

    // Without _RegistersColumns the column query fails with DbError. The test requires the
    // exception to reach the caller while OnLoad still fires once and the wait depth returns to
    // zero, so the load's ending runs on the error path too.
    void databaseErrorStillEndsTheLoad()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        run(db.connection, QStringLiteral("drop table _RegistersColumns"));
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        int loads = 0;
        reg.OnLoad = [&](TRegister *) { ++loads; };
        QVERIFY_THROWS_EXCEPTION(db::DbError, reg.Load(QStringLiteral("Выдача вещей")));
        QCOMPARE(loads, 1);
        QCOMPARE(messages.waitDepth, 0);
    }

    // An empty filter runs the whole register over the single loan row. Each joined value is read
    // by its path name, and a joined field's label is the link caption and the column caption
    // joined by a dot.
    void loadedRegisterRuns()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegister reg(&db.connection);
        reg.UserId = adminId;
        reg.Load(QStringLiteral("Выдача вещей"));
        db::Query &q = reg.Execute(QString(), false, false);
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value(QStringLiteral("Item_ID*Title")).toString(), QStringLiteral("Лодка"));
        QCOMPARE(q.value(QStringLiteral("Person_ID*Family")).toString(), QStringLiteral("Орлов"));
        QCOMPARE(q.value(QStringLiteral("Witness_ID*Family")).toString(), QStringLiteral("Сёмина"));
        QCOMPARE(q.fieldByName(QStringLiteral("Witness_ID*Family")).displayLabel(),
                 QStringLiteral("Свидетель.Фамилия"));
        // An invisible column is neither selected nor shown.
        QVERIFY(!q.findField(QStringLiteral("Hidden")));
    }

    // ComponentNameTaken reports "fld_rItem_ID_Title1" as taken, so that field must be named with
    // suffix 2, while Person_ID*Family keeps suffix 1. SetLocalName loads the register, hands the
    // statement to OnChangeSQL and sets it as the query text, but does not open the result.
    void queryComponentShapesFieldsAndResync()
    {
        LoadedCatalogue db;
        RecordingMessages messages;
        TRegisterQuery query(&db.connection);
        query.Register().UserId = adminId;
        QSet<QString> ownerNames{QStringLiteral("fld_rItem_ID_Title1")};
        query.ComponentNameTaken = [&](const QString &name) { return ownerNames.contains(name); };
        QString seen;
        query.OnChangeSQL = [&](TRegisterQuery *, QString &sql) { seen = sql; };
        query.SetLocalName(QStringLiteral("Выдача вещей"));
        QCOMPARE(seen, query.Register().BuildSQL(false));
        QCOMPARE(query.sql(), seen);
        QVERIFY(!query.Register().ResultQuery->isOpen());

        QStringList names;
        for (const TRegisterField &field : query.Fields())
            names << field.ComponentName;
        QVERIFY2(names.contains(QStringLiteral("fld_rItem_ID_Title2")),
                 qPrintable(names.join(' ')));
        QVERIFY(names.contains(QStringLiteral("fld_rPerson_ID_Family1")));
        // The id column is named as the engine names it.
        QVERIFY2(names.contains(QStringLiteral("fld_rID1"), Qt::CaseInsensitive),
                 qPrintable(names.join(' ')));
        // The id field is built but hidden. The witness field takes its caption from link and
        // column, and its Size from Family's VARCHAR(50).
        for (const TRegisterField &field : query.Fields()) {
            if (field.FieldName.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
                QVERIFY(!field.Visible);
            if (field.FieldName == QStringLiteral("Witness_ID*Family")) {
                QVERIFY(field.Visible);
                QCOMPARE(field.Caption, QStringLiteral("Свидетель.Фамилия"));
                QCOMPARE(field.Size, 50);
            }
        }

        // Opening sets the dynamic properties that name the main table and the single-row refetch
        // statement: the current text plus a where clause on the main id.
        query.SetActive(true);
        QVERIFY(query.isOpen());
        QCOMPARE(query.recordCount(), 1);
        QCOMPARE(query.dynamicProperty(QStringLiteral("Unique Table")), QStringLiteral("r_Loans"));
        QCOMPARE(query.dynamicProperty(QStringLiteral("Resync Command")),
                 seen + QStringLiteral(" where [Table_0].id = ?"));
        QCOMPARE(query.fieldByName(QStringLiteral("Person_ID*Family")).displayLabel(),
                 QStringLiteral("Человек.Фамилия"));
        QVERIFY(!query.fieldByName(QStringLiteral("ID")).isVisible());

        // Only the LocalName of a table in the register is accepted. An unknown name leaves the
        // quick-filter table empty, and a known one is kept as given.
        query.SetQuickFilterTable(QStringLiteral("Нет такой"));
        QCOMPARE(query.QuickFilterTable(), QString());
        query.SetQuickFilterTable(QStringLiteral("Люди"));
        QCOMPARE(query.QuickFilterTable(), QStringLiteral("Люди"));
    }

    // A money column reads as money, and a filtered statement keeps the blank before the
    // marker in its resync text.
    void queryFormatsMoneyAndCutsResyncAtTheMarker()
    {
        // Adds Price as a CURRENCY column of r_Loans, with a visible register row of Ord 8 on the
        // main table.
        LoadedCatalogue db;
        RecordingMessages messages;
        run(db.connection,
            QStringLiteral("alter table r_Loans add column Price CURRENCY;\n"
                           "insert into _objects (id, Parent_ID, Name, LocalName, "
                           "ObjectsTypes_id) values (9018, 9001, 'Price', 'Цена', 2);\n"
                           "insert into _columns (object_id, IsLink, IsCalc) values "
                           "(9018, 0, 0);\n"
                           "insert into _RegistersColumns (ID, RegisterTable_ID, Column_ID, "
                           "Visible, Ord) values (9508, 901, 9018, -1, 8);"));
        TRegisterQuery query(&db.connection);
        query.Register().UserId = adminId;
        query.SetLocalName(QStringLiteral("Выдача вещей"));
        const auto price = std::find_if(
            query.Fields().cbegin(), query.Fields().cend(),
            [](const TRegisterField &field) { return field.FieldName == QStringLiteral("Price"); });
        QVERIFY(price != query.Fields().cend());
        QCOMPARE(price->Type, db::FieldType::Currency);
        QCOMPARE(price->DisplayFormat, QStringLiteral(",0.00"));

        // A filter starting with " where 'Filter'" is cut where the marker begins, keeping the
        // blank before it. Then " where [Table_0].id = ?" is added, which gives two blanks in the
        // resync text.
        const QString base = query.sql();
        query.setSql(base + QStringLiteral(" where 'Filter'<>'' and [Table_0].Del = 0"));
        query.SetActive(true);
        QCOMPARE(query.dynamicProperty(QStringLiteral("Resync Command")),
                 base + QStringLiteral("  where [Table_0].id = ?"));
    }
};

LUMBREL_TEST(TestRegisterLoad)
#include "tst_registerload.moc"
