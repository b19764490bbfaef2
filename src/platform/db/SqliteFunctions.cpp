/*
 * Adds Jet-style SQL functions to an SQLite connection: SWITCH, Nz and IsNull, date functions over
 * day numbers, a case-insensitive LIKE, and a look-up of object rights. registerJetFunctions binds
 * each name and arity to its callback, and the engine calls the callback once per evaluation. The
 * date functions turn values into day numbers and back through the JetDate helpers
 * (parseDayNumber, splitDayNumber, composeDayNumber). LIKE folds both pattern and text through one
 * shared table built on first use, keeps each compiled pattern with the statement, and picks a
 * comparison that fits the pattern's shape, with a per-thread buffer for decoded text.
 */
#include "SqliteFunctions.h"

#include "JetDate.h"

#include <QChar>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace db {

namespace {

// One day in milliseconds, used to split a millisecond total into whole days and a time of day.
constexpr qint64 msPerDay = 86400000;

// A number is true when it is nonzero; text is read as a number, so '1' is true and 'abc' (which
// reads as 0) is false; NULL and blobs are false.
bool truthy(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT:
    case SQLITE_TEXT:
        return sqlite3_value_double(v) != 0;
    default:
        return false;
    }
}

// The day number a value stands for; false for Null and unreadable text.
bool dayNumberOf(sqlite3_value *v, double &out)
{
    // Numbers are taken as day numbers already; only text is parsed.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const auto parsed = parseDayNumber(text, sqlite3_value_bytes(v));
        if (parsed)
            out = *parsed;
        return bool(parsed);
    }
    default:
        return false;
    }
}

// Three outcomes: NULL stays NULL, text that cannot be read is an SQL error naming the function,
// and a day outside the supported range becomes NULL.
void resultDate(sqlite3_context *ctx, sqlite3_value *v, const char *function)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double day = 0;
    if (!dayNumberOf(v, day)) {
        const QByteArray message = QByteArray(function) + ": неверная дата '" +
                                   reinterpret_cast<const char *>(sqlite3_value_text(v)) + "'";
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return;
    }
    if (!dayNumberInRange(day)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, day);
}

// Arguments come in pairs of condition and value, and the value after the first true condition is
// returned. SWITCH(0,'a',1,'b') gives 'b'; with no true condition, or no arguments, the result is
// NULL.
void fnSwitch(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc % 2 != 0) {
        sqlite3_result_error(ctx, "SWITCH: нечётное число аргументов", -1);
        return;
    }
    for (int i = 0; i < argc; i += 2) {
        if (truthy(argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    sqlite3_result_null(ctx);
}

void fnCDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultDate(ctx, argv[0], "CDate");
}

// The local offset from UTC (a time zone look-up) is read once per second.
double nowDayNumber()
{
    // Per-thread cache: the second its offset belongs to, and that offset in milliseconds.
    static thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    static thread_local qint64 offsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // Rounds toward minus infinity, so -1 ms falls in second -1, not second 0.
    const qint64 second = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
    if (second != offsetSecond) {
        offsetMs = qint64(QDateTime::fromSecsSinceEpoch(second).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    // Local wall time is built as a UTC date-time, so toDayNumber sees the local clock fields with
    // no further conversion.
    return toDayNumber(QDateTime::fromMSecsSinceEpoch(utc + offsetMs, Qt::UTC));
}

void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // floor drops the time of day and keeps only the whole day.
    sqlite3_result_int64(ctx, qint64(std::floor(nowDayNumber())));
}

void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, nowDayNumber());
}

// Part 0 gives the year, 1 the month and 2 the day; a value that cannot be read gives NULL, not
// the error CDate raises.
template <int Part> void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double day = 0;
    QDate date;
    if (!dayNumberOf(argv[0], day) || !(date = dateOfDayNumber(day)).isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, Part == 0 ? date.year() : Part == 1 ? date.month() : date.day());
}

// Rounds down, not toward zero: Int(-2.5) gives -3 and Int(2.5) gives 2. Text and blobs take the
// default branch and are read as doubles.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    default: {
        const double value = std::floor(sqlite3_value_double(argv[0]));
        // 9e18 lies below the int64 maximum (about 9.22e18), so the cast is exact; anything larger
        // stays a double.
        if (std::fabs(value) < 9.0e18)
            sqlite3_result_int64(ctx, qint64(value));
        else
            sqlite3_result_double(ctx, value);
    }
    }
}

