// The register statement and its grouping statement, built from the loaded tree.
#include "Register.h"

#include "meta/MetaPath.h"
#include "meta/SqlText.h"

namespace {

// Every item goes after a comma and a line break, so a list built from empty starts with a comma,
// which BuildAggregate cuts off.
void appendItem(QString &list, const QString &item)
{
    list += QLatin1Char(',') + CRLF + item;
}

bool namesAlias(const QString &text, const TMetaTable *table)
{
    // A table is named by its alias when it has one and by its name otherwise, matched as a whole
    // word.
    return ContainsWholeWord(text, table->Alias.isEmpty() ? table->Name : table->Alias);
}

// Whether the text reads a table the link joins, itself or through its own links.
bool readsLink(const QString &text, const TMetaLink *link)
{
    const bool calc = !link->CalcSQL.isEmpty() && link->LinkTable;
    // A calculated link is read through its subquery alias, "c" plus the link name; for example,
    // link "Cust" counts as read when the word "cCust" appears.
    if (calc && ContainsWholeWord(text, QLatin1Char('c') + link->Name))
        return true;
    if (!calc && link->Selector)
        for (const TMetaTable *target : link->Selector->Tables)
            if (namesAlias(text, target))
                return true;
    if (!link->LinkTable)
        return false;
    if (namesAlias(text, link->LinkTable))
        return true;
    // The recursion follows the target's visible links, so a field two links deep keeps both
    // joins.
    for (const TMetaLink *inner : link->LinkTable->Links)
        if (inner->Visible && readsLink(text, inner))
            return true;
    return false;
}

} // namespace

// Returns empty text when there is no main table. Otherwise the joins for every visible link sit
// on their own lines between JoinBeginMarker and JoinEndMarker.
QString TRegister::BuildSQL(bool selectAll) const
{
    const TMetaRegisterTable *main = MainTable;
    if (!main)
        return {};
    QString from = QuoteName(main->Name);
    if (!main->Alias.isEmpty())
        from += QLatin1Char(' ') + QuoteName(main->Alias);
    const QString joinText = joins(main, from);
    const QString list = selectList(main, selectAll);
    return QStringLiteral("select ") + list + QStringLiteral(" from ") + CRLF + JoinBeginMarker +
           CRLF + joinText + CRLF + JoinEndMarker;
}

QString TRegister::fieldSQL(const QString &field) const
{
    // A column found by path counts only when its full path equals the field with case ignored.
    // Any other name becomes a main-table column through the alias, and a name that contains "*"
    // or is empty gives empty text.
    const TMetaColumn *column = FindByPath(field);
    if (column && ::GetPathName(column).compare(field, Qt::CaseInsensitive) != 0)
        column = nullptr; // a path of another column
    if (!column)
        // Every column of the main table comes with its "*".
        return field.contains(QLatin1Char('*')) || field.isEmpty()
                   ? QString()
                   : MainTable->GetAliasSQL() + QLatin1Char('.') + QuoteName(field);
    if (auto calc = dynamic_cast<const TMetaCalcColumn *>(column))
        return calc->GetSQL();
    return column->GetValueSQL();
}

// Builds the main id plus one expression per field, aliased K__0, K__1 and so on, followed by
// tail. The result is empty when there is no main table, when no fields are given, or when any
// field has no expression.
QString TRegister::BuildKeySQL(const QStringList &fields, const QString &tail) const
{
    const TMetaRegisterTable *main = MainTable;
    if (!main || fields.isEmpty())
        return {};
    QString list = main->GetAliasSQL() + QStringLiteral(".id");
    // reading gathers tail and every field expression, so that joins keeps only the links these
    // read.
    QString reading = tail;
    for (int i = 0; i < fields.size(); ++i) {
        const QString sql = fieldSQL(fields.at(i));
        if (sql.isEmpty())
            return {};
        appendItem(list, sql + QStringLiteral(" AS ") + QuoteName(QStringLiteral("K__%1").arg(i)));
        reading += CRLF + sql;
    }
    QString from = QuoteName(main->Name);
    if (!main->Alias.isEmpty())
        from += QLatin1Char(' ') + QuoteName(main->Alias);
    return QStringLiteral("select ") + list + QStringLiteral(" from ") + CRLF +
           joins(main, from, &reading) + CRLF + tail;
}

QString TRegister::selectList(const TMetaTable *table, bool selectAll) const
{
    const bool isMain = table == MainTable;
    QString list;
    // The main table starts the list with its alias and either ".*" or ".ID", so the list does not
    // open with a comma. With selectAll, the main table's plain columns are left out, since ".*"
    // gives them, but calculated columns are still added.
    if (isMain)
        list = table->GetAliasSQL() +
               (selectAll ? QStringLiteral(".*") + CRLF : QStringLiteral(".ID"));
    for (const TMetaColumn *column : table->Columns) {
        if (!column->Visible)
            continue;
        const QString alias = QuoteName(::GetPathName(column));
        if (auto calc = dynamic_cast<const TMetaCalcColumn *>(column))
            appendItem(list, calc->GetSQL() + QStringLiteral(" AS ") + alias);
        else if (!(isMain && selectAll))
            appendItem(list, column->GetValueSQL() + QStringLiteral(" AS ") + alias);
    }
    // Each visible selector link adds two info fields: the selector's caption and the link's
    // caption, each named by its path plus InfoSuffix.
    for (const TMetaLink *link : table->Links) {
        if (!link->Selector || !link->Visible)
            continue;
        appendItem(list, link->GetSelectorCaptionSQL() + QStringLiteral(" as ") +
                             QuoteName(::GetPathName(link->Selector) + InfoSuffix) +
                             QLatin1Char(',') + link->GetCaptionSQL() + QStringLiteral(" as ") +
                             QuoteName(::GetPathName(link) + InfoSuffix));
    }
    // Linked tables append their own lists, which start with a comma from appendItem.
    for (const TMetaLink *link : table->Links)
        if (link->LinkTable)
            list += selectList(link->LinkTable, selectAll) + CRLF;
    return list;
}

