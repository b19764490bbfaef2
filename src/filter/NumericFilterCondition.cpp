#include "NumericFilterCondition.h"

#include "ConditionText.h"

namespace filter {

namespace {

// The number written after the comparison sign at pos: blanks and "=" skipped, then up to
// the next blank.
double numberAfter(const QString &segment, qsizetype pos)
{
    qsizetype begin = pos + 1;
    while (begin < segment.size() &&
           (segment[begin] == QLatin1Char('=') || segment[begin] == QLatin1Char(' ')))
        ++begin;
    qsizetype end = begin;
    while (end < segment.size() && segment[end] != QLatin1Char(' '))
        ++end;
    return ReadNumber(segment.mid(begin, end - begin));
}

} // namespace

QString NumericFilterCondition::TextOver(const QString &field) const
{
    QString p;
    if (Lower)
        p = field + marker::Compare + QStringLiteral(" >= ") + FormatNumber(*Lower);
    if (Upper) {
        p = p.isEmpty() ? field + marker::Compare + QStringLiteral(" <= ") + FormatNumber(*Upper)
                        : p + QStringLiteral(" and ") + field + QStringLiteral(" <= ") +
                              FormatNumber(*Upper);
    }
    if (!p.isEmpty())
        p += marker::Compare;
    return WrapCondition(p, field, Empty, Inverted, NullPart::Tight, NotPart::Spaced);
}

// The lower bound follows the first ">" of the comparison segment; the upper bound the last
// "<", since the field name written between them may hold signs and digits of its own.
void NumericFilterCondition::SetSaveText(const QString &text)
{
    NumericFilterCondition read;
    read.Empty = text.contains(marker::Empty);
    read.Inverted = text.contains(marker::Not);
    const QString segment = ComparisonSegment(text);
    const qsizetype greater = segment.indexOf(QLatin1Char('>'));
    if (greater >= 0)
        read.Lower = numberAfter(segment, greater);
    const qsizetype less = segment.lastIndexOf(QLatin1Char('<'));
    if (less >= 0)
        read.Upper = numberAfter(segment, less);
    Lower = read.Lower;
    Upper = read.Upper;
    Empty = read.Empty;
    Inverted = read.Inverted;
}

void NumericFilterCondition::Clear()
{
    Lower.reset();
    Upper.reset();
    Empty = false;
    Inverted = false;
}

QString NumericFilterCondition::Describe() const
{
    const auto show = [](const std::optional<double> &v) {
        return v ? FormatNumber(*v) : QStringLiteral("null");
    };
    return QStringLiteral("lower=%1 upper=%2 empty=%3 inv=%4")
        .arg(show(Lower), show(Upper))
        .arg(Empty)
        .arg(Inverted);
}

} // namespace filter