// With one argument the result is Jet's boolean, -1 for true and 0 for false; with two it acts
// like Nz and gives the second argument when the first is NULL.
void fnIsNull(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool isNull = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    if (argc == 1)
        sqlite3_result_int(ctx, isNull ? -1 : 0);
    else
        sqlite3_result_value(ctx, isNull ? argv[1] : argv[0]);
}

// With no replacement given, a NULL becomes empty text.
void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc == 2)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// The whole lower-cased argument must equal a name, so "ww" and "w" stay apart; NULL or unknown
// text gives false.
bool intervalOf(sqlite3_value *v, Interval &out)
{
    const QByteArray text =
        QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v))).toLower();
    static const struct {
        const char *name;
        Interval interval;
    } names[] = {{"yyyy", Interval::Year},   {"q", Interval::Quarter}, {"m", Interval::Month},
                 {"y", Interval::DayOfYear}, {"d", Interval::Day},     {"w", Interval::Weekday},
                 {"ww", Interval::Week},     {"h", Interval::Hour},    {"n", Interval::Minute},
                 {"s", Interval::Second}};
    for (const auto &name : names) {
        if (text == name.name) {
            out = name.interval;
            return true;
        }
    }
    return false;
}

// Division that rounds toward minus infinity: floorDiv(-7, 2) is -4, where plain division gives
// -3.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Carries whole days out of the time of day. With ms 3600000 (01:00) and addMs -7200000, total is
// -3600000, days is -1, and 82800000 (23:00) is kept on the day before.
std::optional<double> addTime(const QDate &date, qint64 ms, qint64 addMs)
{
    const qint64 total = ms + addMs;
    const qint64 days = floorDiv(total, msPerDay);
    return composeDayNumber(date.addDays(days), total - days * msPerDay);
}

// Counts beyond this leave the calendar whatever the interval (it spans about 3.2e11
// seconds); below it every product taken here fits in 64 bits.
constexpr double maxCount = 1e12;

void resultDay(sqlite3_context *ctx, const std::optional<double> &day)
{
    if (day)
        sqlite3_result_double(ctx, *day);
    else
        sqlite3_result_null(ctx);
}

// Adds count units of the interval to a date and gives a day number, or NULL when the date, the
// count or the result cannot be used.
void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Interval interval;
    if (!intervalOf(argv[0], interval)) {
        sqlite3_result_error(ctx, "DateAdd: неверный интервал", -1);
        return;
    }
    double day = 0;
    QDate date;
    qint64 ms = 0;
    // This is read before the NULL test; a NULL count reads as 0 here but is turned away on the
    // next line.
    const double count = sqlite3_value_double(argv[1]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || !dayNumberOf(argv[2], day) ||
        !splitDayNumber(day, date, ms) || !(std::fabs(count) <= maxCount)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The count is rounded to a whole number: 1.5 becomes 2.
    const qint64 n = std::llround(count);
    // Calendar steps go through int: bounded by the calendar's span in that unit.
    const auto within = [n](qint64 span) { return n >= -span && n <= span; };
    std::optional<double> result;
    switch (interval) {
    // The spans keep int(n) and int(n * 3) inside int: at most 120000 months.
    case Interval::Year:
        if (within(10000))
            result = composeDayNumber(date.addYears(int(n)), ms);
        break;
    case Interval::Quarter:
        if (within(40000))
            result = composeDayNumber(date.addMonths(int(n * 3)), ms);
        break;
    case Interval::Month:
        if (within(120000))
            result = composeDayNumber(date.addMonths(int(n)), ms);
        break;
    // Day of year and weekday add whole days, the same as Day.
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        result = composeDayNumber(date.addDays(n), ms);
        break;
    case Interval::Week:
        result = composeDayNumber(date.addDays(n * 7), ms);
        break;
    case Interval::Hour:
        // With |n| at most 1e12 the product stays below 3.6e18, inside 64 bits.
        result = addTime(date, ms, n * 3600000);
        break;
    case Interval::Minute:
        result = addTime(date, ms, n * 60000);
        break;
    case Interval::Second:
        result = addTime(date, ms, n * 1000);
        break;
    }
    resultDay(ctx, result);
}

