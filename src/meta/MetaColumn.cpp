/*
 * Loads column, calculated-column, selector and link meta objects from meta rows and turns them
 * into SQL pieces for browse statements. A link either joins one linked table, which it owns or
 * borrows, or joins each table of its selector by that table's alias. A link's value is either its
 * column or its CalcSQL expression with the table name replaced. Its display pieces add caption
 * columns whose names end in InfoSuffix.
 */
#include "MetaColumn.h"

#include <QRegularExpression>

#include "MetaTable.h"

namespace {

// A flag stored as a boolean column, or as an integer where only 1 means set.
bool readFlag(const MetaRow &row, const QString &name)
{
    if (row.isBooleanField(name))
        return row.asBoolean(name);
    return row.asInteger(name) == 1;
}

} // namespace

void TMetaColumn::LoadFromDataSet(const MetaRow &row)
{
    TMetaObject::LoadFromDataSet(row);
    const QString constraint = QStringLiteral("ConstraintByColumn");
    // ConstraintByColumn and Ord keep their previous values when the row lacks them.
    if (row.hasField(constraint))
        ConstraintByColumn = qint32(row.asInteger(constraint));
    const QString ord = QStringLiteral("Ord");
    if (row.hasField(ord))
        Ord = qint32(row.asInteger(ord));
    // Visible is read without a presence check, unlike the fields after it.
    Visible = readFlag(row, QStringLiteral("Visible"));
    const QString inFilter = QStringLiteral("VisibleInFilter");
    // A missing VisibleInFilter or IsCustom means false, while a missing Required keeps its
    // previous value.
    VisibleInFilter = row.hasField(inFilter) && readFlag(row, inFilter);
    const QString custom = QStringLiteral("IsCustom");
    IsCustom = row.hasField(custom) && row.asBoolean(custom);
    const QString required = QStringLiteral("Required");
    if (row.hasField(required))
        Required = row.asBoolean(required);
    const QString status = QStringLiteral("Status");
    if (row.hasField(status)) {
        const qint64 value = row.asInteger(status);
        // A Status outside 0..3 is ignored and the previous value stays. For example, 5 changes
        // nothing.
        if (value >= 0 && value <= 3)
            Status = quint8(value);
    }
}

QString TMetaColumn::GetValueSQL() const
{
    if (!Table)
        return QuoteName(Name);
    // The alias wins over the table name. Example: table Goods with alias g gives the quoted g, a
    // dot and the quoted column name.
    const QString owner = Table->Alias.isEmpty() ? Table->Name : Table->Alias;
    return QuoteName(owner) + QLatin1Char('.') + QuoteName(Name);
}

void TMetaCalcColumn::LoadFromDataSet(const MetaRow &row)
{
    TMetaColumn::LoadFromDataSet(row);
    CalcSQL = row.asString(QStringLiteral("CalcSQL"));
}

QString TMetaCalcColumn::GetSQL() const
{
    const QString text = QLatin1Char('(') + CalcSQL + QLatin1Char(')');
    if (!Table)
        return text;
    // The last argument tells the substitution whether an alias exists to put in place of the
    // table name.
    return SubstituteTableName(text, Table->Name, Table->Alias, !Table->Alias.isEmpty());
}

QString TMetaCalcColumn::GetValueSQL() const
{
    // A calculated column is referred to by its own name, the name DictionarySQL gives it with "
    // AS " in the select list.
    return QuoteName(Name);
}

TMetaSelector::TMetaSelector() = default;
TMetaSelector::~TMetaSelector() = default;

QString TMetaSelector::GetSQL() const
{
    QString ids;
    for (const TMetaTable *table : Tables)
        ids += QString::number(table->Id) + QLatin1Char(',');
    ids.chop(1); // the last ","; nothing to drop when the selector names no table
    return QStringLiteral("select [_objects].id, [_objects].LocalName as [Name], [_objects].Del "
                          "from [_objects] where id in (") +
           ids + QLatin1Char(')');
}

TMetaTable *TMetaSelector::AddTable()
{
    // The selector's list owns the new table, and the back pointer lets the table reach its
    // selector.
    TMetaTable *table = Tables.append(std::make_unique<TMetaTable>());
    table->OwnerSelector = this;
    return table;
}

TMetaLink::TMetaLink() = default;

TMetaLink::~TMetaLink()
{
    freeLinkTable();
}

void TMetaLink::freeLinkTable()
{
    // Only a table made by CreateLinkTable or set with owns true is deleted; a borrowed table is
    // just forgotten.
    if (LinkTable && OwnsLinkTable)
        delete LinkTable;
    LinkTable = nullptr;
}

void TMetaLink::LoadFromDataSet(const MetaRow &row)
{
    TMetaColumn::LoadFromDataSet(row);
    // Link state is reset before reading, so a reload keeps no earlier linked table, selector or
    // inner flag.
    SelectorId = 0;
    LinkTableId = 0;
    freeLinkTable();
    Selector = nullptr;
    IsInner = false;
    SelectorId = qint32(row.asInteger(QStringLiteral("Selector_ID")));
    LinkTableId = qint32(row.asInteger(QStringLiteral("Link_Table_ID")));
    const QString calc = QStringLiteral("CalcSQL");
    CalcSQL = row.hasField(calc) ? row.asString(calc) : QString();
    const QString inner = QStringLiteral("IsInner");
    if (row.hasField(inner))
        IsInner = row.asBoolean(inner);
}

