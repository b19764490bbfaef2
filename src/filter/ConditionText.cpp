/*
 * Helpers shared by filter conditions for writing and reading their stored SQL text: number and
 * date formats, the wrapping that adds the null and not parts, and readers that turn a damaged
 * text into a FilterTextError with a message for the user.
 */
#include "ConditionText.h"

#include "FilterCondition.h"
#include "meta/SqlText.h"
#include "platform/db/JetDate.h"

#include <QDateTime>
#include <QLocale>

namespace filter {

FilterTextError::FilterTextError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString FormatNumber(double value)
{
    // Always four decimals, 2.5 gives "2.5000"; a tiny negative value gives "-0.0000", whose sign
    // is dropped so zero is written one way.
    QString text = QString::number(value, 'f', 4);
    if (text == QLatin1String("-0.0000"))
        text.remove(0, 1);
    return text;
}

QString MarkerDate(const QDate &date)
{
    // 5 March 2024 gives "20240305", the form ReadMarkerDate reads back.
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString DateLiteral(const QDate &date)
{
    return db::AccessDateLiteral(QDateTime(date, QTime(0, 0)));
}

QString WrapCondition(QString p, const QString &field, bool empty, bool inverted, NullPart nullPart,
                      NotPart notPart)
{
    if (empty) {
        const QString n = nullPart == NullPart::Tight ? QStringLiteral("/*e*/ is null ")
                                                      : QStringLiteral(" /*e*/ is null ");
        // With p "x = 0" the result is "(x = 0) or " followed by the field and the null test; with
        // empty p only the null test.
        p = p.isEmpty() ? field + n : QLatin1Char('(') + p + QStringLiteral(") or ") + field + n;
    }
    // Neither a comparison nor the empty test: no condition, even when inverted.
    if (p.isEmpty())
        return p;
    if (!inverted)
        return QStringLiteral("( ") + p + QStringLiteral(" )");
    const QString open = notPart == NotPart::Spaced ? QStringLiteral(" /*n*/ not ( ")
                                                    : QStringLiteral("/*n*/ not ( ");
    return open + p + QStringLiteral(" )");
}

QString DamagedMessage(const QString &what)
{
    return QStringLiteral("Условие фильтра повреждено: ") + what;
}

QString ComparisonSegment(const QString &text)
{
    // The comparison lies between the first two Compare markers outside quoted literals; a text
    // without any gives an empty segment.
    const qsizetype first = IndexOfOutsideQuotes(text, marker::Compare);
    if (first < 0)
        return QString();
    const qsizetype begin = first + marker::Compare.size();
    qsizetype second = IndexOfOutsideQuotes(text, marker::Compare, begin);
    // An unclosed literal hides the pair; take it anyway, the literal is then reported.
    if (second < 0)
        second = text.indexOf(marker::Compare, begin);
    if (second < 0)
        throw FilterTextError(
            DamagedMessage(QStringLiteral("нет парной отметки ") + marker::Compare));
    return text.mid(begin, second - begin);
}

double ReadNumber(const QString &text)
{
    bool ok = false;
    // The C locale reads the point separator that FormatNumber writes.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw FilterTextError(DamagedMessage(QStringLiteral("«%1» не является числом").arg(text)));
    return value;
}

QDate ReadMarkerDate(const QString &digits)
{
    QDate date;
    if (digits.size() == 8) {
        bool allDigits = true;
        for (const QChar c : digits)
            allDigits = allDigits && c.isDigit() && c.unicode() < 128;
        if (allDigits)
            date =
                QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    }
    // A wrong length, a non-digit or an impossible day such as "20240230" all give an invalid date
    // and the error.
    if (!date.isValid())
        throw FilterTextError(DamagedMessage(QStringLiteral("«%1» не является датой").arg(digits)));
    return date;
}

} // namespace filter
