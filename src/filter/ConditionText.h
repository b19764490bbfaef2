#pragma once
// Pieces of condition texts shared by the editors: the markers, value formats, the common
// null and inversion wrapping, and the reading helpers.
#include <QDate>
#include <QString>

namespace filter {

namespace marker {
inline const QString Compare = QStringLiteral("/*c*/");
inline const QString Empty = QStringLiteral("/*e*/");
inline const QString Not = QStringLiteral("/*n*/");
inline const QString FromStart = QStringLiteral("/*b*/");
inline const QString Quarter = QStringLiteral("/*q");
inline const QString Month = QStringLiteral("/*m");
inline const QString Day = QStringLiteral("/*d");
inline const QString Interval = QStringLiteral("/*ps");
inline const QString Or = QStringLiteral("/*or*/");
inline const QString Field = QStringLiteral("$$$");
} // namespace marker

// "0.0000" with "." whatever the locale; a value that rounds to zero has no sign.
QString FormatNumber(double value);
// yyyymmdd, as the date markers carry dates.
QString MarkerDate(const QDate &date);
// The date literal of generated SQL for a day.
QString DateLiteral(const QDate &date);

// The null part of the common wrapping: "/*e*/ is null " or, spaced, " /*e*/ is null ".
enum class NullPart { Tight, Spaced };
// The inverted wrapper: " /*n*/ not ( " or, tight, "/*n*/ not ( ".
enum class NotPart { Spaced, Tight };

// Adds the null alternative and wraps the comparison part p as "( " .. " )" or inverted.
QString WrapCondition(QString p, const QString &field, bool empty, bool inverted, NullPart nullPart,
                      NotPart notPart);

// The text between the first "/*c*/" and the next one, both outside quoted literals: null
// when there is none, an error when the first has no pair.
QString ComparisonSegment(const QString &text);

// A number written by FormatNumber (any decimal text), or FilterTextError.
double ReadNumber(const QString &text);
// yyyymmdd, or FilterTextError.
QDate ReadMarkerDate(const QString &digits);

// "Условие фильтра повреждено: " + what.
QString DamagedMessage(const QString &what);

} // namespace filter
