/*
 * Splits SQL text into tokens, choosing each token's kind by its first character. Each branch
 * consumes at least one character, so the token texts joined in order give back the whole input.
 * sqlParameterNames works on these tokens, so colons inside strings, quoted names and comments are
 * never taken as parameters.
 */
#include "SqlTokenizer.h"

namespace db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') ||
           c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

QString SqlToken::name() const
{
    // The quotes are the first and last characters. Only doubled double quotes collapse, so "a""b"
    // gives a"b, while [a] and `a` just lose their brackets.
    if (kind == QuotedName) {
        QString inner = text.mid(1, text.size() - 2);
        if (text.startsWith(QLatin1Char('"')))
            inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return text;
}

std::vector<SqlToken> tokenizeSql(const QString &text)
{
    std::vector<SqlToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto add = [&](SqlToken::Kind kind, qsizetype start) {
        tokens.push_back({kind, text.mid(start, i - start)});
    };
    while (i < n) {
        const qsizetype start = i;
        const QChar c = text[i];
        if (c.isSpace()) {
            while (i < n && text[i].isSpace())
                ++i;
            add(SqlToken::Space, start);
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The comment ends before the newline, which starts the next Space token.
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            add(SqlToken::Comment, start);
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
            add(SqlToken::Comment, start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    // A doubled quote stays inside the token, and an unclosed quote runs to the
                    // end of the text.
                    if (i + 1 < n && text[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(c == QLatin1Char('\'') ? SqlToken::String : SqlToken::QuotedName, start);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = text.indexOf(close, i + 1);
            i = end < 0 ? n : end + 1;
            add(SqlToken::QuotedName, start);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text[i + 1].isDigit())) {
            // Letters and dots are taken too, so 1e5 and 0x1F are one token each, while 1e-5
            // splits at the minus.
            while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('.')))
                ++i;
            add(SqlToken::Number, start);
        } else if (isNameChar(c)) {
            while (i < n && isNameChar(text[i]))
                ++i;
            add(SqlToken::Name, start);
        } else {
            static const QLatin1String pairs[] = {QLatin1String("<>"), QLatin1String("<="),
                                                  QLatin1String(">="), QLatin1String("!="),
                                                  QLatin1String("||"), QLatin1String("==")};
            // A symbol is one character unless one of the pairs starts here, so <> is a single
            // Symbol rather than < and then >.
            i += 1;
            for (const auto &pair : pairs) {
                if (QStringView(text).mid(start, 2) == pair) {
                    i = start + 2;
                    break;
                }
            }
            add(SqlToken::Symbol, start);
        }
    }
    return tokens;
}

QStringList sqlParameterNames(const QString &text)
{
    QStringList names;
    const auto tokens = tokenizeSql(text);
    // A colon counts only when a Name follows at once, since a space would be its own token, and
    // when no colon precedes it, so a::b yields nothing. Repeats are matched case-insensitively,
    // and the first spelling is kept.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].isSymbol(QLatin1String(":")) && tokens[i + 1].kind == SqlToken::Name &&
            !(i > 0 && tokens[i - 1].isSymbol(QLatin1String(":")))) {
            const QString name = tokens[i + 1].text;
            bool seen = false;
            for (const QString &known : names)
                seen = seen || known.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                names << name;
        }
    }
    return names;
}

} // namespace db
