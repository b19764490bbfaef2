/*
 * Builds the SQL text of a dictionary browse from a meta table. It takes the table's columns and
 * each link's display columns and joins. It then adds either the calculated columns with a
 * live-row test, or the history table with creator and editor logins. Each link adds one opening
 * parenthesis before the table name and one closing parenthesis after its join, so the joins nest.
 */
#include "DictionarySql.h"

#include "MetaTable.h"

QString DictionarySQL(const TMetaTable *mainTable, bool history)
{
    if (!mainTable || mainTable->LocalName.isEmpty())
        return {};
    const QString alias = mainTable->GetAliasSQL();
    QString items, opens, joins;
    for (const TMetaLink *link : mainTable->Links) {
        const QString display = link->GetDisplaySQL(1);
        if (!display.isEmpty())
            items += QLatin1Char(',') + CRLF + display;
        // One parenthesis per link, whether or not it joins anything.
        opens += QLatin1Char('(');
        joins += link->GetJoinSQL() + QLatin1Char(')') + CRLF;
    }
    if (!history) {
        for (const TMetaColumn *column : mainTable->Columns)
            if (auto calc = dynamic_cast<const TMetaCalcColumn *>(column))
                items += QLatin1Char(',') + CRLF + calc->GetSQL() + QStringLiteral(" AS ") +
                         calc->GetValueSQL();
    } else {
        items += QLatin1Char(',') + CRLF + alias +
                 QStringLiteral(".[DateCreate] AS [DateCreate@SYS], ") + CRLF + alias +
                 QStringLiteral(".[DateEdit] AS [DateEdit@SYS], ") + CRLF +
                 QStringLiteral("[c].[Login] AS [Creator@SYS], ") + CRLF +
                 QStringLiteral("[e].[Login] AS [Editor@SYS]");
        const QString users = QStringLiteral(" left join _users AS c on ") + alias +
                              QStringLiteral(".[Creator] = c.id ") +
                              QStringLiteral(" left join _users AS e on ") + alias +
                              QStringLiteral(".[Editor] = e.id ");
        // The user joins go after every link's ")", outside the nesting. With no links they are
        // the only joins.
        joins = joins.isEmpty() ? users : joins + CRLF + users;
    }
    const QString from =
        QuoteName(history ? mainTable->Name + QStringLiteral("_History") : mainTable->Name);
    // The filter marker follows the joins so that later conditions can be put in its place.
    QString text = QStringLiteral("select ") + alias + QStringLiteral(".*") + items + CRLF +
                   QStringLiteral("from ") + opens + from + QStringLiteral(" AS ") +
                   QuoteName(mainTable->Alias) + CRLF + joins + CRLF + WhereFilterMarker;
    // The Del test comes after the marker, so it is joined with " and " to whatever condition the
    // marker is later replaced by.
    if (!history)
        text += QStringLiteral(" and ") + alias + QStringLiteral(".[Del] = 0 ");
    return text;
}

QString DictionaryRowOrder(const TMetaTable *mainTable)
{
    if (!mainTable)
        return {};
    return CRLF + QStringLiteral(" order by ") + mainTable->GetAliasSQL() + QStringLiteral(".[id]");
}
