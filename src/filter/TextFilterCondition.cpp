/*
 * Turns the typed text into a like condition with "%" wildcards and a from-start marker, adding
 * the shared null and inversion wrapping. It reads the text back from the first quoted literal of
 * the comparison segment. SetSaveText fills a fresh object and assigns it only after reading, so a
 * FilterTextError leaves the state as it was.
 */
#include "TextFilterCondition.h"

#include "ConditionText.h"
#include "meta/SqlText.h"

namespace filter {

namespace {

// The first single-quoted literal of segment, unquoted.
QString firstLiteral(const QString &segment)
{
    const qsizetype open = segment.indexOf(QLatin1Char('\''));
    if (open < 0)
        throw FilterTextError(DamagedMessage(QStringLiteral("нет строки поиска")));
    QString value;
    for (qsizetype i = open + 1; i < segment.size(); ++i) {
        // Inside the literal a doubled quote stands for one quote, and the first single quote
        // closes it.
        if (segment[i] != QLatin1Char('\'')) {
            value += segment[i];
        } else if (i + 1 < segment.size() && segment[i + 1] == QLatin1Char('\'')) {
            value += QLatin1Char('\'');
            ++i;
        } else {
            return value;
        }
    }
    throw FilterTextError(DamagedMessage(QStringLiteral("строка поиска не закрыта")));
}

} // namespace

bool TextFilterCondition::IsActive() const
{
    // A text of blanks alone does not count.
    return !Text.trimmed().isEmpty() || Empty;
}

QString TextFilterCondition::TextOver(const QString &field) const
{
    const QString s = Text.trimmed();
    QString p;
    if (!s.isEmpty()) {
        // Blanks at either end are trimmed first; anchored, "abc" becomes 'abc%', otherwise
        // '%abc%', quoted by QuoteLiteral.
        p = FromStart ? field + marker::FromStart + marker::Compare + QStringLiteral(" like ") +
                            QuoteLiteral(s + QLatin1Char('%')) + marker::Compare
                      : field + marker::Compare + QStringLiteral(" like ") +
                            QuoteLiteral(QLatin1Char('%') + s + QLatin1Char('%')) + marker::Compare;
    }
    return WrapCondition(p, field, Empty, Inverted, NullPart::Spaced, NotPart::Spaced);
}

void TextFilterCondition::SetSaveText(const QString &text)
{
    TextFilterCondition read;
    // The searched text may itself hold marker look-alikes; only those outside it count.
    read.Empty = ContainsOutsideQuotes(text, marker::Empty);
    read.Inverted = ContainsOutsideQuotes(text, marker::Not);
    read.FromStart = ContainsOutsideQuotes(text, marker::FromStart);
    const QString segment = ComparisonSegment(text);
    // No comparison segment means no searched text, so Text becomes empty.
    if (!segment.isNull()) {
        // The editor added "%" at the end, and at the start unless anchored; a "%" typed by
        // the user stays.
        QString value = firstLiteral(segment);
        // One "%" is removed from each end the editor wrote: a typed "50%", not anchored, is
        // stored as '%50%%' and reads back as "50%".
        if (value.endsWith(QLatin1Char('%')))
            value.chop(1);
        if (!read.FromStart && value.startsWith(QLatin1Char('%')))
            value.remove(0, 1);
        read.Text = value;
    }
    Text = read.Text;
    FromStart = read.FromStart;
    Empty = read.Empty;
    Inverted = read.Inverted;
}

void TextFilterCondition::Clear()
{
    Text.clear();
    Empty = false;
    Inverted = false;
}

QString TextFilterCondition::Describe() const
{
    return QStringLiteral("text=%1 start=%2 empty=%3 inv=%4")
        .arg(QuoteLiteral(Text.trimmed()))
        .arg(FromStart)
        .arg(Empty)
        .arg(Inverted);
}

} // namespace filter
