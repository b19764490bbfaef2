/*
 * Loads the fields every catalogue object shares and renders a parameter value as SQL text.
 * Derived classes call the base load first and then read their own fields.
 */
#include "MetaObject.h"

#include <QRegularExpression>

TMetaObject::~TMetaObject() = default;

void TMetaObject::LoadFromDataSet(const MetaRow &row)
{
    // The row gives 64-bit integers; ids are narrowed to 32 bits.
    Id = qint32(row.asInteger(QStringLiteral("id")));
    ParentId = qint32(row.asInteger(QStringLiteral("Parent_ID")));
    Name = row.asString(QStringLiteral("Name")).trimmed();
    LocalName = row.asString(QStringLiteral("LocalName")).trimmed();
    Description = row.asString(QStringLiteral("Description"));
}

QString TMetaObject::GetSQL() const
{
    return {};
}

QString TMetaParam::AsSQL() const
{
    if (!Value.isValid() || Value.isNull())
        return QStringLiteral("NULL");
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(Value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let the double be read back unchanged.
        return QString::number(Value.toDouble(), 'g', 17);
    default:
        break;
    }
    // A value entered as text reaches SQL only as a number or as a literal.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString text = Value.toString();
    // "12.50" and "-3" stay as written, while "1e5", "1,5" or "abc" become quoted literals such as
    // '1,5'.
    return number.match(text).hasMatch() ? text : QuoteLiteral(text);
}
