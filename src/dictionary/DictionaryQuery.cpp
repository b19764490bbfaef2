/*
 * Builds a query whose statement and persistent fields come from a dictionary loaded by caption.
 * SetLocalName loads the dictionary, takes its statement and runs a probe that returns no rows, to
 * learn the result's columns. It then makes one TDictionaryField per column, parented to the
 * query's owner. SetActive(true) opens the statement, makes it updatable against the main table
 * and copies caption, visibility, format and order from the persistent fields onto the live
 * fields. m_fields holds guarded pointers, so fields destroyed elsewhere drop out of the list.
 */
#include "DictionaryQuery.h"

#include "meta/FieldNaming.h"

namespace {

// Float, currency and BCD columns share one format with two decimals, and integer and
// auto-increment columns one without. Every other type gets an empty format.
QString displayFormatOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::BCD:
        return QStringLiteral(",0.00");
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
        return QStringLiteral(",0");
    default:
        return {};
    }
}

// Only these two types pass their Size on to the persistent field.
bool isText(db::FieldType type)
{
    return type == db::FieldType::Text || type == db::FieldType::WideText;
}

} // namespace

TDictionaryQuery::TDictionaryQuery(QObject *owner, db::Connection *connection)
    : QObject(owner), db::Query(connection), Dictionary(std::make_unique<TDictionary>(connection))
{
    setParamCheck(false);
}

TDictionaryQuery::~TDictionaryQuery()
{
    // The owner is the fields' parent, so they are deleted here to keep them from outliving the
    // query.
    ClearFields();
}

void TDictionaryQuery::SetConnection(db::Connection *connection)
{
    setConnection(connection);
    Dictionary->SetConnection(connection);
}

void TDictionaryQuery::LoadDictionary()
{
    if (!LocalName.isEmpty())
        Dictionary->Load(LocalName);
}

QList<TDictionaryField *> TDictionaryQuery::PersistentFields() const
{
    QList<TDictionaryField *> fields;
    // A guarded pointer turns null when its field is destroyed elsewhere; such entries are
    // skipped, so callers get only live fields.
    for (const QPointer<TDictionaryField> &field : m_fields)
        if (field)
            fields.append(field.data());
    return fields;
}

void TDictionaryQuery::ClearFields()
{
    while (!m_fields.isEmpty()) {
        // Each field is taken out of the list before it is deleted. A field already destroyed
        // gives a null pointer, and deleting null does nothing.
        QPointer<TDictionaryField> field = m_fields.takeLast();
        delete field.data();
    }
}

void TDictionaryQuery::SetLocalName(const QString &value)
{
    if (value == LocalName)
        return;
    LocalName = value;
    // An empty caption is only stored. The query keeps its statement and fields.
    if (value.isEmpty())
        return;
    close();
    Dictionary->Load(value);
    setSql(Dictionary->GetSQL(History));
    // A dictionary with no statement leaves the old persistent fields in place.
    if (sql().isEmpty())
        return;
    // The always-false condition makes the probe return the result's columns with no rows.
    db::Query *probe = Dictionary->OpenQuery(QStringLiteral("1=0"), History);
    ClearFields();
    // Names are made unique among the direct children of whoever owns the fields: the query's
    // parent, or the query itself when it has none.
    QObject *owner = parent() ? parent() : this;
    const auto isTaken = [owner](const QString &name) {
        return owner->findChild<QObject *>(name, Qt::FindDirectChildrenOnly) != nullptr;
    };
    for (int i = 0; i < probe->fieldCount(); ++i) {
        db::Field &source = probe->field(i);
        auto *field = new TDictionaryField(owner);
        field->setObjectName(DictionaryFieldComponentName(source.name(), isTaken));
        field->FieldName = source.name();
        field->Caption = source.displayLabel();
        field->Visible = source.isVisible();
        field->Type = source.type();
        field->DisplayFormat = displayFormatOf(source.type());
        if (isText(source.type()))
            field->Size = source.size();
        m_fields.append(field);
    }
    probe->close();
}

void TDictionaryQuery::SetActive(bool value)
{
    if (!value) {
        close();
        return;
    }
    open();
    if (!Dictionary->MainTable)
        LoadDictionary();
    if (Dictionary->MainTable)
        SetUpdateProperties(*this, sql(), Dictionary->MainTable->Name,
                            Dictionary->MainTable->GetAliasSQL());
    ApplyFields();
}

void TDictionaryQuery::ApplyFields()
{
    // Positions count only the fields found in the result. For example, if the second of three is
    // missing, the third takes position 1.
    int position = 0;
    for (TDictionaryField *persistent : PersistentFields()) {
        db::Field *field = findField(persistent->FieldName);
        if (!field)
            continue;
        field->setDisplayLabel(persistent->Caption);
        field->setVisible(persistent->Visible);
        field->setDisplayFormat(persistent->DisplayFormat);
        setFieldPosition(*field, position++);
    }
}
