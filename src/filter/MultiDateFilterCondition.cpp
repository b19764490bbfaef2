#include "MultiDateFilterCondition.h"

#include "ConditionText.h"

#include <QStringList>

namespace filter {

namespace {

QString withField(QString condition, const QString &field)
{
    // Every placeholder is replaced.
    return condition.replace(marker::Field, field);
}

} // namespace

MultiDateFilterCondition::MultiDateFilterCondition(DateFilterCondition::Clock today)
    : Controls(std::move(today))
{
}

MultiDateFilterCondition::Range MultiDateFilterCondition::controlsRange() const
{
    const DateFilterCondition::Range range = Controls.SelectedRange();
    // Written over the placeholder straight away: the same text as the condition over the
    // field name with the name replaced, whatever the field name is.
    return {range.Begin, range.End, Controls.GetFilterTextFor(marker::Field)};
}

bool MultiDateFilterCondition::sameRangeElsewhere(const Range &range, int except) const
{
    // Only Begin and End are compared, so the current month and the same month stated count as
    // duplicates; an except of -1 checks the whole list.
    for (int i = 0; i < int(Ranges.size()); ++i) {
        if (i != except && Ranges[size_t(i)].Begin == range.Begin &&
            Ranges[size_t(i)].End == range.End)
            return true;
    }
    return false;
}

bool MultiDateFilterCondition::Add()
{
    const Range range = controlsRange();
    if (range.Condition.isEmpty() || sameRangeElsewhere(range, -1))
        return false;
    Ranges.push_back(range);
    return true;
}

bool MultiDateFilterCondition::Replace(int index)
{
    if (index < 0 || index >= int(Ranges.size()))
        return false;
    const Range range = controlsRange();
    if (range.Condition.isEmpty() || sameRangeElsewhere(range, index))
        return false;
    Ranges[size_t(index)] = range;
    return true;
}

int MultiDateFilterCondition::Remove(int index)
{
    if (index < 0 || index >= int(Ranges.size()))
        return Ranges.empty() ? -1 : 0;
    Ranges.erase(Ranges.begin() + index);
    if (Ranges.empty())
        return -1;
    // Focus stays at the same index, which now holds the following range, unless the last one was
    // removed: of three ranges, removing index 2 gives 1.
    return index < int(Ranges.size()) ? index : index - 1;
}

void MultiDateFilterCondition::Focus(int index)
{
    // Stored conditions hold the placeholder, so the field name is put back before the controls
    // read them.
    if (index >= 0 && index < int(Ranges.size()))
        Controls.SetSaveText(withField(Ranges[size_t(index)].Condition, FieldName));
}

QString MultiDateFilterCondition::RangeCaption(const Range &range)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    const QString begin = range.Begin.isValid() ? range.Begin.toString(format) : QString();
    // End is exclusive, so the caption shows the day before it, the last day covered.
    const QString end = range.End.isValid() ? range.End.addDays(-1).toString(format) : QString();
    return begin + QStringLiteral(" - ") + end;
}

bool MultiDateFilterCondition::IsActive() const
{
    return Controls.IsActive() || !Ranges.empty();
}

bool MultiDateFilterCondition::IsInverted() const
{
    // With ranges listed, each range's condition carries its own inversion, so the whole is not
    // reported as inverted.
    return Ranges.empty() && Controls.Inverted;
}

QString MultiDateFilterCondition::TextOver(const QString &field) const
{
    if (Ranges.empty()) {
        const QString single = Controls.GetFilterTextFor(field);
        return single.isEmpty() ? single : QLatin1Char('(') + single + QLatin1Char(')');
    }
    QStringList parts;
    for (const Range &range : Ranges)
        parts << withField(range.Condition, field);
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ") + marker::Or) + QLatin1Char(')');
}

void MultiDateFilterCondition::SetSaveText(const QString &text)
{
    // Works on a copy, so a FilterTextError from any piece leaves the list and the controls as
    // they were.
    MultiDateFilterCondition read = *this;
    read.Controls.FieldName = FieldName;
    read.Ranges.clear();
    if (!text.contains(marker::Or)) {
        read.Controls.SetSaveText(text);
    } else {
        QString rest = text;
        qsizetype at;
        while ((at = rest.indexOf(marker::Or)) >= 0) {
            read.Controls.SetSaveText(rest.left(at + 1));
            read.Add();
            rest.remove(0, at + marker::Or.size());
        }
        // After the loop the controls hold the last piece.
        read.Controls.SetSaveText(rest);
        read.Add();
    }
    *this = read;
}

QString MultiDateFilterCondition::Describe() const
{
    if (Ranges.empty())
        return Controls.Describe();
    QStringList parts;
    for (const Range &range : Ranges)
        parts << RangeCaption(range) + QStringLiteral(": ") + range.Condition;
    return parts.join(QStringLiteral(" | "));
}

} // namespace filter
