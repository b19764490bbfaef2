/*
 * Turns a Jet SQL text into the SQLite or PostgreSQL dialect by tokenizing it, rewriting token
 * texts in place and joining them again. translateText runs the passes in a fixed order: owner
 * prefixes dropped, true and false made -1 and 0, IsNull calls renamed for SQLite, select-list
 * aliases inlined from the innermost SELECT out, and _GetRightRows rewritten for SQLite. A pass
 * removes a token by clearing its text, so the token stays in the list. For PostgreSQL the joined
 * text is tokenized again, table column types are mapped and renderPostgres rewrites function
 * calls, LIKE and bare NOT; translate caches results per text.
 */
#include "JetTranslator.h"

#include "DbError.h"
#include "JetDate.h"
#include "SqlTokenizer.h"

#include <QSet>
#include <vector>

namespace db {

namespace {

using Tokens = std::vector<SqlToken>;

// The index of the first token after i whose significant() is true, or -1 when none follows;
// prevSignificant does the same backwards.
int nextSignificant(const Tokens &t, int i)
{
    for (++i; i < int(t.size()); ++i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

int prevSignificant(const Tokens &t, int i)
{
    for (--i; i >= 0; --i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

bool isNameToken(const SqlToken &token)
{
    return token.kind == SqlToken::Name || token.kind == SqlToken::QuotedName;
}

// A "dbo" immediately followed by "." loses both texts, so "dbo.Orders" reads "Orders"; a "dbo"
// after a "." is a later part of a qualified name and stays. The dot must be the very next token:
// any token between them keeps the prefix.
void dropOwnerPrefix(Tokens &t)
{
    for (int i = 0; i < int(t.size()); ++i) {
        SqlToken &token = t[size_t(i)];
        if (!isNameToken(token) ||
            token.name().compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
            continue;
        const int dot = i + 1;
        const int prev = prevSignificant(t, i);
        if (dot < int(t.size()) && t[size_t(dot)].isSymbol(QLatin1String(".")) &&
            !(prev >= 0 && t[size_t(prev)].isSymbol(QLatin1String(".")))) {
            token.text.clear();
            t[size_t(dot)].text.clear();
        }
    }
}

// true and false become Jet's -1 and 0 unless they are part of a name: after a "." or before "("
// or ".", as in "t.true" or "true(", the word stays.
void replaceBooleans(Tokens &t)
{
    for (int i = 0; i < int(t.size()); ++i) {
        SqlToken &token = t[size_t(i)];
        const bool isTrue = token.isWord(QLatin1String("true"));
        if (!isTrue && !token.isWord(QLatin1String("false")))
            continue;
        const int prev = prevSignificant(t, i);
        const int next = nextSignificant(t, i);
        if (prev >= 0 && t[size_t(prev)].isSymbol(QLatin1String(".")))
            continue;
        if (next >= 0 && (t[size_t(next)].isSymbol(QLatin1String("(")) ||
                          t[size_t(next)].isSymbol(QLatin1String("."))))
            continue;
        token.text = isTrue ? QStringLiteral("-1") : QStringLiteral("0");
    }
}

// IsNull is an operator word of SQLite ("x ISNULL"), so the Jet function call is renamed.
void renameIsNullCalls(Tokens &t)
{
    // Only an unqualified call is renamed: "IsNull(x)" becomes "JetIsNull(x)", while "x ISNULL"
    // and "t.IsNull(x)" stay.
    for (int i = 0; i < int(t.size()); ++i) {
        if (!t[size_t(i)].isWord(QLatin1String("isnull")))
            continue;
        const int next = nextSignificant(t, i);
        const int prev = prevSignificant(t, i);
        if (next >= 0 && t[size_t(next)].isSymbol(QLatin1String("(")) &&
            !(prev >= 0 && t[size_t(prev)].isSymbol(QLatin1String("."))))
            t[size_t(i)].text = QStringLiteral("JetIsNull");
    }
}

// Index of the token closing the parenthesis opened at open, or the last token.
int closingParen(const Tokens &t, int open)
{
    // Counts depth from the "(" at open. For an unbalanced text the last token comes back, so
    // callers check that the answer is ")" before using it.
    int depth = 0;
    for (int i = open; i < int(t.size()); ++i) {
        if (t[size_t(i)].isSymbol(QLatin1String("(")))
            ++depth;
        else if (t[size_t(i)].isSymbol(QLatin1String(")")) && --depth == 0)
            return i;
    }
    return int(t.size()) - 1;
}

bool endsSelectList(const SqlToken &token)
{
    static const char *const words[] = {"from",  "where", "group", "order",  "having",
                                        "union", "limit", "into",  "except", "intersect"};
    for (const char *word : words)
        if (token.isWord(QLatin1String(word)))
            return true;
    return token.isSymbol(QLatin1String(";"));
}

struct Item {
    int begin; // first token
    int end;   // one past the last token
};

QString joinText(const Tokens &t, int begin, int end)
{
    QString text;
    for (int i = begin; i < end; ++i)
        text += t[size_t(i)].kind == SqlToken::Comment ? QStringLiteral(" ") : t[size_t(i)].text;
    return text.trimmed();
}

// Inlining an alias copies its item's text, so an item naming an earlier alias twice doubles
// in length at every link of a chain. The texts of the catalogue grow by a few hundred
// characters at most; beyond this a text is refused rather than built.
constexpr qsizetype MaxAliasGrowth = 1 << 20;

// Replaces, in the select list that follows the SELECT at index select, every bare
// reference to the alias of an earlier item by that item's expression. Each item's expanded
// expression is built once and looked up by name; grown counts the characters the
// replacements have added to the whole text so far.
void expandAliases(Tokens &t, int select, qsizetype &grown)
{
    // First pass: split the list into items at commas of depth zero. It stops at a ")" closing a
    // parenthesis opened before the SELECT, which ends a sub-select's list, or at a clause word or
    // ";" at depth zero; the stopping token belongs to no item.
    std::vector<Item> items;
    int depth = 0;
    int begin = select + 1;
    int i = begin;
    for (; i < int(t.size()); ++i) {
        const SqlToken &token = t[size_t(i)];
        if (token.isSymbol(QLatin1String("("))) {
            ++depth;
        } else if (token.isSymbol(QLatin1String(")"))) {
            if (--depth < 0)
                break;
        } else if (depth == 0 && token.isSymbol(QLatin1String(","))) {
            items.push_back({begin, i});
            begin = i + 1;
        } else if (depth == 0 && endsSelectList(token)) {
            break;
        }
    }
    // The last item is kept even when empty, as the range before the stop token.
    items.push_back({begin, i});

    // Case-folded alias -> its item's expression, in parentheses; the first item wins.
    QHash<QString, QString> aliases;
    // Second pass, in list order: an item's names are replaced by earlier aliases first, then its
    // own alias is recorded with that expanded text, so chains resolve. "select a+1 as x, x*2 as
    // y, y+x" records x as "(a+1)" and y as "((a+1)*2)", and the third item becomes
    // "((a+1)*2)+(a+1)".
    for (const Item &item : items) {
        if (!aliases.isEmpty()) {
            for (int k = item.begin; k < item.end; ++k) {
                SqlToken &token = t[size_t(k)];
                if (token.isSymbol(QLatin1String("("))) {
                    const int first = nextSignificant(t, k);
                    // k jumps to the sub-select's closing ")" so none of its tokens is replaced;
                    // its own SELECT was handled by an earlier call.
                    if (first >= 0 && t[size_t(first)].isWord(QLatin1String("select")))
                        k = closingParen(t, k); // a sub-select has its own names
                    continue;
                }
                if (!isNameToken(token))
                    continue;
                const int prev = prevSignificant(t, k);
                const int next = nextSignificant(t, k);
                // A name after "." is a column of a table, one after AS is an alias being defined,
                // one before "(" or "." is a function or qualifier; none of these is replaced.
                if (prev >= 0 && (t[size_t(prev)].isSymbol(QLatin1String(".")) ||
                                  t[size_t(prev)].isWord(QLatin1String("as"))))
                    continue;
                if (next >= 0 && (t[size_t(next)].isSymbol(QLatin1String("(")) ||
                                  t[size_t(next)].isSymbol(QLatin1String("."))))
                    continue;
                const auto alias = aliases.constFind(token.name().toCaseFolded());
                if (alias == aliases.constEnd())
                    continue;
                // grown is the net number of characters added, shared by every SELECT of the text;
                // past 1048576 the translation fails with a DbError.
                grown += alias->size() - token.text.size();
                if (grown > MaxAliasGrowth)
                    throw DbError(QStringLiteral("Запрос не выполнен: после подстановки "
                                                 "псевдонимов столбцов его текст длиннее %1 "
                                                 "символов.")
                                      .arg(MaxAliasGrowth));
                // The expression goes into this one token's text, not as new tokens, which is why
                // the PostgreSQL path tokenizes the result again.
                token.text = *alias;
            }
        }
        // Only "expression AS name" records an alias; an item whose last significant token is not
        // a name preceded by AS defines none.
        const int last = prevSignificant(t, item.end);
        if (last < item.begin || !isNameToken(t[size_t(last)]))
            continue;
        const int as = prevSignificant(t, last);
        if (as < item.begin || !t[size_t(as)].isWord(QLatin1String("as")))
            continue;
        const QString key = t[size_t(last)].name().toCaseFolded();
        // Keys are case-folded, so a reference written "X" finds an alias written "x".
        if (!aliases.contains(key))
            aliases.insert(key, QLatin1Char('(') + joinText(t, item.begin, as) + QLatin1Char(')'));
    }
}

// SQLite has no table-valued functions: "from _GetRightRows(name, user)" becomes a
// sub-select of the rows _Right_Rows grants that user on the object of that name.
void rewriteRightRows(Tokens &t)
{
    for (int i = 0; i < int(t.size()); ++i) {
        if (!t[size_t(i)].isWord(QLatin1String("_GetRightRows")))
            continue;
        // prevSignificant may land on a token dropOwnerPrefix emptied; stepping over such texts
        // lets "from dbo._GetRightRows(" match too.
        int prev = prevSignificant(t, i);
        while (prev >= 0 && t[size_t(prev)].text.isEmpty()) // a dropped "dbo."
            prev = prevSignificant(t, prev);
        // Only a call in FROM or JOIN position is a table source; elsewhere the word is left
        // alone.
        if (prev < 0 || !(t[size_t(prev)].isWord(QLatin1String("from")) ||
                          t[size_t(prev)].isWord(QLatin1String("join"))))
            continue;
        const int open = nextSignificant(t, i);
        if (open < 0 || !t[size_t(open)].isSymbol(QLatin1String("(")))
            continue;
        const int close = closingParen(t, open);
        // An unbalanced call is left as written.
        if (!t[size_t(close)].isSymbol(QLatin1String(")")))
            continue;
        // Arguments are split at commas of depth zero, comments becoming blanks; anything but
        // exactly two arguments leaves the call as written.
        QStringList arguments{QString()};
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            const SqlToken &token = t[size_t(k)];
            if (token.isSymbol(QLatin1String("(")))
                ++depth;
            else if (token.isSymbol(QLatin1String(")")))
                --depth;
            if (depth == 0 && token.isSymbol(QLatin1String(",")))
                arguments.append(QString{});
            else
                arguments.last() +=
                    token.kind == SqlToken::Comment ? QStringLiteral(" ") : token.text;
        }
        if (arguments.size() != 2)
            continue;
        // The sub-select, whose one column is id, goes into the function's token and the tokens up
        // to ")" are emptied, so an alias after the call, as in "_GetRightRows(a, b) AS r", still
        // applies to it. Each argument is put in parentheses so that an expression keeps its
        // meaning inside the comparison.
        t[size_t(i)].text = QStringLiteral("(select rr.row_id AS id from _Right_Rows AS rr"
                                           " inner join _objects AS rob on rob.id = rr.object_id"
                                           " where rob.Name = (") +
                            arguments[0].trimmed() + QStringLiteral(") and rr.user_id = (") +
                            arguments[1].trimmed() + QStringLiteral("))");
        for (int k = i + 1; k <= close; ++k)
            t[size_t(k)].text.clear();
        // The scan resumes after the call's ")".
        i = close;
    }
}

// --- PostgreSQL form ----------------------------------------------------------------------

QString renderPostgres(const Tokens &t, int begin, int end);

// The arguments of the call whose "(" is at open and ")" at close, as token ranges.
std::vector<Item> callArguments(const Tokens &t, int open, int close)
{
    // The argument ranges at commas of depth zero. "f()" gives none, while "f(a,)" gives two, the
    // second empty.
    std::vector<Item> arguments;
    int depth = 0;
    int start = open + 1;
    for (int k = open + 1; k < close; ++k) {
        if (t[size_t(k)].isSymbol(QLatin1String("(")))
            ++depth;
        else if (t[size_t(k)].isSymbol(QLatin1String(")")))
            --depth;
        else if (depth == 0 && t[size_t(k)].isSymbol(QLatin1String(",")))
            arguments.push_back({start, k}), start = k + 1;
    }
    bool empty = true;
    for (int k = start; k < close; ++k)
        empty = empty && !t[size_t(k)].significant();
    if (!(empty && arguments.empty()))
        arguments.push_back({start, close});
    return arguments;
}

// Tokens that may follow a whole boolean operand: connectors, CASE parts, clause words, ",", ")"
// and ";". With anything else after it, as "=" in "not x = 1", the NOT is left as written.
bool isCondition(const SqlToken &token)
{
    static const char *const words[] = {"and",  "or",    "then",  "else",  "when",   "end",  "as",
                                        "from", "where", "group", "order", "having", "union"};
    for (const char *word : words)
        if (token.isWord(QLatin1String(word)))
            return true;
    return token.isSymbol(QLatin1String(",")) || token.isSymbol(QLatin1String(")")) ||
           token.isSymbol(QLatin1String(";"));
}

// "NOT name", "NOT alias.name" or "NOT (...)" standing alone: the operand may be a -1/0
// column (an alias reference became its expression in parentheses). Returns one past the
// operand, or -1.
int bareNotOperandEnd(const Tokens &t, int notIndex, int end)
{
    // The operand may be a parenthesized expression other than a sub-select, a number with an
    // optional "-", or a name with at most one qualifier.
    int k = nextSignificant(t, notIndex);
    if (k < 0 || k >= end)
        return -1;
    if (t[size_t(k)].isSymbol(QLatin1String("("))) {
        const int first = nextSignificant(t, k);
        if (first >= 0 && t[size_t(first)].isWord(QLatin1String("select")))
            return -1;
        k = closingParen(t, k);
        if (k >= end || !t[size_t(k)].isSymbol(QLatin1String(")")))
            return -1;
    } else if (t[size_t(k)].kind == SqlToken::Number || t[size_t(k)].isSymbol(QLatin1String("-"))) {
        // A -1/0 literal, as Jet texts write true and false.
        if (t[size_t(k)].kind != SqlToken::Number) {
            // As in "not -1": a minus counts only with a number after it.
            k = nextSignificant(t, k);
            if (k < 0 || k >= end || t[size_t(k)].kind != SqlToken::Number)
                return -1;
        }
    } else {
        if (!isNameToken(t[size_t(k)]))
            return -1;
        // "not null", "not exists", "not in", "not like" and the like are operators of the server,
        // not a column to test, so they are left as written.
        static const char *const keywords[] = {"null",    "exists",  "in",       "like",  "ilike",
                                               "between", "similar", "distinct", "select"};
        for (const char *word : keywords)
            if (t[size_t(k)].isWord(QLatin1String(word)))
                return -1;
        const int dot = nextSignificant(t, k);
        if (dot >= 0 && dot < end && t[size_t(dot)].isSymbol(QLatin1String("."))) {
            k = nextSignificant(t, dot);
            if (k < 0 || k >= end || !isNameToken(t[size_t(k)]))
                return -1;
        }
    }
    const int after = nextSignificant(t, k);
    // "not active and x" yields the end of "active"; "not active = 1" yields -1.
    if (after >= 0 && after < end && !isCondition(t[size_t(after)]))
        return -1;
    return k + 1;
}

// A bracketed name the server's way. A plain identifier goes bare, so that the server folds
// it as it folds the schema's unquoted names; anything else (a reserved word, a name with
// blanks, dots or "@", as the generated column aliases have) is quoted as written.
QString pgName(const SqlToken &token)
{
    const QString name = token.name();
    // Plain means ASCII letters, digits and "_" only, not starting with a digit; a non-ASCII
    // letter makes a name quoted with its case kept.
    bool plain = !name.isEmpty() && !name.front().isDigit();
    for (const QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    static const QSet<QString> reserved = {QStringLiteral("all"),
                                           QStringLiteral("analyse"),
                                           QStringLiteral("analyze"),
                                           QStringLiteral("and"),
                                           QStringLiteral("any"),
                                           QStringLiteral("array"),
                                           QStringLiteral("as"),
                                           QStringLiteral("asc"),
                                           QStringLiteral("asymmetric"),
                                           QStringLiteral("authorization"),
                                           QStringLiteral("binary"),
                                           QStringLiteral("both"),
                                           QStringLiteral("case"),
                                           QStringLiteral("cast"),
                                           QStringLiteral("check"),
                                           QStringLiteral("collate"),
                                           QStringLiteral("collation"),
                                           QStringLiteral("column"),
                                           QStringLiteral("concurrently"),
                                           QStringLiteral("constraint"),
                                           QStringLiteral("create"),
                                           QStringLiteral("cross"),
                                           QStringLiteral("current_catalog"),
                                           QStringLiteral("current_date"),
                                           QStringLiteral("current_role"),
                                           QStringLiteral("current_schema"),
                                           QStringLiteral("current_time"),
                                           QStringLiteral("current_timestamp"),
                                           QStringLiteral("current_user"),
                                           QStringLiteral("default"),
                                           QStringLiteral("deferrable"),
                                           QStringLiteral("desc"),
                                           QStringLiteral("distinct"),
                                           QStringLiteral("do"),
                                           QStringLiteral("else"),
                                           QStringLiteral("end"),
                                           QStringLiteral("except"),
                                           QStringLiteral("false"),
                                           QStringLiteral("fetch"),
                                           QStringLiteral("for"),
                                           QStringLiteral("foreign"),
                                           QStringLiteral("freeze"),
                                           QStringLiteral("from"),
                                           QStringLiteral("full"),
                                           QStringLiteral("grant"),
                                           QStringLiteral("group"),
                                           QStringLiteral("having"),
                                           QStringLiteral("ilike"),
                                           QStringLiteral("in"),
                                           QStringLiteral("initially"),
                                           QStringLiteral("inner"),
                                           QStringLiteral("intersect"),
                                           QStringLiteral("into"),
                                           QStringLiteral("is"),
                                           QStringLiteral("isnull"),
                                           QStringLiteral("join"),
                                           QStringLiteral("lateral"),
                                           QStringLiteral("leading"),
                                           QStringLiteral("left"),
                                           QStringLiteral("like"),
                                           QStringLiteral("limit"),
                                           QStringLiteral("localtime"),
                                           QStringLiteral("localtimestamp"),
                                           QStringLiteral("natural"),
                                           QStringLiteral("not"),
                                           QStringLiteral("notnull"),
                                           QStringLiteral("null"),
                                           QStringLiteral("offset"),
                                           QStringLiteral("on"),
                                           QStringLiteral("only"),
                                           QStringLiteral("or"),
                                           QStringLiteral("order"),
                                           QStringLiteral("outer"),
                                           QStringLiteral("overlaps"),
                                           QStringLiteral("placing"),
                                           QStringLiteral("primary"),
                                           QStringLiteral("references"),
                                           QStringLiteral("returning"),
                                           QStringLiteral("right"),
                                           QStringLiteral("select"),
                                           QStringLiteral("session_user"),
                                           QStringLiteral("similar"),
                                           QStringLiteral("some"),
                                           QStringLiteral("symmetric"),
                                           QStringLiteral("table"),
                                           QStringLiteral("tablesample"),
                                           QStringLiteral("then"),
                                           QStringLiteral("to"),
                                           QStringLiteral("trailing"),
                                           QStringLiteral("true"),
                                           QStringLiteral("union"),
                                           QStringLiteral("unique"),
                                           QStringLiteral("user"),
                                           QStringLiteral("using"),
                                           QStringLiteral("variadic"),
                                           QStringLiteral("verbose"),
                                           QStringLiteral("when"),
                                           QStringLiteral("where"),
                                           QStringLiteral("window"),
                                           QStringLiteral("with")};
    // "[Amount]" goes bare and the server folds it to amount. A reserved plain name is quoted in
    // lower case, as the server stores an unquoted name: "[Order]" becomes order in double quotes.
    // Any other name is quoted as written, its double quotes doubled.
    if (plain && !reserved.contains(name.toLower()))
        return name;
    QString inner = plain ? name.toLower() : name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString condition(const QString &text)
{
    // pg_temp is the session's temporary schema, so jet_true and the other pg_temp.jet_ functions
    // must have been created in this session before a translated text runs.
    return QStringLiteral("pg_temp.jet_true(") + text.trimmed() + QLatin1Char(')');
}

// A call of a Jet function in its PostgreSQL form; empty when the call is not one.
QString pgCall(const Tokens &t, const QString &name, const std::vector<Item> &args)
{
    // The name arrives in lower case. Arguments are rendered with renderPostgres, so calls nested
    // in them are translated too; an unknown name or a wrong number of arguments yields an empty
    // text and the caller keeps the call as written.
    const int n = int(args.size());
    auto arg = [&](int k) {
        return renderPostgres(t, args[size_t(k)].begin, args[size_t(k)].end).trimmed();
    };
    auto simple = [&](const char *pgName, int count) {
        if (n != count)
            return QString();
        QStringList list;
        for (int k = 0; k < n; ++k)
            list << arg(k);
        return QStringLiteral("pg_temp.") + QLatin1String(pgName) + QLatin1Char('(') +
               list.join(QLatin1String(", ")) + QLatin1Char(')');
    };
    // "iif(a > 1, 'x', 'y')" becomes "(CASE WHEN pg_temp.jet_true(a > 1) THEN 'x' ELSE 'y' END)".
    if (name == QLatin1String("iif") && n == 3)
        return QStringLiteral("(CASE WHEN ") + condition(arg(0)) + QStringLiteral(" THEN ") +
               arg(1) + QStringLiteral(" ELSE ") + arg(2) + QStringLiteral(" END)");
    // Switch takes condition and value pairs; an odd count is not translated.
    if (name == QLatin1String("switch") && n >= 2 && n % 2 == 0) {
        QString out = QStringLiteral("(CASE");
        for (int k = 0; k < n; k += 2)
            out += QStringLiteral(" WHEN ") + condition(arg(k)) + QStringLiteral(" THEN ") +
                   arg(k + 1);
        return out + QStringLiteral(" END)");
    }
    // With one argument IsNull is a test answering Jet's -1 or 0; with two it is coalesce, as Nz
    // is.
    if (name == QLatin1String("isnull") && n == 1)
        return QStringLiteral("(CASE WHEN (") + arg(0) +
               QStringLiteral(") IS NULL THEN -1 ELSE 0 END)");
    if ((name == QLatin1String("isnull") || name == QLatin1String("nz")) && n == 2)
        return QStringLiteral("coalesce(") + arg(0) + QStringLiteral(", ") + arg(1) +
               QLatin1Char(')');
    // Nz without a default falls back to an empty string.
    if (name == QLatin1String("nz") && n == 1)
        return QStringLiteral("coalesce(") + arg(0) + QStringLiteral(", '')");
    if (name == QLatin1String("cdate") && n == 1) {
        // A date literal is read here, by the same reader as everywhere else.
        const Item &a = args[0];
        // only ends as the one significant token's index, -1 when there is none and -2 when there
        // are several.
        int only = -1;
        for (int k = a.begin; k < a.end; ++k)
            if (t[size_t(k)].significant())
                only = only == -1 ? k : -2;
        if (only >= 0 && t[size_t(only)].kind == SqlToken::String) {
            // The quotes are cut and doubled quotes undone before the text is read.
            const QString text = t[size_t(only)]
                                     .text.mid(1, t[size_t(only)].text.size() - 2)
                                     .replace(QLatin1String("''"), QLatin1String("'"));
            const auto day = parseDayNumber(text);
            // A literal in range becomes a constant with 17 significant digits, which a double
            // keeps exactly: "CDate('30.12.1899 12:00')" gives "(0.5)::double precision";
            // otherwise the conversion is left to jet_cdate when the text runs.
            if (day && dayNumberInRange(*day))
                return QLatin1Char('(') + QString::number(*day, 'g', 17) +
                       QStringLiteral(")::double precision");
        }
        return simple("jet_cdate", 1);
    }
    if (name == QLatin1String("date"))
        return simple("jet_date", 0);
    if (name == QLatin1String("now"))
        return simple("jet_now", 0);
    if (name == QLatin1String("year"))
        return simple("jet_year", 1);
    if (name == QLatin1String("month"))
        return simple("jet_month", 1);
    if (name == QLatin1String("day"))
        return simple("jet_day", 1);
    if (name == QLatin1String("int"))
        return simple("jet_int", 1);
    if (name == QLatin1String("dateadd"))
        return simple("jet_dateadd", 3);
    if (name == QLatin1String("datediff"))
        return simple("jet_datediff", 3);
    return QString();
}

QString renderPostgres(const Tokens &t, int begin, int end)
{
    QString out;
    for (int i = begin; i < end; ++i) {
        const SqlToken &token = t[size_t(i)];
        // Names in brackets or backticks go through pgName; other quoted names are copied as they
        // are.
        if (token.kind == SqlToken::QuotedName &&
            (token.text.startsWith(QLatin1Char('[')) || token.text.startsWith(QLatin1Char('`')))) {
            out += pgName(token);
            continue;
        }
        if (token.kind != SqlToken::Name) {
            out += token.text;
            continue;
        }
        const int next = nextSignificant(t, i);
        const int prev = prevSignificant(t, i);
        // A qualified name, as in "t.year(", is not taken for a Jet call.
        const bool qualified = prev >= 0 && t[size_t(prev)].isSymbol(QLatin1String("."));
        if (!qualified && next >= 0 && next < end && t[size_t(next)].isSymbol(QLatin1String("("))) {
            // The call must close inside the range; clipping to end - 1 makes a call that runs
            // past it fail the ")" test.
            const int close = qMin(closingParen(t, next), end - 1);
            if (t[size_t(close)].isSymbol(QLatin1String(")"))) {
                const QString call = pgCall(t, token.text.toLower(), callArguments(t, next, close));
                // When pgCall declines, the name is written and the loop goes on into the
                // arguments, so calls inside them are still translated.
                if (!call.isEmpty()) {
                    out += call;
                    i = close;
                    continue;
                }
            }
        }
        if (token.isWord(QLatin1String("like"))) {
            // ILIKE matches without regard to letter case.
            out += QStringLiteral("ILIKE");
            continue;
        }
        if (token.isWord(QLatin1String("not"))) {
            const int operandEnd = bareNotOperandEnd(t, i, end);
            if (operandEnd > 0) {
                // "not active" becomes "not pg_temp.jet_true(active)"; the operand is rendered
                // first, so a call inside it is translated as well.
                out += token.text + QLatin1Char(' ') +
                       condition(renderPostgres(t, nextSignificant(t, i), operandEnd));
                i = operandEnd - 1;
                continue;
            }
        }
        out += token.text;
    }
    return out;
}

// Column types of the CREATE and ALTER TABLE statements of a text as the server schema
// declares them: the -1/0 booleans are yesno, day numbers datetime, and an AUTOINCREMENT key
// draws from a sequence that, as the file's, stays ahead of the ids written (the server
// schema's keep_key_sequence_ahead, when the database has it).
void serverColumnTypes(Tokens &t, int begin, int end)
{
    // The statement must start with CREATE TABLE or ALTER TABLE, else it is untouched;
    // nextSignificant from begin - 1 includes the token at begin.
    const int first = nextSignificant(t, begin - 1);
    const int second = first < 0 || first >= end ? -1 : nextSignificant(t, first);
    if (second < 0 || second >= end ||
        !(t[size_t(first)].isWord(QLatin1String("create")) ||
          t[size_t(first)].isWord(QLatin1String("alter"))) ||
        !t[size_t(second)].isWord(QLatin1String("table")))
        return;
    static const struct {
        const char *jet;
        const char *server;
    } types[] = {{"boolean", "yesno"},
                 {"yesno", "yesno"},
                 {"bit", "yesno"},
                 {"logical", "yesno"},
                 {"datetime", "datetime"},
                 {"blob", "bytea"},
                 {"longbinary", "bytea"},
                 {"image", "bytea"},
                 {"oleobject", "bytea"},
                 {"nvarchar", "varchar"}, // every text of the server is Unicode
                 {"memo", "text"},
                 {"longtext", "text"},
                 {"currency", "currency"},
                 {"money", "currency"},
                 {"counter", "serial"},
                 {"real", "double precision"},
                 {"double", "double precision"}};
    QString table;
    int last = -1;
    bool serialKey = false;
    for (int i = second + 1; i < end; ++i) {
        SqlToken &token = t[size_t(i)];
        // last ends as the statement's last significant token, to which the trigger text is
        // joined.
        if (token.significant())
            last = i;
        // The table is the first name after TABLE other than IF, NOT and EXISTS; a quoted one goes
        // through pgName so the trigger names it the way renderPostgres will.
        if (table.isEmpty() && isNameToken(token) && !token.isWord(QLatin1String("if")) &&
            !token.isWord(QLatin1String("not")) && !token.isWord(QLatin1String("exists")))
            table = token.kind == SqlToken::QuotedName ? pgName(token) : token.text;
        // Types are plain names only; a quoted word is never changed.
        if (token.kind != SqlToken::Name)
            continue;
        // The search back stays within the column definition, stopping at "," or "(": "id INTEGER
        // PRIMARY KEY AUTOINCREMENT" becomes "id serial PRIMARY KEY" with the word itself emptied;
        // without an INTEGER or INT before it the word itself becomes serial.
        if (token.isWord(QLatin1String("autoincrement"))) {
            // "INTEGER PRIMARY KEY AUTOINCREMENT": the key's type becomes serial.
            for (int k = prevSignificant(t, i); k > second; k = prevSignificant(t, k)) {
                if (t[size_t(k)].isSymbol(QLatin1String(",")) ||
                    t[size_t(k)].isSymbol(QLatin1String("(")))
                    break;
                if (t[size_t(k)].isWord(QLatin1String("integer")) ||
                    t[size_t(k)].isWord(QLatin1String("int"))) {
                    t[size_t(k)].text = QStringLiteral("serial");
                    token.text.clear();
                    break;
                }
            }
            if (!token.text.isEmpty())
                token.text = QStringLiteral("serial");
            serialKey = true;
            continue;
        }
        // A type word counts only right after another name, so "(memo memo)" gives a column memo
        // of type text.
        const int prev = prevSignificant(t, i);
        if (prev < 0 || !isNameToken(t[size_t(prev)]))
            continue; // a type follows its column's name
        for (const auto &type : types) {
            if (token.isWord(QLatin1String(type.jet))) {
                token.text = QString::fromLatin1(type.server);
                break;
            }
        }
    }
    // The trigger is added only when a CREATE TABLE has an AUTOINCREMENT key and a table name was
    // found. to_regproc answers null for a missing function, so the check happens on the server
    // when the statement runs. The text goes before the statement's own ";".
    if (serialKey && last >= 0 && t[size_t(first)].isWord(QLatin1String("create")) &&
        !table.isEmpty())
        t[size_t(last)].text +=
            QStringLiteral("; DO $$ BEGIN IF to_regproc('keep_key_sequence_ahead') IS NOT NULL "
                           "THEN CREATE TRIGGER keep_key_ahead BEFORE INSERT ON %1 FOR EACH ROW "
                           "EXECUTE FUNCTION keep_key_sequence_ahead(); END IF; END $$")
                .arg(table);
}

void serverColumnTypes(Tokens &t)
{
    int begin = 0;
    // i runs to size() inclusive so the last statement is handled even without a closing ";".
    for (int i = 0; i <= int(t.size()); ++i) {
        if (i == int(t.size()) || t[size_t(i)].isSymbol(QLatin1String(";"))) {
            serverColumnTypes(t, begin, i);
            begin = i + 1;
        }
    }
}

} // namespace

QString JetTranslator::translateText(const QString &jetSql, Dialect dialect)
{
    Tokens tokens = tokenizeSql(jetSql);
    // Booleans and IsNull are rewritten before aliases are inlined, so the copied expressions
    // carry the mended text; owner prefixes are dropped before _GetRightRows is looked for, whose
    // check steps over their emptied tokens.
    dropOwnerPrefix(tokens);
    replaceBooleans(tokens);
    if (dialect == SQLite)
        renameIsNullCalls(tokens);
    // Inner selects first, so that an outer item's expression carries their mended text.
    qsizetype grown = 0;
    for (int i = int(tokens.size()) - 1; i >= 0; --i)
        if (tokens[size_t(i)].isWord(QLatin1String("select")))
            expandAliases(tokens, i, grown);
    if (dialect == SQLite)
        rewriteRightRows(tokens);
    QString out;
    out.reserve(jetSql.size());
    for (const SqlToken &token : tokens)
        out += token.text;
    if (dialect == PostgreSQL) {
        // The expanded aliases are text inside single tokens: read the whole text again.
        Tokens again = tokenizeSql(out);
        serverColumnTypes(again);
        return renderPostgres(again, 0, int(again.size()));
    }
    return out;
}

QString JetTranslator::translate(const QString &jetSql)
{
    // The cache is keyed by the exact text, so a change of case or spacing makes a new entry.
    const auto found = m_cache.constFind(jetSql);
    if (found != m_cache.constEnd())
        return found.value();
    // A DbError thrown here leaves the cache unchanged.
    const QString out = translateText(jetSql, m_dialect);
    // At 256 entries the whole cache is dropped rather than one entry, so it never holds more than
    // 256.
    if (m_cache.size() >= 256)
        m_cache.clear();
    m_cache.insert(jetSql, out);
    return out;
}

} // namespace db
