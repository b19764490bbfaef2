// Structure of the catalogue template: tables, the first user, history twins, indexes.
#include "SqliteFile.h"
#include "TestDatabase.h"
#include "TestRunner.h"

#include <QtTest>

namespace {

// Tables the catalogue template must hold besides the home tables; each name becomes one
// tableExists row, matched case-sensitively against sqlite_master.
const char *const kSystemTables[] = {"_objects",
                                     "_tables",
                                     "_columns",
                                     "_SelectorsTables",
                                     "_ConstraintByColumn",
                                     "_Registers",
                                     "_RegistersTables",
                                     "_RegistersColumns",
                                     "_users",
                                     "_Right_Objects",
                                     "_Right_Rows",
                                     "OK_Staff",
                                     "_FilterData",
                                     "_RegistersFilters",
                                     "_RegistersColumnsUserSettings",
                                     "_Images",
                                     "_Note"};

// Each home table gets a tableExists row and a bookkeepingColumns row, so every one must carry id,
// Del, Creator, Editor, DateCreate and DateEdit.
const char *const kHomeTables[] = {
    "hl_Books",     "hl_Audio",         "hl_Video",        "hl_Other",     "hl_Out",
    "hl_People",    "hl_Status",        "hl_Category",     "hl_TypeAudio", "hl_TypeVideo",
    "hl_TypeOther", "hl_CategoryAudio", "hl_CategoryVideo"};

// Each name here yields a tableExists row for "<name>_history" and a historyTwin row comparing the
// table with that twin.
const char *const kHistoryTables[] = {"hl_Books", "hl_Audio", "hl_Video", "hl_Other", "hl_People"};

} // namespace

