/*
 * Answers each MetaRow read from the named field of the query's current row. hasField asks
 * findField, so a missing field gives false instead of the error the other reads raise.
 */
#include "MetaRow.h"

#include "platform/db/Query.h"

db::Field &QueryRow::field(const QString &name) const
{
    return m_query.fieldByName(name);
}

bool QueryRow::hasField(const QString &name) const
{
    return m_query.findField(name) != nullptr;
}

bool QueryRow::isBooleanField(const QString &name) const
{
    return field(name).type() == db::FieldType::Boolean;
}

bool QueryRow::isNull(const QString &name) const
{
    return field(name).isNull();
}

qint64 QueryRow::asInteger(const QString &name) const
{
    return field(name).asInteger();
}

QString QueryRow::asString(const QString &name) const
{
    return field(name).asString();
}

bool QueryRow::asBoolean(const QString &name) const
{
    return field(name).asBoolean();
}
