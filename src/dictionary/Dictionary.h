#pragma once
#include "meta/MetaTable.h"
#include "rights/RightConstraints.h"
#include "shell/ConnectInfo.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Connection;
class Query;
} // namespace db

// One reference table found in the catalogue by its caption: its meta tree (the table, its
// columns, links and selectors, and the tables those point into with their columns), its
// browse statement and the query that shows it with captions and column order.
class TDictionary {
public:
    explicit TDictionary(db::Connection *connection = nullptr);
    virtual ~TDictionary();
    TDictionary(const TDictionary &) = delete;
    TDictionary &operator=(const TDictionary &) = delete;

    // Gives the connection to the three queries and to the constraints.
    void SetConnection(db::Connection *connection);
    db::Connection *GetConnection() const { return Connection; }

    // The browse statement; its history variant reads the "_History" twin. Empty without a
    // main table.
    virtual QString GetSQL(bool history) const;
    // Loads the dictionary whose trimmed caption equals the trimmed caption given. A caption
    // not found or a refused right is told to the user ("Справочник не найден", "У вас нет
    // прав на просмотр:") and leaves MainTable null. Database errors propagate. OnLoad is
    // raised at the end in every case.
    virtual void Load(const QString &caption);

    // Opens ResultQuery on GetSQL(history) with " and " + condition appended (a leading word
    // "where" of the condition is dropped), sets the update properties, hides, captions and
    // orders the fields from the meta tree.
    db::Query *OpenQuery(const QString &condition, bool history);

    bool IsTree() const { return MainTable && MainTable->IsTree; }
    bool NeedPrepare() const { return MainTable && MainTable->IsNeedPrepare(); }

    db::Connection *Connection = nullptr; // not owned
    std::function<void(TDictionary *)> OnLoad;
    std::unique_ptr<db::Query> ResultQuery;
    std::unique_ptr<db::Query> CatalogueQuery;
    std::unique_ptr<db::Query> ColumnQuery;
    std::unique_ptr<TMetaTable> MainTable;
    TRightConstraints Constraints;
    // Result fields of these names are never shown; compared ignoring letter case.
    QStringList HiddenFields;
    // The user the catalogue and the rights are read for; the owner sets it from the user
    // context.
    qint32 UserId = ConnectInfo.UserId; // the logged-in user unless the owner sets another

private:
    void LoadTree(const QString &caption);
    void LoadColumns(TMetaTable *table);
    void ArrangeFields(db::Query &query) const;
};

// Sets the properties that make a joined dictionary or register statement updatable: changes
// go to tableName by key, and a changed row is read again by id through the statement up to
// its " where 'Filter'<>''" marker with " where " + aliasSQL + ".id = ?" appended.
void SetUpdateProperties(db::Query &query, const QString &statement, const QString &tableName,
                         const QString &aliasSQL);

// The condition of OpenQuery as it is appended: a leading word "where" (any letter case)
// dropped, the rest kept as it is.
QString WithoutLeadingWhere(const QString &condition);
