/*
 * Builds the text of the catalogue statements that load a register, each as one string with
 * numeric ids formatted in and the caption quoted as a literal. RegisterStatement finds a register
 * by caption. The tables, columns and selector-columns statements take a register id, and the
 * selector-tables statement takes a selector id, so a loader needs the register row before it can
 * build the others. Nothing here runs a statement.
 */
#include "RegisterCatalogueSql.h"

#include "meta/SqlText.h"

namespace registersql {

// The statement yields the register's object and register rows with a constant Level of 2 and the
// user's IsAdmin flag. The stored LocalName is trimmed on both ends in SQL, so a stored " Sales "
// matches the caption "Sales". A row passes when the user has a rights row for the object or when
// the left join found none (user_id is null).
QString RegisterStatement(const QString &caption, int userId)
{
    // uid is formatted once and used in three places: the rights join, the user_id test and the
    // user row test.
    const QString uid = QString::number(userId);
    // Only this user's rights row joins: another user's row must not hide the register.
    return QStringLiteral("select o.*, r.*,  2 AS [Level],  u.IsAdmin AS [IsAdmin]  from "
                          "((([_objects] AS  o inner join [_Registers] AS r on o.id = "
                          "r.object_id)  left join [_Right_Objects] AS ro on ro.object_id = "
                          "o.id and ro.user_id = ") +
           uid +
           QStringLiteral(") left join [_Users] AS u ON u.id <> -o.id)  where o.Del = 0 "
                          "and LTrim(RTrim(LocalName)) = ") +
           QuoteLiteral(caption) + QStringLiteral("  AND (user_id = ") + uid +
           QStringLiteral(" or user_id is null) AND (u.id = ") + uid + QStringLiteral(") ");
}

// Lists the register's non-deleted tables with their object and table rows. Each row carries
// Reg_Table_ID, its own register-table id, and Parent_Table_ID, the register-table id of its
// parent, together with the link column.
QString TablesStatement(qint32 registerId)
{
    return QStringLiteral(" select o.*, t.*, rt.Parent_id AS Parent_Table_ID, rt.id AS "
                          "Reg_Table_ID, rt.Link_Column_ID  from (_RegistersTables AS  rt  "
                          "inner join _objects AS o on o.id = rt.Table_id)  inner join _tables "
                          "AS t on t.object_id = o.id  where o.Del = 0 and Register_id = ") +
           QString::number(registerId);
}

QString ColumnsStatement(qint32 registerId, int userId)
{
    // A missing register-column status counts as 0, so a column without a _RegistersColumns row is
    // treated as status 0.
    const QString status = QStringLiteral("IIF(RC.Status IS NULL, 0, RC.Status)");
    // VisibleInFilter is 0 for a column that is not visible. Status 0 shows the column unless the
    // user's own setting SV hides it, and status 1 hides it unless SV shows it. For example,
    // status 1 gives 0 with no user row and 1 when SV is 1. Status 2 always shows the column and
    // status 3 always hides it.
    return QStringLiteral(" select rt.id AS TID, o.*, c.IsInner, c.IsCustom, c.Required, ") + CRLF +
           QStringLiteral(" c.ConstraintByColumn, c.IsSelector, ") + CRLF +
           QStringLiteral(" c.IsLink, c.IsCalc, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, ") +
           CRLF + QStringLiteral(" rc.Visible AS Visible, rc.Ord AS Ord, rt.table_id,  ") + CRLF +
           QStringLiteral(" (SELECT IIF(Visible, 1, 0) FROM _RegistersColumnsUserSettings AS S "
                          "WHERE S.RegisterColumn_ID = RC.Id AND S.User_ID = ") +
           QString::number(userId) + QStringLiteral(") AS SV, ") + CRLF +
           QStringLiteral(" SWITCH( NOT Visible, 0, ") + CRLF + QStringLiteral("         ") +
           status + QStringLiteral(" = 0, IIF(SV IS NULL, 1, SV), ") + CRLF +
           QStringLiteral("         ") + status + QStringLiteral(" = 1, IIF(SV IS NULL, 0, SV), ") +
           CRLF + QStringLiteral("         ") + status + QStringLiteral(" = 2, 1, ") + CRLF +
           QStringLiteral("         ") + status +
           QStringLiteral(" = 3, 0) AS VisibleInFilter, RC.Status ") + CRLF +
           QStringLiteral(" from ") + CRLF + QStringLiteral(" ((((_objects AS o ") + CRLF +
           QStringLiteral(" inner join _RegistersTables AS rt on rt.table_id = o.parent_id) ") +
           CRLF + QStringLiteral(" inner join _objects AS o1 on o1.id = rt.Table_id) ") + CRLF +
           QStringLiteral(" INNER join _columns c on o.id = c.object_id) ") + CRLF +
           QStringLiteral(" left join _RegistersColumns rc on rc.Column_ID = o.id ) ") + CRLF +
           QStringLiteral(" where o.Del = 0 and o1.del=0 and RegisterTable_ID = rt.id  and "
                          "rt.Register_id = ") +
           QString::number(registerId);
}

// The innermost subquery takes the register's non-deleted tables, and the middle one takes the
// selector columns of those tables (IsSelector = -1). _SelectorsTables maps those selector columns
// to their tables, whose columns are returned. Visible is set to the constant 0 and Ord to the
// constant -1.
QString SelectorColumnsStatement(qint32 registerId)
{
    return QStringLiteral(" select o.*, c.IsInner, c.IsCustom, c.Required, "
                          "c.ConstraintByColumn, c.IsSelector, ") +
           CRLF +
           QStringLiteral(" c.IsLink, c.IsCalc, c.CalcSQL, c.Link_Table_ID, c.Selector_ID, 0 AS "
                          " Visible, -1 AS Ord ") +
           CRLF + QStringLiteral(" from ") + CRLF + QStringLiteral(" _objects AS o ") + CRLF +
           QStringLiteral(" INNER join _columns AS c on o.id = c.object_id ") + CRLF +
           QStringLiteral(" where ") + CRLF + QStringLiteral(" o.Del = 0 and ") + CRLF +
           QStringLiteral(" o.Parent_ID in ") + CRLF +
           QStringLiteral(" (select Table_id from _SelectorsTables where Selector_id in ") + CRLF +
           QStringLiteral(" (select o.id from _objects o inner join _columns c on o.id = "
                          "c.object_id where parent_id in ") +
           CRLF + QStringLiteral(" (select rt.table_id from _RegistersTables AS rt ") + CRLF +
           QStringLiteral(" INNER join _objects AS o on o.id = rt.Table_id ") + CRLF +
           QStringLiteral(" where o.Del = 0 and Register_id = ") + QString::number(registerId) +
           QStringLiteral(") and o.Del = 0 and c.IsSelector = -1))");
}

// Returns the tables of one selector. The left join keeps an object row that has no _tables row,
// and that row's table fields then come back null.
QString SelectorTablesStatement(qint32 selectorId)
{
    return QStringLiteral(" select * from _objects as o  left join _tables as t on o.id = "
                          "t.object_id  where o.ID in (select Table_id from _SelectorsTables "
                          "where Selector_id = ") +
           QString::number(selectorId) + QStringLiteral(")");
}

} // namespace registersql