// Counts boundaries crossed, not time elapsed: Year from 31 Dec 2023 to 1 Jan 2024 gives 1, and
// day intervals ignore the time of day.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Interval interval;
    if (!intervalOf(argv[0], interval)) {
        sqlite3_result_error(ctx, "DateDiff: неверный интервал", -1);
        return;
    }
    double from = 0, to = 0;
    QDate d1, d2;
    qint64 ms1 = 0, ms2 = 0;
    if (!dayNumberOf(argv[1], from) || !dayNumberOf(argv[2], to) ||
        !splitDayNumber(from, d1, ms1) || !splitDayNumber(to, d2, ms2)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 j1 = d1.toJulianDay(), j2 = d2.toJulianDay();
    qint64 result = 0;
    switch (interval) {
    case Interval::Year:
        result = d2.year() - d1.year();
        break;
    case Interval::Quarter:
        // Quarter numbers run on across years: from Dec 2023 (2023*4+3) to Jan 2024 (2024*4+0)
        // gives 1.
        result = (d2.year() * 4 + (d2.month() - 1) / 3) - (d1.year() * 4 + (d1.month() - 1) / 3);
        break;
    case Interval::Month:
        result = (d2.year() * 12 + d2.month()) - (d1.year() * 12 + d1.month());
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        result = j2 - j1;
        break;
    case Interval::Weekday: // whole seven-day spans
        // Integer division rounds toward zero: -13 days gives -1.
        result = (j2 - j1) / 7;
        break;
    case Interval::Week: // Sundays crossed; Julian day 6 is a Sunday
        // Shifting by one puts each Sunday on a multiple of 7: from Julian day 5 to day 6,
        // floorDiv gives 0 and then 1, so the result is 1.
        result = floorDiv(j2 + 1, 7) - floorDiv(j1 + 1, 7);
        break;
    case Interval::Hour:
        // Hour boundaries crossed; the minute and second cases below count the same way.
        result = (j2 * 24 + ms2 / 3600000) - (j1 * 24 + ms1 / 3600000);
        break;
    case Interval::Minute:
        result = (j2 * 1440 + ms2 / 60000) - (j1 * 1440 + ms1 / 60000);
        break;
    case Interval::Second:
        result = (j2 * 86400 + ms2 / 1000) - (j1 * 86400 + ms1 / 1000);
        break;
    }
    sqlite3_result_int64(ctx, result);
}

// --- LIKE ---------------------------------------------------------------------------------
//
// Both sides are folded to code points and compared. Most text is ASCII, Latin or Cyrillic,
// whose characters all sit below U+0800 (one or two UTF-8 bytes): those are folded through
// one table filled once; longer sequences take the full Unicode folding.

struct FoldTable {
    // The folded code point for every code point below U+0800.
    char32_t small[0x800];
    // For ASCII letters that some other character folds to (the long s, the Kelvin sign):
    // the first UTF-8 bytes of those characters.
    std::string foreignLeads[128];
    // Walks every code point once, on first use. ASCII letters are lowered directly; above that,
    // Qt's case folding is used, and every non-ASCII character that folds into ASCII has its UTF-8
    // lead byte recorded.
    FoldTable()
    {
        for (char32_t c = 0; c < 0x800; ++c)
            small[c] = (c < 128) ? ((c >= 'A' && c <= 'Z') ? c + 32 : c)
                                 : char32_t(QChar::toCaseFolded(c));
        for (char32_t c = 128; c <= 0x10FFFF; ++c) {
            const char32_t folded = c < 0x800 ? small[c] : char32_t(QChar::toCaseFolded(c));
            if (folded < 128)
                foreignLeads[folded].push_back(char(c < 0x800     ? 0xC0 | (c >> 6)
                                                    : c < 0x10000 ? 0xE0 | (c >> 12)
                                                                  : 0xF0 | (c >> 18)));
        }
    }
};

const FoldTable &foldTable()
{
    // Built on the first call; C++ makes that initialisation thread-safe.
    static const FoldTable table;
    return table;
}

