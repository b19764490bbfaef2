#pragma once
#include "DateFilterCondition.h"

#include <vector>

namespace filter {

// Several date periods joined by or: a list of ranges, each keeping the single-period
// condition it was added with, and the period controls (Controls) that add to it.
class MultiDateFilterCondition : public FilterCondition {
public:
    explicit MultiDateFilterCondition(DateFilterCondition::Clock today = {});

    struct Range {
        QDate Begin;       // first day covered; null when open
        QDate End;         // first day no longer covered; null when open
        QString Condition; // the single-period condition over "$$$"
    };

    DateFilterCondition Controls;
    std::vector<Range> Ranges;

    // "Добавить": appends the controls' range unless one with the same begin and end is in
    // the list, or the controls hold no condition. False when nothing was added.
    bool Add();
    // "Заменить": overwrites the range at index unless another one has the same begin and
    // end, or the controls hold no condition.
    bool Replace(int index);
    // "Удалить": removes the range at index; returns the index to focus next in the new list
    // (the following range, else the one before it), -1 when the list is empty.
    int Remove(int index);
    // Focusing a range shows it in the controls.
    void Focus(int index);
    // "dd.mm.yyyy - dd.mm.yyyy" of begin and the last day covered; an open side shows nothing.
    static QString RangeCaption(const Range &range);

    bool IsActive() const override;
    bool IsInverted() const override;
    // Empties the list; a text of several ranges re-adds each, so a current period comes
    // back as the current one of the day of loading.
    void SetSaveText(const QString &text) override;
    // As for one period: the list and periods stay when a filter is cleared.
    void Clear() override {}
    QString Describe() const override;

protected:
    QString TextOver(const QString &fieldName) const override;

private:
    Range controlsRange() const;
    bool sameRangeElsewhere(const Range &range, int except) const;
};

} // namespace filter
