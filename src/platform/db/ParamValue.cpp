/*
 * Turns a QVariant into the ParamValue that the drivers bind. The kind is chosen by the variant's
 * type, and anything not matched falls back to UTF-8 text.
 */
#include "ParamValue.h"

#include "CellValue.h"
#include "JetDate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace db {

ParamValue paramValue(const QVariant &value)
{
    ParamValue p;
    // An invalid or null variant stays Kind::Null, with all its fields zero.
    if (!value.isValid() || value.isNull())
        return p;
    // This is checked before the type switch, so a value that isWholeNumber accepts becomes
    // Integer whatever its type id.
    if (isWholeNumber(value)) {
        p.kind = ParamValue::Kind::Integer;
        p.integer = value.toLongLong();
        return p;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        p.kind = ParamValue::Kind::Integer;
        p.integer = value.toBool() ? -1 : 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        p.kind = ParamValue::Kind::Real;
        p.real = value.toDouble();
        break;
    case QMetaType::QDate:
        // An invalid date leaves the kind Null instead of storing a day number.
        if (value.toDate().isValid()) {
            p.kind = ParamValue::Kind::Real;
            p.real = toDayNumber(value.toDate());
        }
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) {
            p.kind = ParamValue::Kind::Real;
            p.real = toDayNumber(value.toDateTime());
        }
        break;
    case QMetaType::QTime:
        p.kind = ParamValue::Kind::Real;
        // A time is a fraction of a day: 06:00 is 21600000 ms, and 21600000 / 86400000 gives 0.25.
        p.real = value.toTime().msecsSinceStartOfDay() / 86400000.0;
        break;
    case QMetaType::QByteArray:
        p.kind = ParamValue::Kind::Bytes;
        p.bytes = value.toByteArray();
        break;
    default:
        p.kind = ParamValue::Kind::Text;
        p.bytes = value.toString().toUtf8();
    }
    return p;
}

} // namespace db
