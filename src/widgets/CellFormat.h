#pragma once
#include "platform/db/FieldType.h"

#include <QString>
#include <QVariant>

namespace widgets {

// Display texts of values in the application's locale (QLocale()).
namespace CellFormat {

// The format of float, currency and BCD columns and of every summary.
inline const QString kNumberFormat = QStringLiteral(",0.00");

bool isNumeric(db::FieldType type);
bool isFractional(db::FieldType type);
// A number in a display format of the "#,##0.00" family: "," asks for group separators,
// the digits after "." give the decimals.
QString formatNumber(double value, const QString &format);
// What a cell shows: numbers in the field's format, dates without a zero time, booleans empty.
QString displayText(const QVariant &value, db::FieldType type, const QString &format);
// The value's own text (a float in full, no group separators); Null and booleans are empty.
QString rawText(const QVariant &value, db::FieldType type);

} // namespace CellFormat
} // namespace widgets