// Decodes UTF-8 leniently (a stray byte stands for itself) and folds case into out, which
// must hold n code points; stops after limit code points. Returns how many were written.
size_t decodeFolded(const unsigned char *s, size_t n, char32_t *out, size_t limit = size_t(-1))
{
    const char32_t *small = foldTable().small;
    const unsigned char *end = s + n;
    char32_t *o = out;
    // Stops at whichever comes first, limit or n code points; no more code points can come out
    // than there are bytes.
    char32_t *const stop = limit < n ? out + limit : out + n;
    while (s < end && o < stop) {
        const unsigned char b = *s;
        if (b < 0x80) {
            *o++ = small[b];
            ++s;
            continue;
        }
        // A well-formed two-byte sequence (lead byte from C2 to DF) needs only the table; C0 and
        // C1 fall through to the general path.
        if (b >= 0xC2 && b < 0xE0 && s + 1 < end && (s[1] & 0xC0) == 0x80) {
            *o++ = small[((b & 0x1F) << 6) | (s[1] & 0x3F)];
            s += 2;
            continue;
        }
        int extra = 0;
        char32_t c = b;
        if (b >= 0xF0 && b < 0xF8) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0 && b < 0xE0) {
            c = b & 0x1F;
            extra = 1;
        }
        // A stray continuation byte or a byte from F8 up has no trailing bytes and counts as
        // invalid.
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (s + k >= end || (s[k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[k] & 0x3F);
        }
        // On a broken sequence the lead byte stands for itself as a code point and decoding moves
        // on by one byte.
        if (!ok) {
            c = b;
            extra = 0;
        }
        *o++ = c < 0x800 ? small[c] : char32_t(QChar::toCaseFolded(c));
        s += extra + 1;
    }
    return size_t(o - out);
}

// A thread's scratch buffer of folded code points, grown as needed and never shrunk.
char32_t *scratch(size_t n)
{
    // Reused by every call on the same thread; a pointer from an earlier call is no longer valid
    // after a larger request.
    thread_local std::vector<char32_t> buffer;
    if (buffer.size() < n)
        buffer.resize(std::max(n, size_t(256)));
    return buffer.data();
}

// A LIKE pattern compiled from folded code points; it is made once and kept with the statement.
struct Pattern {
    enum Kind : char32_t { Literal, One, Many };
    struct Piece {
        Kind kind;
        char32_t ch;
    };
    // Patterns made of one run of literal characters and at most a "%" on either side are
    // matched by plain comparison.
    enum Shape { Exact, Prefix, Suffix, Contains, General };
    std::vector<Piece> pieces;
    std::u32string literal;
    Shape shape = General;
    // The literal is ASCII: found among the bytes, it is found among the characters, since
    // an ASCII byte is always a character of its own.
    bool asciiLiteral = false;
    std::string asciiBytes;
    // The first bytes of the other characters that fold to one of its letters: only a text
    // holding one of them needs a second look when the bytes do not match.
    bool foreignLead[256] = {};
    // Taken from the folded ESCAPE argument, so escape 'X' acts the same as 'x'.
    char32_t escape = 0;
    bool hasEscape = false;
};

// Strips one leading and one trailing Many and wants only literals between them. "abc" is Exact,
// "abc%" Prefix, "%abc" Suffix, "%abc%" Contains and "a_c" General; "%" alone is Suffix with an
// empty literal, which matches every text.
Pattern::Shape shapeOf(const std::vector<Pattern::Piece> &pieces, std::u32string &literal)
{
    size_t first = 0, last = pieces.size();
    const bool leading = first < last && pieces[first].kind == Pattern::Many;
    if (leading)
        ++first;
    const bool trailing = first < last && pieces[last - 1].kind == Pattern::Many;
    if (trailing)
        --last;
    for (size_t i = first; i < last; ++i) {
        if (pieces[i].kind != Pattern::Literal)
            return Pattern::General;
        literal.push_back(pieces[i].ch);
    }
    if (leading)
        return trailing ? Pattern::Contains : Pattern::Suffix;
    return trailing ? Pattern::Prefix : Pattern::Exact;
}