// Each test builds its own testsupport::TestDatabase and reads it through SqliteFile on its path;
// data-driven slots take one row per table or table-column pair from their _data slot.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void tableExists_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *t : kSystemTables)
            QTest::newRow(t) << QString::fromLatin1(t);
        for (const char *t : kHomeTables)
            QTest::newRow(t) << QString::fromLatin1(t);
        // Row tags are the table names, so a failure names the missing table; here "_history" is
        // appended to both tag and value, e.g. hl_Books gives hl_Books_history.
        for (const char *t : kHistoryTables)
            QTest::newRow(QByteArray(t) + "_history") << QString::fromLatin1(t) + "_history";
    }
    void tableExists()
    {
        QFETCH(QString, table);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // Counts sqlite_master entries of type table with exactly this name; the default binary
        // collation makes this case-sensitive, and a view or index of that name counts as zero.
        QCOMPARE(db.value(QStringLiteral("select count(*) from sqlite_master where type = "
                                         "'table' and name = '%1'")
                              .arg(table))
                     .toInt(),
                 1);
    }

    void adminIsTheFirstUser()
    {
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // "_Users" here still finds _users, because SQLite resolves table names without regard to
        // case.
        const auto rows = db.rows(QStringLiteral(
            "select id, IsAdmin, Del, PasswordHash is null from _Users where Login = 'Admin'"));
        // Exactly one row, so a missing or duplicated Admin login fails before rows[0] is read.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toInt(), 1);
        // Flags in this catalogue use -1 for true, as the fixtures' Del = -1 rows do.
        QCOMPARE(rows[0][1].toInt(), -1);
        QCOMPARE(rows[0][2].toInt(), 0);
        // The last column is "PasswordHash is null", so 1 means Admin starts with no stored hash.
        QCOMPARE(rows[0][3].toInt(), 1);
    }

    // The bookkeeping columns every home table carries, with the declared types the
    // program takes its field types from.
    void bookkeepingColumns_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *t : kHomeTables)
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void bookkeepingColumns()
    {
        QFETCH(QString, table);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // Each columns() entry is read as name in [0] and declared type in [1]. Names are lowered
        // so DateCreate and datecreate both match, but types are compared exactly, so "integer"
        // fails. A missing column yields an empty string and fails its compare.
        QHash<QString, QString> types;
        for (const auto &c : db.columns(table))
            types.insert(c[0].toString().toLower(), c[1].toString());
        QCOMPARE(types.value("id"), QStringLiteral("INTEGER"));
        QCOMPARE(types.value("del"), QStringLiteral("BOOLEAN"));
        QCOMPARE(types.value("creator"), QStringLiteral("INTEGER"));
        QCOMPARE(types.value("editor"), QStringLiteral("INTEGER"));
        QCOMPARE(types.value("datecreate"), QStringLiteral("DATETIME"));
        QCOMPARE(types.value("dateedit"), QStringLiteral("DATETIME"));
        // QString::arg leaves "%%" alone and LIKE treats it as a single %, so the phrase may sit
        // anywhere in the stored CREATE text; LIKE ignores ASCII case, but the words need single
        // blanks between them.
        QVERIFY(db.value(QStringLiteral("select sql like '%%id INTEGER PRIMARY KEY "
                                        "AUTOINCREMENT%%' from sqlite_master where name = '%1'")
                             .arg(table))
                    .toBool());

        // A row inserted with none of them is live and dated.
        db.exec(QStringLiteral("insert into %1 (id) values (1)").arg(table));
        // Only id is supplied, so Del and DateCreate come from the schema: Del must default to 0,
        // and DateCreate must hold a number above 40000, which NULL (read as 0.0) fails.
        QCOMPARE(db.value(QStringLiteral("select Del from %1").arg(table)).toInt(), 0);
        QVERIFY(db.value(QStringLiteral("select DateCreate from %1").arg(table)).toDouble() >
                40000);
    }

    // A history twin holds the table's columns in the table's order, so that a version is
    // copied with select * and shown with union all; several versions of a row fit.
    void historyTwin_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *t : kHistoryTables)
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void historyTwin()
    {
        QFETCH(QString, table);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        const auto own = db.columns(table);
        const auto twin = db.columns(table + "_history");
        // Names and declared types are compared position by position because "insert ... select *"
        // below maps values by position.
        QCOMPARE(twin.size(), own.size());
        for (int i = 0; i < own.size(); ++i) {
            QCOMPARE(twin[i][0].toString(), own[i][0].toString());
            QCOMPARE(twin[i][1].toString(), own[i][1].toString());
        }
        db.exec(QStringLiteral("insert into %1 (id) values (7)").arg(table));
        // Two copies of row 7 go into the twin, so its id must not be unique.
        for (int i = 0; i < 2; ++i)
            db.exec(
                QStringLiteral("insert into %1_history select * from %1 where id = 7").arg(table));
        // Union all keeps duplicates: 2 history copies plus 1 live row give 3, where plain union
        // would fold the identical rows to 1; %1_History finds the lower-case twin because table
        // names ignore case.
        QCOMPARE(db.value(QStringLiteral("select count(*) from (select * from %1_History "
                                         "where id = 7 union all select * from %1 where id = 7)")
                              .arg(table))
                     .toInt(),
                 3);
        // The twin's id cannot be unique, yet it must still carry an index.
        QVERIFY(db.hasIndexOn(table + "_history", "id"));
    }

    void linkColumnIndexed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Each pair names a column that must carry an index; row tags read "table.column", e.g.
        // "hl_Out.DateOut", and each name is passed on spelled as listed.
        const char *const links[][2] = {{"hl_Books", "ID_Category"},
                                        {"hl_Audio", "ID_TypeAudio"},
                                        {"hl_Audio", "category_id"},
                                        {"hl_Video", "ID_TypeVideo"},
                                        {"hl_Video", "Category_id"},
                                        {"hl_Other", "ID_TypeOther"},
                                        {"hl_People", "Status"},
                                        {"hl_Out", "Cat"},
                                        {"hl_Out", "Object_ID"},
                                        {"hl_Out", "People_ID"},
                                        {"hl_Out", "DateOut"},
                                        {"hl_Out", "DateFact"},
                                        {"_objects", "Parent_ID"},
                                        {"_columns", "object_id"},
                                        {"_columns", "Link_Table_ID"},
                                        {"_columns", "Selector_ID"},
                                        {"_tables", "object_id"},
                                        {"_SelectorsTables", "Selector_id"},
                                        {"_SelectorsTables", "Table_id"},
                                        {"_ConstraintByColumn", "object_id"},
                                        {"_Registers", "object_id"},
                                        {"_RegistersTables", "Register_id"},
                                        {"_RegistersTables", "Table_id"},
                                        {"_RegistersColumns", "RegisterTable_ID"},
                                        {"_RegistersColumns", "Column_ID"},
                                        {"_Right_Objects", "object_id"},
                                        {"_Right_Objects", "user_id"},
                                        {"_Right_Rows", "object_id"},
                                        {"_FilterData", "RegisterFilter_id"},
                                        {"_RegistersFilters", "Register_id"},
                                        {"_RegistersColumnsUserSettings", "RegisterColumn_ID"},
                                        {"_Images", "table_id"},
                                        {"_Note", "type_id"}};
        for (const auto &l : links)
            QTest::newRow(QByteArray(l[0]) + "." + l[1])
                << QString::fromLatin1(l[0]) << QString::fromLatin1(l[1]);
    }
    void linkColumnIndexed()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        testsupport::TestDatabase copy;
        SqliteFile db(copy.path());
        // The failure message repeats the pair, which the bare expression would not show.
        QVERIFY2(db.hasIndexOn(table, column), qPrintable(table + "." + column));
    }
};
LUMBREL_TEST(TestSchema)
#include "tst_schema.moc"
