/*
 * Loads a table and its columns from catalogue rows and builds the SQL that lists its rows.
 * Columns reach a table through the Add methods, which set their Table back-pointer, and
 * AddFromDataSet chooses the column kind from the row. On load, the preparation text is scanned
 * into Params, which FindParam later searches by name.
 */
#include "MetaTable.h"

TMetaTable::TMetaTable() = default;
TMetaTable::~TMetaTable() = default;

void TMetaTable::LoadFromDataSet(const MetaRow &row)
{
    TMetaObject::LoadFromDataSet(row);
    IsTree = row.asBoolean(QStringLiteral("IsTree"));
    HaveHistory = row.asBoolean(QStringLiteral("HaveHistory"));
    LineInfo = row.asString(QStringLiteral("LineInfo"));
    SelectOnlyChild = row.asBoolean(QStringLiteral("SelectOnlyChild"));

    // The preparation state is reset first, so reloading from a row without NeedPrepare, or with
    // an empty PrepareSQL, leaves no stale text or parameters.
    NeedPrepare = false;
    PrepareSQL.clear();
    Params.clear();
    const QString need = QStringLiteral("NeedPrepare");
    const QString prepare = QStringLiteral("PrepareSQL");
    // Both fields must exist before either is read, since reading a missing field throws.
    if (row.hasField(need) && row.hasField(prepare) && row.asBoolean(need)) {
        const QString text = row.asString(prepare);
        if (!text.isEmpty()) {
            NeedPrepare = true;
            PrepareSQL = text;
            ParseParams();
        }
    }
}

QString TMetaTable::GetListSQL(bool includeDeleted, bool filterMarker) const
{
    const QString alias = QuoteName(Alias);
    QString text = QStringLiteral("select ") + alias + QStringLiteral(".id, ") + alias +
                   QStringLiteral(".Del, ") + GetLineInfoSQL() + QStringLiteral(" AS [Name] ");
    if (IsTree)
        text += QStringLiteral(", ") + alias + QStringLiteral(".parent_id");
    text += QStringLiteral(" from ") + QuoteName(Name) + QStringLiteral(" AS ") + alias;
    // When deleted rows are left out, the marker is always appended, and the Del condition is
    // joined after it with " and ".
    if (!includeDeleted || filterMarker)
        text += ListFilterMarker;
    if (!includeDeleted)
        text += QStringLiteral(" and ") + alias + QStringLiteral(".[Del] = 0");
    return text;
}

TMetaColumn *TMetaTable::AddColumn()
{
    // Table is set once the list owns the column. The returned pointer lives until the list is
    // cleared or freed.
    TMetaColumn *column = Columns.append(std::make_unique<TMetaColumn>());
    column->Table = this;
    return column;
}

TMetaCalcColumn *TMetaTable::AddCalcColumn()
{
    auto column = std::make_unique<TMetaCalcColumn>();
    TMetaCalcColumn *result = column.get();
    Columns.append(std::move(column));
    result->Table = this;
    return result;
}

TMetaLink *TMetaTable::AddLink()
{
    TMetaLink *link = Links.append(std::make_unique<TMetaLink>());
    link->Table = this;
    return link;
}

TMetaSelector *TMetaTable::AddSelector()
{
    TMetaSelector *selector = Selectors.append(std::make_unique<TMetaSelector>());
    selector->Table = this;
    return selector;
}

TMetaColumn *TMetaTable::AddFromDataSet(const MetaRow &row)
{
    TMetaColumn *column = nullptr;
    // The flags are read only until one is true, so a selector's row need not carry IsLink or
    // IsCalc, while a stored column's row must carry all three.
    if (row.asBoolean(QStringLiteral("IsSelector")))
        column = AddSelector();
    else if (row.asBoolean(QStringLiteral("IsLink")))
        column = AddLink();
    else if (row.asBoolean(QStringLiteral("IsCalc")))
        column = AddCalcColumn();
    else
        column = AddColumn();
    column->LoadFromDataSet(row);
    return column;
}

QString TMetaTable::GetAliasSQL() const
{
    return QuoteName(Alias.isEmpty() ? Name : Alias);
}

QString TMetaTable::GetLineInfoSQL() const
{
    // Each whole-word use of the table's name in LineInfo becomes the alias.
    if (!LineInfo.isEmpty())
        return ReplaceWholeWord(LineInfo, Name, Alias);
    // Without LineInfo, the first entry of Columns is shown. An empty table or a calculated first
    // column gives an empty text.
    const TMetaColumn *first = Columns.first();
    if (first && !dynamic_cast<const TMetaCalcColumn *>(first))
        return QLatin1Char(' ') + first->GetValueSQL() + QLatin1Char(' ') + CRLF;
    return {};
}

TMetaColumn *TMetaTable::FindByName(const QString &name) const
{
    const QString wanted = name.toUpper();
    auto matches = [&wanted](const TMetaColumn *column) {
        return column->Name.trimmed().toUpper() == wanted;
    };
    for (TMetaColumn *column : Columns)
        if (matches(column))
            return column;
    for (TMetaLink *link : Links)
        if (matches(link))
            return link;
    for (TMetaSelector *selector : Selectors)
        if (matches(selector))
            return selector;
    return nullptr;
}

TMetaParam *TMetaTable::FindParam(const QString &name) const
{
    const QString wanted = name.toUpper();
    for (TMetaParam *param : Params)
        if (param->Name.toUpper() == wanted)
            return param;
    return nullptr;
}

void TMetaTable::ParseParams()
{
    static const QString open = QStringLiteral("/*");
    static const QString close = QStringLiteral("*/");
    Params.clear();
    QString work = PrepareSQL;
    while (!work.isEmpty()) {
        const qsizetype start = work.indexOf(open);
        const qsizetype end = work.indexOf(close);
        QString name;
        QVariant defaultValue;
        QString marker;
        if (start >= 0 && start < end) {
            const QString body = work.mid(start + 2, end - start - 2);
            const qsizetype dollar = body.indexOf(QLatin1Char('$'));
            if (dollar >= 0) {
                name = body.mid(dollar + 1);
                if (dollar > 0)
                    defaultValue = body.left(dollar);
                marker = work.mid(start, end + 2 - start);
            }
        }
        // The closing mark and the one character after it are consumed.
        if (end >= 0)
            work.remove(0, end + 3);
        else
            work.clear();
        // A name already declared, in any letter case, keeps its first default.
        if (!name.isEmpty() && !FindParam(name)) {
            auto param = std::make_unique<TMetaParam>();
            param->Name = name;
            param->Marker = marker;
            param->Value = defaultValue;
            param->DefaultValue = defaultValue;
            Params.append(std::move(param));
        }
    }
}

void TMetaRegisterTable::LoadFromDataSet(const MetaRow &row)
{
    // Only the three ids are read; the ParentTable and LinkColumn pointers are left as they are.
    TMetaTable::LoadFromDataSet(row);
    ParentTableId = qint32(row.asInteger(QStringLiteral("Parent_Table_ID")));
    LinkColumnId = qint32(row.asInteger(QStringLiteral("Link_Column_ID")));
    RegTableId = qint32(row.asInteger(QStringLiteral("Reg_Table_ID")));
}