// Each visible link wraps the text built so far in parentheses with one more left join. The
// recursion into the link's target then takes that text as its from, so the joins nest in link
// order. With reading, links that it does not read are skipped.
QString TRegister::joins(const TMetaTable *table, const QString &from, const QString *reading) const
{
    QString place = from;
    for (const TMetaLink *link : table->Links) {
        if (!link->Visible || (reading && !readsLink(*reading, link)))
            continue;
        // A calculated link joins its subquery as "c" plus its name on Link_id equal to this
        // table's id, then joins the target table on the id that the subquery returns.
        if (!link->CalcSQL.isEmpty() && link->LinkTable) {
            const TMetaTable *target = link->LinkTable;
            const QString pairs = QLatin1Char('c') + link->Name;
            place = QLatin1Char('(') + place + QStringLiteral(" left join ( ") + link->CalcSQL +
                    QStringLiteral(") as ") + pairs + QStringLiteral(" on ") + pairs +
                    QStringLiteral(".Link_id = ") + table->GetAliasSQL() + QStringLiteral(".id)") +
                    CRLF;
            place = QLatin1Char('(') + place + QStringLiteral(" left join ") + target->Name +
                    QStringLiteral(" as ") + target->Alias + QStringLiteral(" on ") +
                    target->Alias + QStringLiteral(".id = ") + pairs + QStringLiteral(".id)");
        } else if (link->Selector) {
            // A selector link left joins every selector table on that table's id equal to the
            // link's value.
            for (const TMetaTable *target : link->Selector->Tables) {
                const QString alias = QuoteName(target->Alias);
                place = QLatin1Char('(') + place + QStringLiteral(" left join ") +
                        QuoteName(target->Name) + QStringLiteral(" AS ") + alias +
                        QStringLiteral(" on ") + alias + QStringLiteral(".id = ") +
                        link->GetValueSQL() + QLatin1Char(')');
            }
        } else {
            // Any other link appends its own join text on a new line.
            place += CRLF + link->GetJoinSQL();
        }
        if (link->LinkTable)
            place = joins(link->LinkTable, QLatin1Char('(') + place + QLatin1Char(')'), reading);
    }
    return place;
}

// Wraps base as subquery Base__ and selects the group items and aggregates over it. Returns empty
// when there is no main table or no item at all, and adds group by only when there are group
// items.
QString TRegister::BuildAggregate(const QString &base) const
{
    if (!MainTable)
        return {};
    QString select;
    QString group;
    aggregateItems(MainTable, select, group);
    if (select.isEmpty())
        return {};
    // The leading comma from appendItem is cut, so ",\r\n[A],\r\n[B]" becomes "\r\n[A],\r\n[B]".
    select.remove(0, select.indexOf(QLatin1Char(',')) + 1);
    if (!group.isEmpty())
        group.remove(0, group.indexOf(QLatin1Char(',')) + 1);
    QString text = QStringLiteral("select ") + select + QStringLiteral(" from (") + base +
                   QStringLiteral(") Base__ ");
    if (!group.isEmpty())
        text += QStringLiteral("group by ") + group;
    return text;
}

void TRegister::aggregateItems(const TMetaTable *table, QString &select, QString &group) const
{
    for (const TMetaColumn *column : table->Columns) {
        if (!column->Visible)
            continue;
        const QString path = ::GetPathName(column);
        // A group column goes into both lists. An aggregate column adds one item for each bit set
        // in Aggregates; bits 0 and 2, for example, give kinds 0 and 2, each named by the path
        // plus that kind's suffix. Columns with any other role are left out.
        if (column->GroupRole == TMetaColumn::RoleGroup) {
            appendItem(select, QuoteName(path));
            appendItem(group, QuoteName(path));
        } else if (column->GroupRole == TMetaColumn::RoleAggregate) {
            for (int kind = 0; kind < AggregateKindCount; ++kind) {
                if (!(column->Aggregates & (1u << kind)))
                    continue;
                appendItem(select, AggregateName(kind) + QStringLiteral("(Base__.") +
                                       QuoteName(path) + QStringLiteral(") AS ") +
                                       QuoteName(path + AggregateSuffix(kind)));
            }
        }
    }
    for (const TMetaLink *link : table->Links) {
        if (!link->Selector || !link->Visible)
            continue;
        // The selector info field and the link info field are each grouped only when their own
        // role is group.
        if (link->Selector->GroupRole == TMetaColumn::RoleGroup) {
            const QString item = QuoteName(::GetPathName(link->Selector) + InfoSuffix);
            appendItem(select, item);
            appendItem(group, item);
        }
        if (link->GroupRole == TMetaColumn::RoleGroup) {
            const QString item = QuoteName(::GetPathName(link) + InfoSuffix);
            appendItem(select, item);
            appendItem(group, item);
        }
    }
    for (const TMetaLink *link : table->Links) {
        if (!link->LinkTable)
            continue;
        QString deeper;
        // Deeper tables add to the same group list, but their select items are gathered separately
        // so that a line break follows them.
        aggregateItems(link->LinkTable, deeper, group);
        if (!deeper.isEmpty())
            select += deeper + CRLF;
    }
}
