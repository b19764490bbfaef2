#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace db {

// A lexical piece of an SQL text. Names are bare words, "quoted" or [bracketed] names;
// strings are '...' with doubled quotes inside.
struct SqlToken {
    enum Kind { Space, Comment, String, Name, QuotedName, Number, Symbol };
    Kind kind;
    QString text;

    bool significant() const { return kind != Space && kind != Comment; }
    bool isWord(QLatin1StringView word) const
    {
        return kind == Name && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(QLatin1StringView symbol) const { return kind == Symbol && text == symbol; }
    QString name() const; // the name without its quotes or brackets
};

std::vector<SqlToken> tokenizeSql(const QString &text);

// The ":name" parameters outside strings, names and comments, in order of first use.
QStringList sqlParameterNames(const QString &text);

} // namespace db