// The pattern is folded the same way as the text, so the comparison ignores case. The escape
// character makes the next character literal; as the last character it counts as an ordinary one.
Pattern *compilePattern(sqlite3_value *value, bool hasEscape, char32_t escape)
{
    auto *pattern = new Pattern;
    pattern->hasEscape = hasEscape;
    pattern->escape = escape;
    const size_t n = size_t(sqlite3_value_bytes(value));
    std::u32string text(n, U'\0');
    text.resize(decodeFolded(sqlite3_value_text(value), n, text.data()));
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (hasEscape && c == escape && i + 1 < text.size()) {
            pattern->pieces.push_back({Pattern::Literal, text[++i]});
        } else if (c == U'%') {
            // A run of "%" becomes a single Many.
            if (pattern->pieces.empty() || pattern->pieces.back().kind != Pattern::Many)
                pattern->pieces.push_back({Pattern::Many, 0});
        } else if (c == U'_') {
            pattern->pieces.push_back({Pattern::One, 0});
        } else {
            pattern->pieces.push_back({Pattern::Literal, c});
        }
    }
    pattern->shape = shapeOf(pattern->pieces, pattern->literal);
    // Only shapes other than General start as ASCII, and the first literal character at or above
    // 128 clears the flag.
    pattern->asciiLiteral = pattern->shape != Pattern::General;
    for (const char32_t c : pattern->literal) {
        if (c >= 128) {
            pattern->asciiLiteral = false;
            break;
        }
        pattern->asciiBytes.push_back(char(c));
        // Marks the UTF-8 lead bytes of the non-ASCII characters that fold to this letter.
        for (const char lead : foldTable().foreignLeads[c])
            pattern->foreignLead[static_cast<unsigned char>(lead)] = true;
    }
    return pattern;
}

// Walks pattern and text together and remembers the last "%" and where it began. On a mismatch,
// that "%" takes one more character and matching goes on. For "a%c" against "abxc", "%" takes "b",
// fails at "x", takes "bx", and "c" matches.
bool matchesGeneral(const Pattern &pattern, const char32_t *s, size_t n)
{
    const auto &p = pattern.pieces;
    size_t pi = 0, si = 0, starP = size_t(-1), starS = 0;
    while (si < n) {
        if (pi < p.size() &&
            (p[pi].kind == Pattern::One || (p[pi].kind == Pattern::Literal && p[pi].ch == s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi].kind == Pattern::Many) {
            starP = pi++;
            starS = si;
        } else if (starP != size_t(-1)) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi].kind == Pattern::Many)
        ++pi;
    return pi == p.size();
}

// Looks for the first character, then compares the rest; an empty literal is always found.
bool contains(const char32_t *s, size_t n, const std::u32string &literal)
{
    const size_t m = literal.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char32_t first = literal[0];
    const char32_t *rest = literal.data() + 1;
    for (size_t i = 0, last = n - m; i <= last; ++i) {
        if (s[i] == first && std::char_traits<char32_t>::compare(s + i + 1, rest, m - 1) == 0)
            return true;
    }
    return false;
}

