/*
 * Writes and reads the SQL text of a yes/no filter condition. TextOver puts the comparison between
 * two Compare markers and leaves the empty and inverted parts to WrapCondition; SetSaveText
 * recovers the four flags from such a text.
 */
#include "BitFilterCondition.h"

#include "ConditionText.h"

namespace filter {

QString BitFilterCondition::TextOver(const QString &field) const
{
    QString p;
    // Yes matches the stored -1 and No matches 0; both together use one in-list.
    if (Yes && No)
        p = field + marker::Compare + QStringLiteral(" in (-1,0) ") + marker::Compare;
    else if (Yes)
        p = field + marker::Compare + QStringLiteral(" = -1 ") + marker::Compare;
    else if (No)
        p = field + marker::Compare + QStringLiteral(" = 0 ") + marker::Compare;
    // With neither Yes nor No, p stays empty and the result is only the null test or nothing.
    return WrapCondition(p, field, Empty, Inverted, NullPart::Spaced, NotPart::Tight);
}

void BitFilterCondition::SetSaveText(const QString &text)
{
    const QString segment = ComparisonSegment(text);
    Empty = text.contains(marker::Empty);
    Inverted = text.contains(marker::Not);
    // " = -1 " holds no "0" and " = 0 " holds no "-1"; "in (-1,0)" holds both, so each written
    // text reads back to its flags.
    Yes = segment.contains(QLatin1String("-1"));
    No = segment.contains(QLatin1Char('0'));
}

void BitFilterCondition::Clear()
{
    Yes = No = Empty = Inverted = false;
}

QString BitFilterCondition::Describe() const
{
    return QStringLiteral("yes=%1 no=%2 empty=%3 inv=%4").arg(Yes).arg(No).arg(Empty).arg(Inverted);
}

} // namespace filter
