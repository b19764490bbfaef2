/*
 * Loads a journal from the catalogue in fixed steps: Load finds and rights-checks the register
 * row, loadTables reads its tables and their columns, loadSelectorTables reads each selector's
 * tables, and resolveTree links every table to its parent, link and selectors. CatalogueQuery and
 * ColumnQuery are reused from step to step. One counter numbers the aliases of register and
 * selector tables alike. The rights constraints load last, and OnLoad is raised however the load
 * leaves.
 */
#include "Register.h"

#include "RegisterCatalogueSql.h"
#include "meta/MetaPath.h"
#include "meta/MetaRow.h"
#include "meta/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "rights/RightConstraints.h"

#include <QSet>
#include <algorithm>

namespace {

// Raises the register's load event when a load leaves, also through an exception.
class LoadEnd {
public:
    explicit LoadEnd(TRegister *reg) : m_register(reg) {}
    // Runs in the destructor, so the event follows a normal return, an early return for a missing
    // register and an exception alike.
    ~LoadEnd()
    {
        if (m_register->OnLoad)
            m_register->OnLoad(m_register);
    }
    LoadEnd(const LoadEnd &) = delete;
    LoadEnd &operator=(const LoadEnd &) = delete;

private:
    TRegister *m_register;
};

std::unique_ptr<db::Query> catalogueQuery(db::Connection *connection)
{
    auto query = std::make_unique<db::Query>(connection);
    query->setParamCheck(false);
    return query;
}

// Is candidate the table itself or one of the tables it hangs from?
bool isAncestorOrSelf(const TMetaRegisterTable *candidate, const TMetaRegisterTable *table)
{
    QSet<const TMetaRegisterTable *> seen;
    // The seen set stops the walk on a parent chain that loops, so the function always ends.
    for (const TMetaRegisterTable *t = table; t && !seen.contains(t); t = t->ParentTable) {
        if (t == candidate)
            return true;
        seen.insert(t);
    }
    return false;
}

} // namespace

TRegister::TRegister(db::Connection *connection)
    : CatalogueQuery(catalogueQuery(connection)), ColumnQuery(catalogueQuery(connection)),
      ResultQuery(catalogueQuery(connection)), Constraints(std::make_unique<TRightConstraints>()),
      m_connection(connection)
{
    Constraints->Connection = connection;
}

TRegister::~TRegister()
{
    Clear();
}

void TRegister::SetConnection(db::Connection *connection)
{
    m_connection = connection;
    CatalogueQuery->setConnection(connection);
    ColumnQuery->setConnection(connection);
    ResultQuery->setConnection(connection);
    Constraints->Connection = connection;
}

void TRegister::Clear()
{
    MainTable = nullptr;
    Tables.clear();
}

bool TRegister::NeedPrepare() const
{
    return MainTable && MainTable->IsNeedPrepare();
}

void TRegister::Load(const QString &caption)
{
    // loadEnd is built before wait, so it is destroyed after it and OnLoad runs once the wait
    // object is gone.
    LoadEnd loadEnd(this);
    WaitCursor wait;
    Clear();
    FieldOrder.clear();

    bool found = false;
    loadRegisterRow(caption, found);
    // On a missing register or a refused right nothing more is loaded and the constraints are not
    // reloaded.
    if (!found)
        return;
    loadTables();
    resolveTree();

    Constraints->RightsObjectId = Id;
    Constraints->CollectRowIds = true;
    Constraints->UserId = UserId;
    Constraints->LoadForObject();
}

void TRegister::loadRegisterRow(const QString &caption, bool &found)
{
    db::Query &q = *CatalogueQuery;
    q.close();
    q.setSql(registersql::RegisterStatement(caption.trimmed(), UserId));
    q.open();
    if (q.isEmpty()) {
        q.close();
        ShowWarning(QStringLiteral("Журнал не найден"));
        return;
    }
    const bool isAdmin = q.fieldByName(QStringLiteral("IsAdmin")).asBoolean();
    const qint64 level = q.fieldByName(QStringLiteral("Level")).asInteger();
    // A user sees the register if the catalogue marks them admin or gives a level of at least 1; a
    // non-admin with level 0 is refused.
    if (!isAdmin && level < 1) {
        q.close();
        ShowWarning(QStringLiteral("У вас нет прав на просмотр:") + CRLF + caption);
        return;
    }
    // Id comes from the field "id" and RegisterId from "ID"; the table and column statements take
    // RegisterId, the constraints take Id.
    Id = qint32(q.fieldByName(QStringLiteral("id")).asInteger());
    LocalName = q.fieldByName(QStringLiteral("LocalName")).asString().trimmed();
    Name = q.fieldByName(QStringLiteral("Name")).asString().trimmed();
    RegisterId = qint32(q.fieldByName(QStringLiteral("ID")).asInteger());
    q.close();
    found = true;
}