QString TMetaLink::GetSQL() const
{
    return {};
}

QString TMetaLink::GetValueSQL() const
{
    if (CalcSQL.isEmpty())
        return TMetaColumn::GetValueSQL();
    if (Table && YieldsPairs()) {
        // A sub-select of (Link_id, id) pairs, as registers join it: pick this row's pair so
        // the value is one id wherever a single value is needed.
        const QString pairs = QLatin1Char('c') + Name;
        // Example: a link named Owner uses the alias "cOwner" for its pairs sub-select and takes
        // the id whose Link_id equals this table row's id.
        return QStringLiteral("((select ") + pairs + QStringLiteral(".id from (") + CalcSQL +
               QStringLiteral(") AS ") + pairs + QStringLiteral(" where ") + pairs +
               QStringLiteral(".Link_id = ") + Table->GetAliasSQL() + QStringLiteral(".id))");
    }
    const QString text = QLatin1Char('(') + CalcSQL + QLatin1Char(')');
    if (!Table)
        return QLatin1Char('(') + text + QLatin1Char(')');
    return QLatin1Char('(') + SubstituteTableName(text, Table->Name, Table->GetAliasSQL()) +
           QLatin1Char(')');
}

bool TMetaLink::YieldsPairs() const
{
    // The pattern is static so it is compiled once. It matches a CalcSQL that begins, after
    // optional blanks, with the word select in any case.
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(CalcSQL).hasMatch();
}

QString TMetaLink::GetListSQL(bool includeDeleted, bool filterMarker) const
{
    return LinkTable ? LinkTable->GetListSQL(includeDeleted, filterMarker) : QString();
}

TMetaTable *TMetaLink::CreateLinkTable()
{
    SetLinkTable(new TMetaTable, true);
    return LinkTable;
}

void TMetaLink::SetLinkTable(TMetaTable *table, bool owns)
{
    // Setting the same table again only changes the ownership flag and frees nothing.
    if (table != LinkTable)
        freeLinkTable();
    LinkTable = table;
    OwnsLinkTable = owns;
}

QString TMetaLink::GetSelectorCaptionSQL() const
{
    if (!Selector)
        return {};
    return QStringLiteral("(select [_objects].LocalName from [_objects] where id = ") +
           Selector->GetValueSQL() + QLatin1Char(')');
}

QString TMetaLink::GetCaptionSQL() const
{
    if (Selector) {
        QString pieces;
        for (const TMetaTable *table : Selector->Tables)
            pieces += Selector->GetValueSQL() + QStringLiteral(" = ") + QString::number(table->Id) +
                      QLatin1Char(',') + table->GetLineInfoSQL() + QLatin1Char(',');
        // Drops the trailing ','. Example: tables 7 and 9 give switch(v = 7,info7,v = 9,info9),
        // where v is the selector's value.
        pieces.chop(1);
        return QStringLiteral("switch(") + pieces + QLatin1Char(')');
    }
    // Without a selector the caption is the linked table's line info. With neither a selector nor
    // a linked table there is no caption.
    if (LinkTable)
        return LinkTable->GetLineInfoSQL();
    return {};
}

QString TMetaLink::GetDisplaySQL(int mode) const
{
    QString text;
    // Mode 1 leaves out the value and selector columns and keeps only the caption columns. Other
    // modes put those columns first.
    if (mode != 1 && !CalcSQL.isEmpty())
        text += QLatin1Char(',') + GetValueSQL();
    if (Selector) {
        if (mode != 1)
            text += QLatin1Char(',') + Selector->GetValueSQL();
        text += QLatin1Char(',') + GetSelectorCaptionSQL() + QStringLiteral(" AS ") +
                QuoteName(Selector->Name + InfoSuffix);
    }
    const QString caption = GetCaptionSQL();
    if (!caption.isEmpty())
        text += QLatin1Char(',') + caption + QStringLiteral(" AS ") + QuoteName(Name + InfoSuffix);
    // Each piece began with ','; the first comma is dropped, and empty text stays empty.
    if (text.size() > 1)
        text.remove(0, 1);
    return text;
}

QString TMetaLink::GetJoinSQL() const
{
    if (Selector) {
        QString joins;
        for (const TMetaTable *table : Selector->Tables) {
            const QString alias = QuoteName(table->Alias);
            joins += QStringLiteral(" left join ") + QuoteName(table->Name) +
                     QStringLiteral(" AS ") + alias + QStringLiteral(" on ") + alias +
                     QStringLiteral(".id = ") + GetValueSQL();
        }
        return joins;
    }
    if (LinkTable) {
        const QString alias = QuoteName(LinkTable->Alias);
        const QString head =
            QuoteName(LinkTable->Name) + QStringLiteral(" AS ") + alias + QStringLiteral(" on ");
        // An inner join also requires the linked row to be live, so rows pointing at a deleted or
        // missing row drop out. The left join below keeps such rows with null captions.
        if (IsInner)
            return QStringLiteral("  inner join ") + head + QLatin1Char('(') + alias +
                   QStringLiteral(".id = ") + GetValueSQL() + QStringLiteral(" and ") + alias +
                   QStringLiteral(".Del = 0)");
        return QStringLiteral(" left join ") + head + alias + QStringLiteral(".id = ") +
               GetValueSQL();
    }
    // With neither a selector nor a linked table there is no join, and DictionarySQL then closes
    // this link's parenthesis with nothing before it.
    return {};
}
