/*
 * Holds one date filter's rows and turns the selected row into SQL headed by a marker that
 * SetSaveText reads back. Dates of current rows are taken from Today() in SelectedRange and on
 * reading, so a stored current period follows the day of use. Reset gives the start state, and
 * StepMonth, StepQuarter and SetCurrent move rows and select them. TextOver writes the marker and
 * a half-open comparison, and WrapCondition adds the null and inversion parts. SetSaveText works
 * on a copy and assigns it only at the end, so a FilterTextError leaves the condition unchanged.
 */
#include "DateFilterCondition.h"

#include "ConditionText.h"

namespace filter {

namespace {

QDate monthOf(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QString periodName(DateFilterCondition::Period period)
{
    switch (period) {
    case DateFilterCondition::Period::Quarter:
        return QStringLiteral("quarter");
    case DateFilterCondition::Period::Month:
        return QStringLiteral("month");
    case DateFilterCondition::Period::Day:
        return QStringLiteral("day");
    case DateFilterCondition::Period::Interval:
        break;
    }
    return QStringLiteral("interval");
}

// The marker at pos as written, up to its closing "*/".
QString markerAt(const QString &text, qsizetype pos)
{
    const qsizetype close = text.indexOf(QLatin1String("*/"), pos + 2);
    return close < 0 ? text.mid(pos, 22) : text.mid(pos, close + 2 - pos);
}

QString isoOrNull(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("null");
}

} // namespace

// m_today is set in the initializer list before Reset runs, since Reset asks Today() for the date.
DateFilterCondition::DateFilterCondition(Clock today) : m_today(std::move(today))
{
    Reset();
}

QDate DateFilterCondition::Today() const
{
    // An empty Clock falls back to the system date.
    return m_today ? m_today() : QDate::currentDate();
}

QDate DateFilterCondition::quarterOf(const QDate &day) const
{
    // Maps months 1-3, 4-6, 7-9 and 10-12 to the first month of their quarter: May gives (5 - 1) /
    // 3 * 3 + 1 = 4, so April 1.
    return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
}

void DateFilterCondition::Reset()
{
    const QDate today = Today();
    Selected = Period::Month;
    MonthStart = monthOf(today);
    QuarterStart = quarterOf(today);
    DayDate = today;
    IntervalBegin = MonthStart;
    // The interval's last day is the end of today's month: for April, May 1 minus one day gives
    // April 30.
    IntervalEnd = MonthStart.addMonths(1).addDays(-1);
    CurrentQuarter = CurrentMonth = CurrentDay = false;
    Empty = Inverted = false;
}

bool DateFilterCondition::StepMonth(int months)
{
    // A row that follows the current period cannot be stepped, so the caller gets false and the
    // dates stay.
    if (CurrentMonth)
        return false;
    MonthStart = MonthStart.addMonths(months);
    Selected = Period::Month;
    return true;
}

bool DateFilterCondition::StepQuarter(int quarters)
{
    if (CurrentQuarter)
        return false;
    QuarterStart = QuarterStart.addMonths(3 * quarters);
    Selected = Period::Quarter;
    return true;
}

void DateFilterCondition::SetCurrent(Period period, bool on)
{
    const QDate today = Today();
    switch (period) {
    case Period::Quarter:
        CurrentQuarter = on;
        // Turning the flag off keeps the date the row held, which is today's period, as the stated
        // one.
        if (on)
            QuarterStart = quarterOf(today);
        break;
    case Period::Month:
        CurrentMonth = on;
        if (on)
            MonthStart = monthOf(today);
        break;
    case Period::Day:
        CurrentDay = on;
        if (on)
            DayDate = today;
        break;
    // The interval row has no current flag, so it is neither changed nor selected here.
    case Period::Interval:
        return;
    }
    Selected = period;
}

bool DateFilterCondition::IsCurrent(Period period) const
{
    return period == Period::Quarter ? CurrentQuarter
           : period == Period::Month ? CurrentMonth
           : period == Period::Day   ? CurrentDay
                                     : false;
}

QString DateFilterCondition::MonthCaption() const
{
    static const char *const names[] = {"Январь",   "Февраль", "Март",   "Апрель",
                                        "Май",      "Июнь",    "Июль",   "Август",
                                        "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    // Months 1 to 12 index the names 0 to 11.
    return QString::fromUtf8(names[MonthStart.month() - 1]) + QLatin1Char(' ') +
           QString::number(MonthStart.year()) + QStringLiteral(" г.");
}

QString DateFilterCondition::QuarterCaption() const
{
    // The quarter number comes from its first month: April gives (4 - 1) / 3 + 1 = 2.
    return QString::number((QuarterStart.month() - 1) / 3 + 1) + QStringLiteral(" квартал ") +
           QString::number(QuarterStart.year()) + QStringLiteral(" г.");
}

DateFilterCondition::Range DateFilterCondition::SelectedRange() const
{
    const QDate today = Today();
    // Each row's range is half-open, and End is the first day no longer covered.
    switch (Selected) {
    case Period::Quarter: {
        const QDate start = CurrentQuarter ? quarterOf(today) : QuarterStart;
        return {start, start.addMonths(3)};
    }
    case Period::Month: {
        const QDate start = CurrentMonth ? monthOf(today) : MonthStart;
        return {start, start.addMonths(1)};
    }
    case Period::Day: {
        const QDate start = CurrentDay ? today : DayDate;
        return {start, start.addDays(1)};
    }
    case Period::Interval:
        break;
    }
    // IntervalEnd is the last day covered, so a day is added to make it exclusive; a null side
    // stays null and leaves that side open.
    return {IntervalBegin, IntervalEnd.isValid() ? IntervalEnd.addDays(1) : QDate()};
}

bool DateFilterCondition::IsActive() const
{
    // A quarter, month or day row is always active; only an interval with both sides null depends
    // on Empty.
    if (Selected != Period::Interval || IntervalBegin.isValid() || IntervalEnd.isValid())
        return true;
    return Empty;
}

QString DateFilterCondition::TextOver(const QString &field) const
{
    const Range range = SelectedRange();
    QString p;
    // An interval writes only the comparisons it has, then puts the interval marker in front with
    // both sides as stored and zeros for an open side; with neither side p stays empty, and only
    // the null part, if any, remains.
    if (Selected == Period::Interval) {
        if (range.Begin.isValid())
            p = field + QStringLiteral(" >= ") + DateLiteral(range.Begin);
        if (range.End.isValid()) {
            const QString less = field + QStringLiteral(" < ") + DateLiteral(range.End);
            p = p.isEmpty() ? less : p + QStringLiteral(" and ") + less;
        }
        if (!p.isEmpty()) {
            const QString zeros = QStringLiteral("00000000");
            // The marker carries IntervalEnd, the last day, while the SQL compares with the day
            // after it.
            p = marker::Interval + (IntervalBegin.isValid() ? MarkerDate(IntervalBegin) : zeros) +
                (IntervalEnd.isValid() ? MarkerDate(IntervalEnd) : zeros) + QStringLiteral("*/") +
                p;
        }
    } else {
        const QString &kind = Selected == Period::Quarter ? marker::Quarter
                              : Selected == Period::Month ? marker::Month
                                                          : marker::Day;
        // The flag 'c' marks a current period and 's' a stated one; the eight digits carry the
        // range start even for a current period, though reading does not use them then.
        p = kind + (IsCurrent(Selected) ? QLatin1Char('c') : QLatin1Char('s')) +
            MarkerDate(range.Begin) + QStringLiteral("*/") + field + QStringLiteral(" >= ") +
            DateLiteral(range.Begin) + QStringLiteral(" and ") + field + QStringLiteral(" < ") +
            DateLiteral(range.End);
    }
    return WrapCondition(p, field, Empty, Inverted, NullPart::Tight, NotPart::Spaced);
}

void DateFilterCondition::SetSaveText(const QString &text)
{
    // Reading works on a copy, so rows the text does not name keep their state and a throw leaves
    // *this untouched.
    DateFilterCondition read = *this;
    read.Empty = text.contains(marker::Empty);
    read.Inverted = text.contains(marker::Not);
    bool found = false;
    const struct {
        const QString &marker;
        Period period;
    } periods[] = {{marker::Quarter, Period::Quarter},
                   {marker::Month, Period::Month},
                   {marker::Day, Period::Day}};
    // Every period marker is looked for; the last one found decides Selected, and an interval
    // marker found after them overrides it.
    for (const auto &entry : periods) {
        const qsizetype pos = text.indexOf(entry.marker);
        if (pos < 0)
            continue;
        // marker, flag, eight digits, "*/"
        const qsizetype flagAt = pos + entry.marker.size();
        if (text.mid(flagAt + 9, 2) != QLatin1String("*/"))
            throw FilterTextError(DamagedMessage(
                QStringLiteral("неполная отметка периода «%1»").arg(markerAt(text, pos))));
        const bool current = text[flagAt] == QLatin1Char('c');
        if (!current) {
            const QDate start = ReadMarkerDate(text.mid(flagAt + 1, 8));
            if (entry.period == Period::Quarter)
                read.QuarterStart = start;
            else if (entry.period == Period::Month)
                read.MonthStart = start;
            else
                read.DayDate = start;
        }
        // SetCurrent puts today's period in when the flag is on, and selects the row either way.
        read.SetCurrent(entry.period, current);
        read.Selected = entry.period;
        found = true;
    }
    const qsizetype interval = text.indexOf(QLatin1String("/*p"));
    if (interval >= 0) {
        if (text.mid(interval + 20, 2) != QLatin1String("*/"))
            throw FilterTextError(DamagedMessage(
                QStringLiteral("неполная отметка интервала «%1»").arg(markerAt(text, interval))));
        const auto side = [&text](qsizetype at) {
            const QString digits = text.mid(at, 8);
            // Eight zeros stand for an open side.
            return digits == QLatin1String("00000000") ? QDate() : ReadMarkerDate(digits);
        };
        read.IntervalBegin = side(interval + 4);
        read.IntervalEnd = side(interval + 12);
        read.Selected = Period::Interval;
        found = true;
    }
    if (!found) { // a condition on empty values alone, or none
        read.IntervalBegin = read.IntervalEnd = QDate();
        read.Selected = Period::Interval;
    }
    *this = read;
}

QString DateFilterCondition::Describe() const
{
    QString state;
    // Only the selected row's dates are shown, together with Empty and Inverted.
    switch (Selected) {
    case Period::Quarter:
        state = isoOrNull(QuarterStart) + QStringLiteral(" current=%1").arg(CurrentQuarter);
        break;
    case Period::Month:
        state = isoOrNull(MonthStart) + QStringLiteral(" current=%1").arg(CurrentMonth);
        break;
    case Period::Day:
        state = isoOrNull(DayDate) + QStringLiteral(" current=%1").arg(CurrentDay);
        break;
    case Period::Interval:
        state = isoOrNull(IntervalBegin) + QStringLiteral("..") + isoOrNull(IntervalEnd);
        break;
    }
    return periodName(Selected) + QLatin1Char(' ') + state +
           QStringLiteral(" empty=%1 inv=%2").arg(Empty).arg(Inverted);
}

} // namespace filter
