// The catalogue statements of the register loader, byte for byte, and their SQLite form.
#include "TestRunner.h"
#include "platform/db/JetTranslator.h"
#include "register/RegisterCatalogueSql.h"

#include <QtTest>

namespace {

// The expected ColumnsStatement(42, 7), byte for byte, CR LF breaks and double spaces included: 42
// appears as the register id and 7 as the user id. VisibleInFilter is 0 for a column that is not
// Visible; otherwise it follows RC.Status, with NULL taken as 0: status 0 uses the user setting
// SV, or 1 when there is none; status 1 uses SV, or 0 when there is none; status 2 gives 1 and
// status 3 gives 0.
const char *const columnsStatement =
    " select rt.id AS TID, o.*, c.IsInner, c.IsCustom, c.Required, \r\n c.ConstraintByColumn, "
    "c.IsSelector, \r\n c.IsLink, c.IsCalc, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, \r\n "
    "rc.Visible AS Visible, rc.Ord AS Ord, rt.table_id,  \r\n (SELECT IIF(Visible, 1, 0) FROM "
    "_RegistersColumnsUserSettings AS S WHERE S.RegisterColumn_ID = RC.Id AND S.User_ID = 7) AS "
    "SV, \r\n SWITCH( NOT Visible, 0, \r\n         IIF(RC.Status IS NULL, 0, RC.Status) = 0, "
    "IIF(SV IS NULL, 1, SV), \r\n         IIF(RC.Status IS NULL, 0, RC.Status) = 1, IIF(SV IS "
    "NULL, 0, SV), \r\n         IIF(RC.Status IS NULL, 0, RC.Status) = 2, 1, \r\n         "
    "IIF(RC.Status IS NULL, 0, RC.Status) = 3, 0) AS VisibleInFilter, RC.Status \r\n from \r\n "
    "((((_objects AS o \r\n inner join _RegistersTables AS rt on rt.table_id = o.parent_id) \r\n "
    "inner join _objects AS o1 on o1.id = rt.Table_id) \r\n INNER join _columns c on o.id = "
    "c.object_id) \r\n left join _RegistersColumns rc on rc.Column_ID = o.id ) \r\n where o.Del "
    "= 0 and o1.del=0 and RegisterTable_ID = rt.id  and rt.Register_id = 42";

// The expected SelectorColumnsStatement(42): columns of the tables of every selector column found
// in the register's undeleted tables, with Visible fixed at 0 and Ord at -1.
const char *const selectorColumnsStatement =
    " select o.*, c.IsInner, c.IsCustom, c.Required, c.ConstraintByColumn, c.IsSelector, \r\n "
    "c.IsLink, c.IsCalc, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, 0 AS  Visible, -1 AS Ord "
    "\r\n from \r\n _objects AS o \r\n INNER join _columns AS c on o.id = c.object_id \r\n where "
    "\r\n o.Del = 0 and \r\n o.Parent_ID in \r\n (select Table_id from _SelectorsTables where "
    "Selector_id in \r\n (select o.id from _objects o inner join _columns c on o.id = c.object_id "
    "where parent_id in \r\n (select rt.table_id from _RegistersTables AS rt \r\n INNER join "
    "_objects AS o on o.id = rt.Table_id \r\n where o.Del = 0 and Register_id = 42) and o.Del = "
    "0 and c.IsSelector = -1))";

} // namespace

class TestRegisterCatalogueSql : public QObject {
    Q_OBJECT
private slots:
    void registerRowWithQuotedCaption()
    {
        // The apostrophe in the caption is doubled in the literal, and user id 3 appears in the
        // rights join and in both user conditions.
        QCOMPARE(registersql::RegisterStatement(QStringLiteral("Д'Артаньян"), 3),
                 QStringLiteral(
                     "select o.*, r.*,  2 AS [Level],  u.IsAdmin AS [IsAdmin]  from ((([_objects] "
                     "AS  o inner join [_Registers] AS r on o.id = r.object_id)  left join "
                     "[_Right_Objects] AS ro on ro.object_id = o.id and ro.user_id = 3) left "
                     "join [_Users] AS u ON "
                     "u.id <> -o.id)  where o.Del = 0 and LTrim(RTrim(LocalName)) = "
                     "'Д''Артаньян'  AND (user_id = 3 or user_id is null) AND (u.id = 3) "));
    }

    void tablesAndSelectorTables()
    {
        // The register id goes only into the last condition.
        QCOMPARE(registersql::TablesStatement(42),
                 QStringLiteral(
                     " select o.*, t.*, rt.Parent_id AS Parent_Table_ID, rt.id AS Reg_Table_ID, "
                     "rt.Link_Column_ID  from (_RegistersTables AS  rt  inner join _objects AS o "
                     "on o.id = rt.Table_id)  inner join _tables AS t on t.object_id = o.id  "
                     "where o.Del = 0 and Register_id = 42"));
        // The selector id goes into the inner sub-select.
        QCOMPARE(registersql::SelectorTablesStatement(2524),
                 QStringLiteral(" select * from _objects as o  left join _tables as t on o.id = "
                                "t.object_id  where o.ID in (select Table_id from "
                                "_SelectorsTables where Selector_id = 2524)"));
        QCOMPARE(registersql::SelectorColumnsStatement(42),
                 QString::fromUtf8(selectorColumnsStatement));
    }

    void columnStatement()
    {
        QCOMPARE(registersql::ColumnsStatement(42, 7), QString::fromUtf8(columnsStatement));
    }

    // SQLite cannot name an earlier item's alias: SV and Visible become their expressions,
    // while the user-setting sub-select keeps its own Visible.
    void columnStatementOnSqlite()
    {
        // translateText is applied to the whole columns statement.
        const QString sqlite =
            db::JetTranslator::translateText(QString::fromUtf8(columnsStatement));
        const QString sv = QStringLiteral(
            "((SELECT IIF(Visible, 1, 0) FROM _RegistersColumnsUserSettings AS S WHERE "
            "S.RegisterColumn_ID = RC.Id AND S.User_ID = 7))");
        // The bare Visible in the SWITCH becomes rc.Visible in parentheses.
        QVERIFY(sqlite.contains(QStringLiteral("SWITCH( NOT (rc.Visible), 0,")));
        // Both uses of SV become the full sub-select wrapped in a second pair of parentheses.
        QVERIFY(sqlite.contains(QStringLiteral("IIF(") + sv + QStringLiteral(" IS NULL, 1, ") + sv +
                                QStringLiteral("),")));
        // The select item that defines the alias still names rc.Visible.
        QVERIFY(sqlite.contains(QStringLiteral(" rc.Visible AS Visible, ")));
        // Inside the sub-select, Visible is left unqualified.
        QVERIFY(sqlite.contains(QStringLiteral("(SELECT IIF(Visible, 1, 0) FROM")));
        // No condition that uses the alias SV remains.
        QVERIFY(!sqlite.contains(QStringLiteral("SV IS NULL")));
    }
};

LUMBREL_TEST(TestRegisterCatalogueSql)
#include "tst_registercataloguesql.moc"