namespace {

// The catalogue's statements name no order and the engines return their rows in orders of
// their own: the rows are taken by the given fields (tables by their key; columns by their
// place in the register, then their key), so that the aliases (Table_n) and the order of
// columns of equal place are the same on every engine.
QList<int> rowsInOrder(db::Query &query, const QStringList &keyFields)
{
    QList<db::Field *> fields;
    for (const QString &name : keyFields)
        fields.append(&query.fieldByName(name));
    QList<QPair<QList<qint64>, int>> keys;
    // The walk leaves the query at its end; callers move it with setRecNo to each row returned.
    for (query.first(); !query.eof(); query.next()) {
        QList<qint64> key;
        for (db::Field *field : fields)
            key.append(field->asInteger());
        keys.append({key, query.recNo()});
    }
    // Keys compare field by field, so rows with (Ord, id) of (2,7), (1,9), (2,3) come out as
    // (1,9), (2,3), (2,7).
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> rows;
    for (const auto &k : keys)
        rows.append(k.second);
    return rows;
}

} // namespace

void TRegister::loadTables()
{
    db::Query &tables = *CatalogueQuery;
    tables.setSql(registersql::TablesStatement(RegisterId));
    tables.open();
    ColumnQuery->close();
    ColumnQuery->setSql(registersql::ColumnsStatement(RegisterId, UserId));
    ColumnQuery->open();

    int counter = 0;
    for (const int row : rowsInOrder(tables, {QStringLiteral("Reg_Table_ID")})) {
        tables.setRecNo(row);
        auto owned = std::make_unique<TMetaRegisterTable>();
        owned->LoadFromDataSet(QueryRow(tables));
        TMetaRegisterTable *table = Tables.append(std::move(owned));
        loadColumns(table, QStringLiteral("TID"), table->RegTableId);
        // The counter gives 0, 1, 2... to the register tables, and loadSelectorTables goes on from
        // where it stops, so no two tables share an alias.
        table->Alias = TableAlias(counter++);
    }
    ColumnQuery->close();
    tables.close();

    // ColumnQuery now holds the columns of all selector tables, matched by parent_id in
    // loadColumns.
    ColumnQuery->setSql(registersql::SelectorColumnsStatement(RegisterId));
    ColumnQuery->open();
    loadSelectorTables(counter);
    ColumnQuery->close();
}

void TRegister::loadSelectorTables(int &counter)
{
    db::Query &q = *CatalogueQuery;
    for (TMetaRegisterTable *table : Tables) {
        for (TMetaSelector *selector : table->Selectors) {
            q.setSql(registersql::SelectorTablesStatement(selector->Id));
            q.open();
            for (const int row : rowsInOrder(q, {QStringLiteral("id")})) {
                q.setRecNo(row);
                TMetaTable *target = selector->AddTable();
                target->LoadFromDataSet(QueryRow(q));
                target->Alias = TableAlias(counter++);
                loadColumns(target, QStringLiteral("parent_id"), target->Id);
            }
            q.close();
        }
    }
}

// The column query holds the columns of every table; a table takes the rows whose key
// field equals its key.
void TRegister::loadColumns(TMetaTable *table, const QString &keyField, qint32 key)
{
    db::Query &q = *ColumnQuery;
    db::Field &keyColumn = q.fieldByName(keyField);
    const QueryRow row(q);
    // Every call walks the whole column query and keeps only rows whose key field equals key; a
    // null key field matches no table. The same row view of q is passed each time, after setRecNo
    // has moved q.
    for (const int at : rowsInOrder(q, {QStringLiteral("Ord"), QStringLiteral("id")})) {
        q.setRecNo(at);
        if (!keyColumn.isNull() && keyColumn.asInteger() == key)
            table->AddFromDataSet(row);
    }
}

// Hangs every register table from its parent's link. A table that would hang from itself,
// directly or through its parents, is left unresolved, so no walk over the tree can loop.
void TRegister::resolveTree()
{
    for (TMetaRegisterTable *table : Tables) {
        // The table whose ParentTableId is 0 becomes the main table; with several, the last in
        // Tables wins.
        if (table->ParentTableId == 0)
            MainTable = table;
        // Both pointers are reset first, so a table left without a parent carries none from an
        // earlier pass.
        table->ParentTable = nullptr;
        table->LinkColumn = nullptr;
        TMetaRegisterTable *parent = nullptr;
        for (TMetaRegisterTable *candidate : Tables) {
            if (candidate->RegTableId == table->ParentTableId) {
                parent = candidate;
                break;
            }
        }
        // If A already hangs from B and B names A as its parent, the walk up from A reaches B, so
        // B is left unresolved.
        if (parent && !isAncestorOrSelf(table, parent)) {
            table->ParentTable = parent;
            for (TMetaLink *link : parent->Links) {
                if (link->Id == table->LinkColumnId) {
                    table->LinkColumn = link;
                    link->SetLinkTable(table, false);
                    break;
                }
            }
        }
        // A link names its selector by SelectorId, matched only among this table's own selectors;
        // 0 means none.
        for (TMetaLink *link : table->Links) {
            if (link->SelectorId == 0)
                continue;
            for (TMetaSelector *selector : table->Selectors) {
                if (selector->Id == link->SelectorId) {
                    link->Selector = selector;
                    break;
                }
            }
        }
    }
}

QString TRegister::GetPathName(const TMetaColumn *column) const
{
    return ::GetPathName(column);
}

TMetaColumn *TRegister::FindByPath(const QString &path) const
{
    return ::FindByPath(MainTable, path);
}

QString TRegister::GetIdPath(const TMetaObject *object) const
{
    return ::GetIdPath(object);
}

void TRegister::InsertByOrd(QList<TMetaColumn *> &list, TMetaColumn *column)
{
    ::InsertByOrd(list, column);
}
