#pragma once
#include "MetaColumn.h"
#include "MetaObject.h"
#include "OwnedList.h"

// A table with its columns, links, selectors and preparation parameters, all owned.
class TMetaTable : public TMetaObject {
public:
    TMetaTable();
    ~TMetaTable() override;

    // Base fields, then IsTree, HaveHistory, LineInfo, SelectOnlyChild (required) and the
    // optional NeedPrepare/PrepareSQL pair; the parameters are parsed at once.
    void LoadFromDataSet(const MetaRow &row) override;
    // Lists the table's rows as id, Del and the display text [Name] (and parent_id for a
    // tree). includeDeleted false: live rows after the filter marker; both true: all rows
    // after the marker; includeDeleted true and filterMarker false: no WHERE clause.
    virtual QString GetListSQL(bool includeDeleted, bool filterMarker) const;

    TMetaColumn *AddColumn();
    TMetaCalcColumn *AddCalcColumn();
    TMetaLink *AddLink();
    TMetaSelector *AddSelector();
    // Adds the column a catalogue row describes (IsSelector, else IsLink, else IsCalc, else
    // a stored column) and loads it from that row.
    TMetaColumn *AddFromDataSet(const MetaRow &row);

    // [Alias], or [Name] when the alias is empty.
    QString GetAliasSQL() const;
    // The display expression of one row.
    QString GetLineInfoSQL() const;
    // Columns, then links, then selectors; a trimmed Name equal to name, letter case ignored.
    TMetaColumn *FindByName(const QString &name) const;
    TMetaParam *FindParam(const QString &name) const;
    bool IsNeedPrepare() const { return NeedPrepare; }
    // Fills Params from PrepareSQL: each comment "default$Name" declares one parameter.
    void ParseParams();

    OwnedList<TMetaColumn> Columns; // columns and calculated columns, in load order
    OwnedList<TMetaLink> Links;
    OwnedList<TMetaSelector> Selectors;
    OwnedList<TMetaParam> Params;
    QString LineInfo;
    QString Alias;
    bool IsTree = false;
    bool HaveHistory = false;
    TMetaSelector *OwnerSelector = nullptr; // not owned
    bool SelectOnlyChild = false;
    bool NeedPrepare = false;
    QString PrepareSQL;
};

// A table as one part of a register, hanging from its parent through a link.
class TMetaRegisterTable : public TMetaTable {
public:
    // Also reads Parent_Table_ID, Link_Column_ID and Reg_Table_ID.
    void LoadFromDataSet(const MetaRow &row) override;

    qint32 ParentTableId = 0;
    qint32 RegTableId = 0;
    TMetaRegisterTable *ParentTable = nullptr; // not owned
    qint32 LinkColumnId = 0;
    TMetaLink *LinkColumn = nullptr; // not owned; null for the main table
};
