/*
 * Converts between Qt dates and Jet day numbers and reads date texts into day numbers. Dates with
 * a time of day become numbers through compose, which keeps Jet's sign rule for days before the
 * zero date. Every conversion back goes through splitDayNumber, which refuses numbers outside the
 * date range. The text reader uses two small scanners that move a shared pointer forward and leave
 * the end check to their caller.
 */
#include "JetDate.h"

#include <cmath>

namespace db {

namespace {

constexpr qint64 msPerDay = 86400000;

qint64 zeroJulianDay()
{
    // Computed once; subtracting it from a date's Julian day gives that date's whole day number,
    // so the day after the zero date gives 1.
    static const qint64 day = QDate(1899, 12, 30).toJulianDay();
    return day;
}

// Jet writes days before the zero date with a negative whole part and a positive time:
// -1.25 is 1899-12-29 06:00.
double compose(qint64 days, qint64 msOfDay)
{
    const double fraction = double(msOfDay) / double(msPerDay);
    // Day zero takes the added branch: 12:00 of the zero date gives 0.5.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

// Reads at most maxDigits digits, moving p past them; true when at least minDigits were read.
bool readNumber(const char *&p, const char *end, int minDigits, int maxDigits, int &out)
{
    int count = 0;
    int value = 0;
    while (p < end && count < maxDigits && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        ++p;
        ++count;
    }
    out = value;
    return count >= minDigits;
}

// Reads H[H]:MM with optional :SS and .f to .fff; both callers then require the text to end where
// the time does.
bool readTime(const char *&p, const char *end, qint64 &ms)
{
    int h = 0, m = 0, s = 0, z = 0;
    if (!readNumber(p, end, 1, 2, h) || p >= end || *p != ':')
        return false;
    ++p;
    if (!readNumber(p, end, 2, 2, m))
        return false;
    if (p < end && *p == ':') {
        ++p;
        if (!readNumber(p, end, 2, 2, s))
            return false;
        if (p < end && *p == '.') {
            ++p;
            const char *start = p;
            if (!readNumber(p, end, 1, 3, z))
                return false;
            // One or two fraction digits are scaled to milliseconds: ".5" gives 500.
            for (auto n = p - start; n < 3; ++n)
                z *= 10;
        }
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    // 06:30:15.250 gives 23415250 ms.
    ms = ((h * 60 + m) * 60 + s) * 1000LL + z;
    return true;
}

void skipBlanks(const char *&p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
}

} // namespace

double toDayNumber(const QDate &value)
{
    // An invalid date gives 0, the zero date; neither overload checks the range.
    if (!value.isValid())
        return 0;
    return double(value.toJulianDay() - zeroJulianDay());
}

double toDayNumber(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    return compose(value.date().toJulianDay() - zeroJulianDay(),
                   value.time().msecsSinceStartOfDay());
}

QDate firstDate()
{
    return QDate(1, 1, 1);
}

QDate lastDate()
{
    return QDate(9999, 12, 31);
}

bool splitDayNumber(double dayNumber, QDate &date, qint64 &msOfDay)
{
    // Reset first, so each false return leaves a null date and 0 ms.
    date = QDate();
    msOfDay = 0;
    static const double firstDay = double(firstDate().toJulianDay() - zeroJulianDay());
    static const double lastDay = double(lastDate().toJulianDay() - zeroJulianDay());
    // trunc goes toward zero: for -1.25 the whole part is -1 and fabs below gives 6 hours of that
    // day. NaN fails both comparisons of the test below, so it is refused too.
    const double whole = std::trunc(dayNumber);
    // Checked in floating point first: a far-off day number has no integer to convert to.
    if (!(whole >= firstDay && whole <= lastDay))
        return false;
    // A fraction within half a millisecond of a whole day rounds to 86400000, which the carry
    // turns into the next midnight.
    qint64 ms = std::llround(std::fabs(dayNumber - whole) * double(msPerDay));
    qint64 days = qint64(whole);
    if (ms >= msPerDay) { // rounds up to the next midnight, on either side of day zero
        ms -= msPerDay;
        days += 1;
    }
    const QDate day = QDate::fromJulianDay(zeroJulianDay() + days);
    // Only that carry can pass the range: 23:59:59.9999 of the last day is refused here.
    if (day > lastDate())
        return false;
    date = day;
    msOfDay = ms;
    return true;
}

bool dayNumberInRange(double dayNumber)
{
    QDate date;
    qint64 ms = 0;
    return splitDayNumber(dayNumber, date, ms);
}

std::optional<double> composeDayNumber(const QDate &date, qint64 msOfDay)
{
    // The zero date with 43200000 ms gives 0.5.
    if (!date.isValid() || date < firstDate() || date > lastDate() || msOfDay < 0 ||
        msOfDay >= msPerDay)
        return std::nullopt;
    return compose(date.toJulianDay() - zeroJulianDay(), msOfDay);
}

QDateTime fromDayNumber(double dayNumber)
{
    QDate date;
    qint64 ms = 0;
    if (!splitDayNumber(dayNumber, date, ms))
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDate dateOfDayNumber(double dayNumber)
{
    return fromDayNumber(dayNumber).date();
}

QDateTime zeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString shortDateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString shortTimeFormat()
{
    return QStringLiteral("HH:mm:ss");
}

QString AccessDateLiteral(const QDateTime &value)
{
    QString text = value.date().toString(shortDateFormat());
    // Only an exact midnight leaves the time out; the time format drops milliseconds.
    if (value.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + value.time().toString(shortTimeFormat());
    return QStringLiteral("CDate('") + text + QStringLiteral("')");
}

std::optional<double> parseDayNumber(const char *text, int length)
{
    const char *p = text;
    const char *end = text + length;
    skipBlanks(p, end);
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (p == end)
        return std::nullopt;

    const char *start = p;
    int a = 0;
    // A sign or a leading dot can only start a plain number: "-1.25" gives -1.25.
    if (*p == '-' || *p == '+' || *p == '.') {
        bool ok = false;
        const double n = QByteArray(start, int(end - start)).toDouble(&ok);
        return ok ? std::optional<double>(n) : std::nullopt;
    }
    // With more than four digits, as in "12345", no separator follows the first four and the whole
    // text is read as a plain number below.
    if (!readNumber(p, end, 1, 4, a))
        return std::nullopt;
    const auto firstDigits = p - start;

    if (p < end && *p == ':') { // time of day alone
        // readTime rereads the hour from the start: "7:30" gives 0.3125.
        p = start;
        qint64 ms = 0;
        if (!readTime(p, end, ms) || p != end)
            return std::nullopt;
        return compose(0, ms);
    }

    int year = 0, month = 0, day = 0;
    if (p < end && *p == '-' && firstDigits == 4) {
        year = a;
        ++p;
        if (!readNumber(p, end, 1, 2, month) || p >= end || *p != '-')
            return std::nullopt;
        ++p;
        if (!readNumber(p, end, 1, 2, day))
            return std::nullopt;
    } else if (p < end && *p == '.' && firstDigits <= 2) {
        // The dotted form needs a one- or two-digit day and a four-digit year; the ISO form above
        // needs a four-digit year.
        day = a;
        ++p;
        if (!readNumber(p, end, 1, 2, month) || p >= end || *p != '.')
            return std::nullopt;
        ++p;
        if (!readNumber(p, end, 4, 4, year))
            return std::nullopt;
    } else {
        // A plain number is already a day number.
        bool ok = false;
        const double n = QByteArray(start, int(end - start)).toDouble(&ok);
        return ok ? std::optional<double>(n) : std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    qint64 ms = 0;
    if (p < end) {
        // One space or a "T" may start the time, in either date form.
        if (*p != ' ' && *p != 'T')
            return std::nullopt;
        ++p;
        skipBlanks(p, end);
        if (!readTime(p, end, ms) || p != end)
            return std::nullopt;
    }
    return compose(date.toJulianDay() - zeroJulianDay(), ms);
}

std::optional<double> parseDayNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return parseDayNumber(bytes.constData(), int(bytes.size()));
}

} // namespace db
