#pragma once
#include "MetaObject.h"
#include "OwnedList.h"

class TMetaTable;

// A stored column of a table.
class TMetaColumn : public TMetaObject {
public:
    enum : quint8 { RoleNone = 0, RoleGroup = 1, RoleAggregate = 2 };

    // Base fields, then Visible (required) and the optional VisibleInFilter, Status,
    // Required, IsCustom, ConstraintByColumn and Ord.
    void LoadFromDataSet(const MetaRow &row) override;
    // The column's value in a statement: [alias].[Name], the table's name standing in for an
    // empty alias.
    virtual QString GetValueSQL() const;

    TMetaTable *Table = nullptr; // not owned; set when the column is added
    qint32 ConstraintByColumn = 0;
    quint8 GroupRole = RoleNone;
    quint8 Aggregates = 1; // bit per aggregate kind; SUM by default
    bool ToX = false;
    qint32 Ord = 0;
    bool Visible = false;
    bool VisibleInFilter = false;
    bool IsCustom = false;
    bool Required = false;
    quint8 Status = 0;
};

// A column whose value is the catalogue expression CalcSQL.
class TMetaCalcColumn : public TMetaColumn {
public:
    void LoadFromDataSet(const MetaRow &row) override;
    // "(" + CalcSQL + ")" with the table's name rewritten to its alias.
    QString GetSQL() const override;
    // [Name] alone: the alias the expression is selected under.
    QString GetValueSQL() const override;

    QString CalcSQL;
};

// A column holding the object id of a table: it decides which table a polymorphic link
// points into. Owns the tables it may name.
class TMetaSelector : public TMetaColumn {
public:
    TMetaSelector();
    ~TMetaSelector() override;

    // Lists the candidate tables: id, caption as [Name], deletion mark.
    QString GetSQL() const override;
    TMetaTable *AddTable();

    OwnedList<TMetaTable> Tables;
};

// A column holding the id of a row of another table.
class TMetaLink : public TMetaColumn {
public:
    TMetaLink();
    ~TMetaLink() override;

    void LoadFromDataSet(const MetaRow &row) override;
    QString GetSQL() const override;
    // The qualified column name, or "(" + substituted CalcSQL + ")" when CalcSQL is set; a
    // CalcSQL that is a sub-select of (Link_id, id) pairs gives this row's id from it.
    QString GetValueSQL() const override;
    // CalcSQL is a sub-select of (Link_id, id) pairs rather than an expression.
    bool YieldsPairs() const;
    // The link table's row list, or an empty text without a link table.
    virtual QString GetListSQL(bool includeDeleted, bool filterMarker) const;

    // Creates an owned link table (an owned one set before is freed).
    TMetaTable *CreateLinkTable();
    // Points the link at a table; a register passes its own tables with owns false.
    void SetLinkTable(TMetaTable *table, bool owns);

    // Caption of the table the row's selector value names.
    QString GetSelectorCaptionSQL() const;
    // The display of the linked row: a SWITCH over the selector's tables, the link table's
    // display expression, or empty.
    QString GetCaptionSQL() const;
    // Select-list items that show the link; mode 1 gives the captions only.
    QString GetDisplaySQL(int mode) const;
    // Join text of the dictionary statement.
    QString GetJoinSQL() const;

    TMetaTable *LinkTable = nullptr;   // owned when OwnsLinkTable
    TMetaSelector *Selector = nullptr; // not owned
    qint32 LinkTableId = 0;
    qint32 SelectorId = 0;
    bool OwnsLinkTable = true;
    bool IsInner = false;
    QString CalcSQL;

private:
    void freeLinkTable();
};
