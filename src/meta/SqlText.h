#pragma once
#include <QString>

// Pieces of generated SQL text: names, literals, markers that other code searches for, and
// the rewriting of catalogue expressions to the aliases of a statement.

inline const QString CRLF = QStringLiteral("\r\n");

// Markers and name suffixes, byte for byte.
inline const QString WhereFilterMarker = QStringLiteral(" where 'Filter'<>''");
inline const QString ListFilterMarker = QStringLiteral("  /*Filter*/ where 1 = 1 ");
inline const QString JoinBeginMarker = QStringLiteral("/*Join_b*/");
inline const QString JoinEndMarker = QStringLiteral("/*Join_e*/");
inline const QString InfoSuffix = QStringLiteral("@INF");
inline const QString SystemSuffix = QStringLiteral("@SYS");
inline const QString AliasPrefix = QStringLiteral("Table_");

// "[" + text + "]"; a "]" inside is not escaped.
QString QuoteName(const QString &text);

// A text literal: single quotes around, inner single quotes doubled.
QString QuoteLiteral(const QString &text);

// Removes every "/* ... */" comment outside '...' literals and [...] / "..." quoted names, so
// a "/*" typed into a searched text stays part of its literal. An opening "/*" without a
// closing "*/" after it ends the stripping: the rest of the text is left as it is.
QString StripComments(const QString &text);

// Where needle first occurs in text at or after from, skipping '...' literals and [...] /
// "..." quoted names (doubled quotes inside need no care: they close and reopen); -1 when it
// occurs only inside them or not at all. from must not lie inside quotes.
qsizetype IndexOfOutsideQuotes(const QString &text, QStringView needle, qsizetype from = 0);
inline bool ContainsOutsideQuotes(const QString &text, QStringView needle)
{
    return IndexOfOutsideQuotes(text, needle) >= 0;
}

// "Table_" + counter.
QString TableAlias(int counter);

// Replaces every whole-word occurrence of name (letter case ignored) by replacement. Letters,
// digits, "_" and "#" are word characters, so "MyItems" and "#Items#" do not contain the
// word Items. The name is matched literally.
QString ReplaceWholeWord(const QString &text, const QString &name, const QString &replacement);
// Whether the name occurs in text as a whole word, in the same sense.
bool ContainsWholeWord(const QString &text, const QString &name);

// Rewrites a catalogue expression of table tableName to the alias of a statement:
// "$" + name is kept as the bare name, every other whole-word name becomes replacement.
// With aliasNames false only the "$" protection is undone.
QString SubstituteTableName(const QString &expression, const QString &tableName,
                            const QString &replacement, bool aliasNames = true);

// Aggregate kinds 0..4: SUM, AVG, MIN, MAX, COUNT.
enum AggregateKind { AggSum = 0, AggAvg = 1, AggMin = 2, AggMax = 3, AggCount = 4 };
inline constexpr int AggregateKindCount = 5;
QString AggregateName(int kind);    // "SUM" .. "COUNT"
QString AggregateSuffix(int kind);  // "@SUM", "@AVG", "@MIN", "@MAX", "@CNT"
QString AggregateCaption(int kind); // " - сумма", " - среднее", ...
