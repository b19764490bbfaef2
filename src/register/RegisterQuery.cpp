/*
 * A query component that holds a register and keeps a list of field settings across reopenings.
 * Setting the local name or the select-all flag reloads the register and calls BuildFields.
 * BuildFields runs the register with an always-false filter to learn its result fields, drops kept
 * fields whose name vanished or whose type changed, and adds new ones with a component name,
 * caption, visibility and format. SetActive opens the component's own text and applies the kept
 * settings to the open fields. While the loading flag is set, the setters only store values.
 */
#include "RegisterQuery.h"

#include "meta/SqlText.h"
#include "platform/db/DbError.h"

TRegisterQuery::TRegisterQuery(db::Connection *connection)
    : db::Query(connection), m_register(connection)
{
}

TRegisterQuery::~TRegisterQuery() = default;

// Both the component and its register are switched, so the component and its register work on the
// same connection.
void TRegisterQuery::SetConnection(db::Connection *connection)
{
    setConnection(connection);
    m_register.SetConnection(connection);
}

// An unchanged name does nothing. An empty name is stored without a reload, so the previously
// loaded register stays.
void TRegisterQuery::SetLocalName(const QString &value)
{
    if (value == m_localName)
        return;
    m_localName = value;
    if (!value.isEmpty() && !m_loading)
        Reload(value);
}

// The reload uses the stored local name, whatever it is.
void TRegisterQuery::SetSelectAll(bool value)
{
    if (value == m_selectAll)
        return;
    m_selectAll = value;
    if (m_loading)
        return;
    try {
        Reload(m_localName);
    } catch (const db::DbError &) {
        // The register stays as far as it loaded; the browser opens it again.
    }
}

// While loading, or for an empty value, the value is stored as given. Otherwise a caption that
// matches no register table leaves the previous value in place.
void TRegisterQuery::SetQuickFilterTable(const QString &value)
{
    if (m_loading || value.isEmpty()) {
        m_quickFilterTable = value;
        return;
    }
    for (const TMetaRegisterTable *table : m_register.Tables) {
        if (table->LocalName == value) {
            m_quickFilterTable = value;
            return;
        }
    }
}

// The component is closed first, because BuildFields replaces its text.
void TRegisterQuery::Reload(const QString &caption)
{
    if (isOpen())
        close();
    m_register.Load(caption);
    BuildFields();
}

void TRegisterQuery::LoadRegister()
{
    // Loads the register only; the component's text and fields are left as they are.
    if (!m_localName.isEmpty())
        m_register.Load(m_localName);
}

void TRegisterQuery::BuildFields()
{
    // OnChangeSQL may rewrite the component's text, but the probe below builds its own statement
    // from the register, so the rewrite does not change the field list.
    QString text = m_register.BuildSQL(m_selectAll);
    if (OnChangeSQL)
        OnChangeSQL(this, text);
    setSql(text);
    if (text.isEmpty())
        return;
    // The filter becomes " AND  1=0" after the marker, so no rows come back and only the field
    // shape is read.
    db::Query &probe = m_register.Execute(QStringLiteral("where 1=0"), m_selectAll, Aggregate);

    // The walk goes backwards so that removeAt does not shift entries not yet visited. A kept
    // field survives only when the probe has a field of that name with the same type; when the
    // probe is not open, every kept field is dropped.
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i) {
        const db::Field *same =
            probe.isOpen() ? probe.findField(m_fields.at(i).FieldName) : nullptr;
        if (!same || same->type() != m_fields.at(i).Type)
            m_fields.removeAt(i);
    }
    // A component name counts as taken when a kept field already uses it (case ignored) or when
    // the owner's callback says so.
    const auto taken = [this](const QString &name) {
        for (const TRegisterField &field : m_fields)
            if (field.ComponentName.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return ComponentNameTaken && ComponentNameTaken(name);
    };
    for (int i = 0; probe.isOpen() && i < probe.fieldCount(); ++i) {
        const db::Field &source = probe.field(i);
        // A field already kept keeps its caption and format; only its visibility is updated from
        // the probe.
        auto existing = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &field) {
            return field.FieldName.compare(source.name(), Qt::CaseInsensitive) == 0;
        });
        if (existing != m_fields.end()) {
            existing->Visible = source.isVisible();
            continue;
        }
        TRegisterField field;
        field.ComponentName = RegisterFieldComponentName(source.name(), taken);
        field.FieldName = source.name();
        field.Type = source.type();
        field.Caption = source.displayLabel();
        field.Visible = source.isVisible();
        // Float, currency and BCD fields get two decimals with a thousands separator; other
        // numeric types get whole numbers.
        if (source.type() == db::FieldType::Float || source.type() == db::FieldType::Currency ||
            source.type() == db::FieldType::BCD)
            field.DisplayFormat = QStringLiteral(",0.00");
        else if (db::isNumericType(source.type()))
            field.DisplayFormat = QStringLiteral(",0");
        if (db::isStringType(source.type()))
            field.Size = source.size();
        m_fields.append(field);
    }
    // The probe is the register's own result query, so closing it leaves that query closed.
    probe.close();
}

void TRegisterQuery::SetActive(bool active)
{
    if (!active) {
        close();
        return;
    }
    // The register is loaded on demand. If it still has no main table, opening fails with an error
    // naming the local name.
    if (!m_register.MainTable)
        LoadRegister();
    if (!m_register.MainTable)
        throw db::DbError(QStringLiteral("Журнал не загружен: ") + m_localName);
    const TMetaRegisterTable *main = m_register.MainTable;
    QString head = sql();
    // The blank before the marker stays in the resync text.
    const qsizetype marker = head.indexOf(WhereFilterMarker.mid(1));
    if (marker >= 0)
        head.truncate(marker);
    setDynamicProperty(QStringLiteral("Unique Table"), main->Name);
    setDynamicProperty(QStringLiteral("Update Criteria"), QStringLiteral("0"));
    // The resync command is the head text plus a where on the main table's id with one parameter.
    // For example, with an alias SQL of "m" the command ends in " where m.id = ?".
    setDynamicProperty(QStringLiteral("Resync Command"), head + QStringLiteral(" where ") +
                                                             main->GetAliasSQL() +
                                                             QStringLiteral(".id = ?"));
    setDynamicProperty(QStringLiteral("Update Resync"), QStringLiteral("15"));
    open();
    applyFields();
}

// Kept fields that the open result lacks are skipped. Type and size are not applied here.
void TRegisterQuery::applyFields()
{
    for (const TRegisterField &kept : m_fields) {
        db::Field *field = findField(kept.FieldName);
        if (!field)
            continue;
        field->setDisplayLabel(kept.Caption);
        field->setVisible(kept.Visible);
        field->setDisplayFormat(kept.DisplayFormat);
    }
}
