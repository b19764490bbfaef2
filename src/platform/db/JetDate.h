#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace db {

// Dates are kept as the original engine kept them: a day number counted from 1899-12-30,
// the fraction being the time of day. The zero date is 1899-12-30 00:00.
double toDayNumber(const QDateTime &value);
double toDayNumber(const QDate &value);
// An invalid QDateTime outside the range.
QDateTime fromDayNumber(double dayNumber);
QDateTime zeroDate();

// The application's fixed date and time formats; CDate reads back what they write.
QString shortDateFormat(); // "dd.MM.yyyy"
QString shortTimeFormat(); // "HH:mm:ss"

// "CDate('dd.MM.yyyy')" for a value without a time of day, otherwise
// "CDate('dd.MM.yyyy HH:mm:ss')".
QString AccessDateLiteral(const QDateTime &value);

// Reads "yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]]", "dd.MM.yyyy[ HH:mm[:ss]]", "HH:mm[:ss]" (a time
// of day alone is a fraction of day zero) or a plain number; nothing for anything else.
std::optional<double> parseDayNumber(const char *text, int length);
std::optional<double> parseDayNumber(const QString &text);

// The dates a day number may stand for: 0001-01-01 00:00 to 9999-12-31 23:59:59.999, what
// the four-digit years of the date texts above can hold. Beyond them (and for infinities and
// NaN) the helpers below answer "no date" and the date functions of the driver give Null.
QDate firstDate(); // 0001-01-01
QDate lastDate();  // 9999-12-31
bool dayNumberInRange(double dayNumber);

// A day number taken apart into its calendar day and milliseconds of that day, and back;
// false (a null date, 0 ms) or nothing outside the range.
bool splitDayNumber(double dayNumber, QDate &date, qint64 &msOfDay);
std::optional<double> composeDayNumber(const QDate &date, qint64 msOfDay);

// Calendar parts of a day number (time of day ignored); a null date outside the range.
QDate dateOfDayNumber(double dayNumber);

} // namespace db
