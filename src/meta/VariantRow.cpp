/*
 * Holds named field values with names folded to upper case, so every lookup ignores letter case;
 * the typed readers all go through value(), which throws db::DbError for a name that was never
 * set.
 */
#include "MetaRow.h"

#include "platform/db/DbError.h"

VariantRow::VariantRow(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        set(it.key(), it.value());
}

VariantRow &VariantRow::set(const QString &name, const QVariant &value)
{
    // Names differing only in case share one entry, so a later set() replaces the earlier value.
    m_values.insert(name.toUpper(), value);
    return *this;
}

QVariant VariantRow::value(const QString &name) const
{
    const auto it = m_values.constFind(name.toUpper());
    if (it == m_values.cend())
        throw db::DbError(QStringLiteral("Field '%1' not found").arg(name));
    return it.value();
}

bool VariantRow::hasField(const QString &name) const
{
    return m_values.contains(name.toUpper());
}

bool VariantRow::isBooleanField(const QString &name) const
{
    return value(name).typeId() == QMetaType::Bool;
}

bool VariantRow::isNull(const QString &name) const
{
    return !value(name).isValid() || value(name).isNull();
}

qint64 VariantRow::asInteger(const QString &name) const
{
    const QVariant v = value(name);
    // A true boolean reads as -1, not 1; false reads as 0.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    return v.toLongLong();
}

QString VariantRow::asString(const QString &name) const
{
    return value(name).toString();
}

bool VariantRow::asBoolean(const QString &name) const
{
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toLongLong() != 0;
}
