/*
 * Builds pieces of SQL text: quoted names and literals, searches that skip quoted spans, comment
 * removal, whole-word renaming of a table to its alias, and aggregate names. Whole-word matching
 * ignores letter case and treats "#" and "_" as word characters.
 */
#include "SqlText.h"

#include <QRegularExpression>

QString QuoteName(const QString &text)
{
    return QLatin1Char('[') + text + QLatin1Char(']');
}

QString QuoteLiteral(const QString &text)
{
    QString inner = text;
    // Each single quote is doubled, so it's becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString StripComments(const QString &text)
{
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = IndexOfOutsideQuotes(result, u"/*", from);
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        result.remove(open, close + 2 - open);
        // A "/" just before the comment and a "*" just after it now open another one.
        from = open > 0 && result.at(open - 1) == QLatin1Char('/') ? open - 1 : open;
    }
    return result;
}

qsizetype IndexOfOutsideQuotes(const QString &text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty())
        return -1;
    const qsizetype size = text.size();
    for (qsizetype i = qMax<qsizetype>(from, 0); i < size; ++i) {
        const QChar c = text.at(i);
        // The needle is tested before a quote opens a span, so a needle that starts with a quote
        // or bracket is still found.
        if (c == needle.front() && QStringView(text).sliced(i).startsWith(needle))
            return i;
        QChar close;
        if (c == QLatin1Char('\''))
            close = c;
        else if (c == QLatin1Char('"'))
            close = c;
        else if (c == QLatin1Char('['))
            close = QLatin1Char(']');
        else
            continue;
        const qsizetype end = text.indexOf(close, i + 1);
        if (end < 0)
            return -1; // the rest is one unclosed literal
        // A doubled quote closes and reopens the literal, so the scan still lands past all of it.
        i = end;
    }
    return -1;
}

QString TableAlias(int counter)
{
    return AliasPrefix + QString::number(counter);
}

namespace {

const QString WordChar = QStringLiteral("[\\p{L}\\p{N}_#]");

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// A word boundary before/after the name: the side of the name must differ in "wordness"
// from its neighbour, exactly as \b would with "#" among the word characters.
QString boundaryBefore(QChar first)
{
    return isWordChar(first) ? QStringLiteral("(?<!%1)").arg(WordChar)
                             : QStringLiteral("(?<=%1)").arg(WordChar);
}

QString boundaryAfter(QChar last)
{
    return isWordChar(last) ? QStringLiteral("(?!%1)").arg(WordChar)
                            : QStringLiteral("(?=%1)").arg(WordChar);
}

QRegularExpression wholeWord(const QString &name)
{
    // Both callers reject an empty name, because front() and back() need a character. "Doc"
    // matches in "Doc.Sum" but not in "Docs.Sum" or "MyDoc".
    return QRegularExpression(boundaryBefore(name.front()) + QRegularExpression::escape(name) +
                                  boundaryAfter(name.back()),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

bool ContainsWholeWord(const QString &text, const QString &name)
{
    return !name.isEmpty() && text.contains(wholeWord(name));
}

QString ReplaceWholeWord(const QString &text, const QString &name, const QString &replacement)
{
    if (name.isEmpty())
        return text;
    const QRegularExpression re = wholeWord(name);
    QString result;
    qsizetype from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        result += QStringView(text).mid(from, m.capturedStart() - from);
        result += replacement;
        from = m.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString SubstituteTableName(const QString &expression, const QString &tableName,
                            const QString &replacement, bool aliasNames)
{
    // A name written as "$Doc" survives as plain Doc. For "$Doc.id = Doc.Parent" with replacement
    // T1, the placeholder protects "$Doc", the bare Doc becomes T1, and the result is "Doc.id =
    // T1.Parent". With aliasNames false, only the "$" is removed.
    static const QString placeholder = QStringLiteral("@TempStr");
    QString text = expression;
    text.replace(QLatin1Char('$') + tableName, placeholder, Qt::CaseInsensitive);
    if (aliasNames)
        text = ReplaceWholeWord(text, tableName, replacement);
    text.replace(placeholder, tableName, Qt::CaseInsensitive);
    return text;
}

QString AggregateName(int kind)
{
    static const char *const names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
    // Kinds from 0 to AggregateKindCount - 1 index the table, so kind 1 gives "AVG" here and
    // "@AVG" as its suffix. Any other kind gives an empty text.
    return kind >= 0 && kind < AggregateKindCount ? QString::fromLatin1(names[kind]) : QString();
}

QString AggregateSuffix(int kind)
{
    static const char *const suffixes[] = {"@SUM", "@AVG", "@MIN", "@MAX", "@CNT"};
    return kind >= 0 && kind < AggregateKindCount ? QString::fromLatin1(suffixes[kind]) : QString();
}

QString AggregateCaption(int kind)
{
    // Captions are chosen by the named kind constants, not by index; any other kind gives an empty
    // text.
    switch (kind) {
    case AggSum:
        return QStringLiteral(" - сумма");
    case AggAvg:
        return QStringLiteral(" - среднее");
    case AggMin:
        return QStringLiteral(" - минимум");
    case AggMax:
        return QStringLiteral(" - максимум");
    case AggCount:
        return QStringLiteral(" - количество");
    default:
        return {};
    }
}
