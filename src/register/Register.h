#pragma once
#include "meta/MetaTable.h"
#include "meta/OwnedList.h"
#include "shell/ConnectInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Connection;
class Query;
} // namespace db

class TRightConstraints;

// A journal: a main table and the tables reached from it through links, loaded from the
// catalogue by caption, with the statement that shows them as one wide result.
class TRegister {
public:
    explicit TRegister(db::Connection *connection = nullptr);
    ~TRegister();
    TRegister(const TRegister &) = delete;
    TRegister &operator=(const TRegister &) = delete;

    // The connection of the catalogue queries, the result query and the constraints.
    void SetConnection(db::Connection *connection);
    db::Connection *Connection() const { return m_connection; }

    // Finds the register by its trimmed caption, checks the user's right to see it and
    // loads its tables, columns, links and selectors. A missing register or a refused
    // right is told to the user and leaves MainTable null. OnLoad is raised at the end of
    // every load, also when a database error propagates.
    void Load(const QString &caption);
    // Frees every table.
    void Clear();
    bool NeedPrepare() const;

    // Column names in register statements and their inverse (see meta/MetaPath.h).
    QString GetPathName(const TMetaColumn *column) const;
    TMetaColumn *FindByPath(const QString &path) const;
    QString GetIdPath(const TMetaObject *object) const;
    static void InsertByOrd(QList<TMetaColumn *> &list, TMetaColumn *column);

    // The register statement; empty without a main table.
    QString BuildSQL(bool selectAll) const;
    // The keys of the rows alone: the main table's id, then the value of each named field as
    // K__0, K__1..., joined only to the tables those values and the conditions read; tail is
    // what follows the joins in the register statement (its conditions). Empty when a field
    // is not the register's.
    QString BuildKeySQL(const QStringList &fields, const QString &tail) const;
    // The grouping statement over base; empty when no visible column has a grouping role.
    QString BuildAggregate(const QString &base) const;
    // Builds, filters (a filter holding "where" has its first "where" turned into " AND "),
    // optionally groups, strips comments, opens ResultQuery and gives its fields captions,
    // visibility and order. Returns ResultQuery, closed when there is nothing to open.
    db::Query &Execute(const QString &filter, bool selectAll, bool aggregate);

    // Result field names of the last Execute in display order: fields of catalogue
    // columns by Ord (equal Ord keeps result order), then the others in result order.
    QStringList FieldOrder;

    OwnedList<TMetaRegisterTable> Tables;
    std::unique_ptr<db::Query> CatalogueQuery;
    std::unique_ptr<db::Query> ColumnQuery;
    std::unique_ptr<db::Query> ResultQuery; // "qryResultQuery"
    qint32 Id = 0;
    qint32 RegisterId = 0;
    QString Name;
    QString LocalName;
    QString LastFilter;
    TMetaRegisterTable *MainTable = nullptr;
    std::unique_ptr<TRightConstraints> Constraints;
    // The logged-in user whose rights and column settings apply; -1 none.
    int UserId = ConnectInfo.UserId; // the logged-in user unless the owner sets another
    std::function<void(TRegister *sender)> OnLoad;

private:
    void loadRegisterRow(const QString &caption, bool &found);
    void loadTables();
    void loadSelectorTables(int &counter);
    void loadColumns(TMetaTable *table, const QString &keyField, qint32 key);
    void resolveTree();
    QString selectList(const TMetaTable *table, bool selectAll) const;
    // Only the links whose tables the text names, when it is given.
    QString joins(const TMetaTable *table, const QString &from,
                  const QString *reading = nullptr) const;
    QString fieldSQL(const QString &field) const;
    void aggregateItems(const TMetaTable *table, QString &select, QString &group) const;
    void shapeFields();

    db::Connection *m_connection = nullptr;
};
