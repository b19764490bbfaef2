#pragma once
#include <QDateTime>

namespace db {

// Dates are kept as the original engine kept them: a day number counted from 1899-12-30,
// the fraction being the time of day. The zero date is 1899-12-30 00:00.
double toDayNumber(const QDateTime &value);
QDateTime fromDayNumber(double dayNumber);
QDateTime zeroDate();

} // namespace db
