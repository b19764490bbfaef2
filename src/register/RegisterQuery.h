#pragma once
#include "Register.h"
#include "meta/FieldNaming.h"
#include "platform/db/FieldType.h"
#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <functional>

// A field kept by the query component across reopenings: the shape a register's result
// field takes in the browsers (caption, visibility, display format), under a component name.
struct TRegisterField {
    QString ComponentName; // "fld_r" + field name mangled + number
    QString FieldName;
    db::FieldType Type = db::FieldType::Unknown;
    QString Caption;
    bool Visible = true;
    QString DisplayFormat;
    int Size = 0;
};

// The query component of the register browsers: setting LocalName loads the register,
// takes its statement as the component's text and shapes the component's fields.
class TRegisterQuery : public db::Query {
public:
    enum RegisterOption {
        roBuildGrid = 0x1,
        roShowQuickFilter = 0x2,
        roRefreshSQL = 0x4,
        roFilterTree = 0x8,
    };

    explicit TRegisterQuery(db::Connection *connection = nullptr);
    ~TRegisterQuery();

    // Lets the owner rewrite the register statement before the fields are built.
    std::function<void(TRegisterQuery *sender, QString &sql)> OnChangeSQL;
    // Whether a component name is already used by another component of the owner.
    NameTaken ComponentNameTaken;
    int RegisterOptions = roBuildGrid | roFilterTree;
    // Build the fields from the grouping statement.
    bool Aggregate = false;

    QString LocalName() const { return m_localName; }
    void SetLocalName(const QString &value);
    bool SelectAll() const { return m_selectAll; }
    // Reloads; an error of that reload is swallowed.
    void SetSelectAll(bool value);
    QString QuickFilterTable() const { return m_quickFilterTable; }
    // A non-empty value is kept only when a table of the register has that caption.
    void SetQuickFilterTable(const QString &value);
    // While loading (the owner restoring its settings) setters store values unchecked and
    // reload nothing.
    void SetLoading(bool loading) { m_loading = loading; }
    bool Loading() const { return m_loading; }

    void SetConnection(db::Connection *connection);
    // Opens the component's text with the dynamic properties that let rows be edited
    // through the main table, and applies the kept fields; or closes.
    void SetActive(bool active);
    void Reload(const QString &caption);
    void LoadRegister();
    void BuildFields();

    TRegister &Register() { return m_register; }
    const QList<TRegisterField> &Fields() const { return m_fields; }

private:
    void applyFields();

    TRegister m_register;
    QList<TRegisterField> m_fields;
    QString m_localName;
    QString m_quickFilterTable;
    bool m_selectAll = false;
    bool m_loading = false;
};
