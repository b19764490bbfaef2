/*
 * Turns cell values into display texts in the default QLocale. displayText and rawText both pick a
 * path by field type: DateTime goes through dateText, numbers through formatNumber or 15
 * significant digits, and Boolean and invalid values become empty text.
 */
#include "CellFormat.h"

#include <QDateTime>
#include <QLocale>

namespace widgets::CellFormat {

bool isNumeric(db::FieldType type)
{
    return db::isNumericType(type);
}

bool isFractional(db::FieldType type)
{
    return db::isFractionalType(type);
}

// Decimals are the run of '0' or '#' right after the first '.'. For example, "#,##0.00" gives 2,
// and "0.00%" also gives 2 because the count stops at '%'. A format with no '.' gives 0. Group
// separators are kept only when the format has a ','.
QString formatNumber(double value, const QString &format)
{
    const int point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0) {
        for (int i = point + 1; i < format.size(); ++i) {
            const QChar c = format.at(i);
            if (c == QLatin1Char('0') || c == QLatin1Char('#'))
                ++decimals;
            else
                break;
        }
    }
    QLocale locale;
    if (!format.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// A time of exactly midnight counts as "no time", so the cell shows the date alone.
static QString dateText(const QDateTime &value)
{
    const QLocale locale;
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return locale.toString(value.date(), QLocale::ShortFormat);
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(value.time(), QStringLiteral("HH:mm:ss"));
}

QString displayText(const QVariant &value, db::FieldType type, const QString &format)
{
    if (!value.isValid() || type == db::FieldType::Boolean)
        return {};
    if (type == db::FieldType::DateTime)
        return dateText(value.toDateTime());
    if (isNumeric(type) && !format.isEmpty())
        return formatNumber(value.toDouble(), format);
    return rawText(value, type);
}

// Fractional values use 'g' with 15 significant digits, so 0.1 stays "0.1" and does not get padded
// with trailing zeros. Blob columns show nothing.
QString rawText(const QVariant &value, db::FieldType type)
{
    if (!value.isValid() || type == db::FieldType::Boolean)
        return {};
    if (type == db::FieldType::DateTime)
        return dateText(value.toDateTime());
    if (isFractional(type)) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'g', 15);
    }
    if (type == db::FieldType::Blob)
        return {};
    return value.toString();
}

} // namespace widgets::CellFormat
