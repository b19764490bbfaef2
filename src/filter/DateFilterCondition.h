#pragma once
#include "FilterCondition.h"

#include <QDate>
#include <functional>

namespace filter {

// One date period: a quarter, a month or a day, each stated or the current one, or an
// interval with an open or closed end on either side; with "Пустые" and "Инверсия".
class DateFilterCondition : public FilterCondition {
public:
    enum class Period { Quarter, Month, Day, Interval };
    // Today's date; the system clock unless given.
    using Clock = std::function<QDate()>;

    explicit DateFilterCondition(Clock today = {});

    Period Selected = Period::Month;
    QDate QuarterStart; // first day of the shown quarter
    QDate MonthStart;   // first day of the shown month
    QDate DayDate;
    QDate IntervalBegin;         // a null date leaves that side open
    QDate IntervalEnd;           // the last day covered
    bool CurrentQuarter = false; // "Текущий" of each row
    bool CurrentMonth = false;
    bool CurrentDay = false;
    bool Empty = false;
    bool Inverted = false;

    QDate Today() const;
    // The start state: today's month selected, the interval over today's month.
    void Reset();

    // Moves the shown month or quarter (Up/Down ±1, Page Up/Down ±12 months or ±4 quarters)
    // and selects its row; refused (false) while the row follows the current period.
    bool StepMonth(int months);
    bool StepQuarter(int quarters);
    // "Текущий" of a quarter, month or day row: when on, the period becomes today's. Either
    // way the row is selected.
    void SetCurrent(Period period, bool on);
    bool IsCurrent(Period period) const;

    QString MonthCaption() const;   // "Апрель 2024 г."
    QString QuarterCaption() const; // "2 квартал 2024 г."

    // First day covered and first day no longer covered by the selected row; current periods
    // as of today; null dates for open interval sides.
    struct Range {
        QDate Begin;
        QDate End;
    };
    Range SelectedRange() const;

    bool IsActive() const override;
    bool IsInverted() const override { return Inverted; }
    // Sets the period the markers name (a text without one stands for an interval with
    // neither date), "Пустые" and "Инверсия"; the other rows keep their state.
    void SetSaveText(const QString &text) override;
    // Date editors keep their periods when a filter is cleared: nothing to do.
    void Clear() override {}
    QString Describe() const override;

protected:
    QString TextOver(const QString &fieldName) const override;

private:
    QDate quarterOf(const QDate &day) const;
    Clock m_today;
};

} // namespace filter