// The ASCII literal among the bytes, letter case ignored.
bool containsAscii(const unsigned char *s, size_t n, const std::string &literal)
{
    // The text's bytes are folded through the table, so an upper-case ASCII letter meets its
    // lower-case form in the literal.
    const size_t m = literal.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char32_t *small = foldTable().small;
    const unsigned char first = static_cast<unsigned char>(literal[0]);
    for (size_t i = 0, last = n - m; i <= last; ++i) {
        if (small[s[i]] != first)
            continue;
        size_t k = 1;
        while (k < m && small[s[i + k]] == static_cast<unsigned char>(literal[k]))
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// True as soon as any byte is one of the marked lead bytes.
bool hasLeadOf(const unsigned char *s, size_t n, const bool *leads)
{
    for (size_t i = 0; i < n; ++i) {
        if (leads[s[i]])
            return true;
    }
    return false;
}

// For an ASCII Contains pattern the raw bytes are searched first. A miss is final unless the text
// holds a character that folds into one of the literal's letters (the Kelvin sign for "k", say);
// only then is the text decoded.
bool matches(const Pattern &pattern, const unsigned char *bytes, size_t byteCount)
{
    if (pattern.shape == Pattern::Contains && pattern.asciiLiteral) {
        if (containsAscii(bytes, byteCount, pattern.asciiBytes))
            return true;
        if (!hasLeadOf(bytes, byteCount, pattern.foreignLead))
            return false;
    }
    const std::u32string &lit = pattern.literal;
    const size_t m = lit.size();
    // A prefix needs only its own length of the text; an exact match one more to see the end.
    const size_t limit = pattern.shape == Pattern::Prefix  ? m
                         : pattern.shape == Pattern::Exact ? m + 1
                                                           : size_t(-1);
    // Only as many code points as the shape needs are decoded, and never more than there are
    // bytes.
    char32_t *s = scratch(std::min(byteCount, limit));
    const size_t n = decodeFolded(bytes, byteCount, s, limit);
    switch (pattern.shape) {
    case Pattern::Exact:
        return n == m && std::char_traits<char32_t>::compare(s, lit.data(), m) == 0;
    case Pattern::Prefix:
        return n >= m && std::char_traits<char32_t>::compare(s, lit.data(), m) == 0;
    case Pattern::Suffix:
        // The literal is compared against the last m decoded code points.
        return n >= m && std::char_traits<char32_t>::compare(s + n - m, lit.data(), m) == 0;
    case Pattern::Contains:
        return contains(s, n, lit);
    case Pattern::General:
        break;
    }
    return matchesGeneral(pattern, s, n);
}

bool matchesValue(const Pattern &pattern, sqlite3_value *value)
{
    // The value is read as text, so a number is matched in its text form.
    const unsigned char *text = sqlite3_value_text(value);
    return matches(pattern, text, size_t(sqlite3_value_bytes(value)));
}

// Arguments arrive as pattern, then text, then an optional escape; a NULL in any of them makes the
// result NULL.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    bool hasEscape = false;
    char32_t escape = 0;
    if (argc == 3) {
        const size_t n = size_t(sqlite3_value_bytes(argv[2]));
        std::u32string e(n, U'\0');
        e.resize(decodeFolded(sqlite3_value_text(argv[2]), n, e.data()));
        // The escape must decode to exactly one code point.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        hasEscape = true;
        escape = e[0];
    }
    // A compiled pattern is kept as auxiliary data on argument 0; it is used again only while its
    // escape matches this call's.
    auto *pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern || pattern->hasEscape != hasEscape || pattern->escape != escape) {
        pattern = compilePattern(argv[0], hasEscape, escape);
        // The engine takes ownership with this deleter and may delete it at once, so it is read
        // back to find out whether it was kept.
        sqlite3_set_auxdata(ctx, 0, pattern, [](void *p) { delete static_cast<Pattern *>(p); });
        pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) { // the engine could not keep it
            // The fallback pattern serves this one row and is freed on return.
            std::unique_ptr<Pattern> once(compilePattern(argv[0], hasEscape, escape));
            sqlite3_result_int(ctx, matchesValue(*once, argv[1]) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, matchesValue(*pattern, argv[1]) ? 1 : 0);
}

// A user's level on a catalogue object: _Right_Objects.Level, full right (2) without a row.
void fnGetRightForObject(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Runs on the same connection as the calling statement and prepares the query again on each
    // call.
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "select Level from _Right_Objects where object_id = ? and user_id = ?", -1, &stmt,
        nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_bind_value(stmt, 1, argv[0]);
    sqlite3_bind_value(stmt, 2, argv[1]);
    rc = sqlite3_step(stmt);
    // The Level of the first matching row is returned as it is; no row gives 2, and a failed step
    // is an SQL error.
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_int(ctx, 2);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(stmt);
}

} // namespace

// Registers each entry in turn and stops at the first failure, returning its code; entries already
// registered stay in place. A name listed with two arities is registered once for each.
int registerJetFunctions(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Date() and Now() read the clock once per run of a statement, as the desktop database
    // does for a function without field arguments: every row of one answer sees the same
    // moment, and the holder column does not read the clock for each lending row. Declared
    // deterministic, the engine computes them once before the first row.
    const int clock = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Not marked deterministic, because the result depends on table contents that can change
    // between calls.
    const int reads = SQLITE_UTF8;
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    const struct {
        const char *name;
        int args;
        int flags;
        Fn fn;
    } functions[] = {
        {"switch", -1, pure, fnSwitch},
        {"cdate", 1, pure, fnCDate},
        {"date", 0, clock, fnDate},
        {"now", 0, clock, fnNow},
        {"year", 1, pure, fnDatePart<0>},
        {"month", 1, pure, fnDatePart<1>},
        {"day", 1, pure, fnDatePart<2>},
        {"int", 1, pure, fnInt},
        {"jetisnull", 1, pure, fnIsNull},
        {"jetisnull", 2, pure, fnIsNull},
        {"nz", 1, pure, fnNz},
        {"nz", 2, pure, fnNz},
        {"dateadd", 3, pure, fnDateAdd},
        {"datediff", 3, pure, fnDateDiff},
        {"like", 2, pure, fnLike},
        {"like", 3, pure, fnLike},
        {"_getrightforobject", 2, reads, fnGetRightForObject},
    };
    for (const auto &f : functions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, f.flags, nullptr, f.fn,
                                                  nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace db
