/*
 * Six fuzz entry functions each take raw input bytes, drive one parser or routine, and check
 * properties of its result through fail(). fail() runs an optional installed handler, then prints
 * the message and aborts. Most entries read the input as one UTF-8 text. The date target instead
 * pulls bytes, 64-bit words and byte runs through Reader, and Reader yields zeros once the input
 * runs out. That target shares one in-memory SQLite database and its prepared statements across
 * the whole process, resetting each statement around every use. targets() lists the entries by
 * name, and findEntry looks one up.
 */
#include "FuzzEntries.h"

#include "filter/BitFilterCondition.h"
#include "filter/DateFilterCondition.h"
#include "filter/LinkFilterCondition.h"
#include "filter/MultiDateFilterCondition.h"
#include "filter/NumericFilterCondition.h"
#include "filter/TextFilterCondition.h"
#include "meta/ResultIDs.h"
#include "meta/SqlText.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver.h"
#include "platform/db/JetDate.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqliteFunctions.h"
#include "shell/ConnectionParams.h"
#include "shell/Des.h"
#include "shell/StoredConnection.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <type_traits>

namespace fuzz {

namespace {

// Held in a function-local static so it is built on first use. An empty function means no handler
// is installed, and fail() then only prints and aborts.
std::function<void(const std::string &)> &failureHandler()
{
    static std::function<void(const std::string &)> handler;
    return handler;
}

// QString::fromUtf8 replaces invalid sequences, so any byte input yields some text.
QString utf8(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Caps what a failure message quotes at 200 UTF-16 units, so a huge input does not flood the
// report.
std::string show(const QString &text)
{
    return text.left(200).toStdString();
}

// Reads structured values off the input; an exhausted input reads as zeros.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_p(data), m_end(data + size) {}
    bool atEnd() const { return m_p >= m_end; }
    // Past the end each call returns 0 without advancing, so a short input still reaches every
    // branch, and does so deterministically.
    std::uint8_t byte() { return m_p < m_end ? *m_p++ : 0; }
    // Big-endian: the first byte read becomes the top 8 bits. For example, bytes 01 02 followed by
    // an exhausted input give 0x0102000000000000.
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Returns at most what remains. Asking for 40 with 10 bytes left gives those 10 and leaves the
    // reader at its end, and size_t(-1) takes the whole rest.
    QByteArray bytes(std::size_t n)
    {
        n = std::min<std::size_t>(n, std::size_t(m_end - m_p));
        QByteArray out(reinterpret_cast<const char *>(m_p), qsizetype(n));
        m_p += n;
        return out;
    }

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
};

} // namespace

// The handler may leave by throwing. If it returns instead, the message is printed and the process
// aborts, which libFuzzer reports as a crash.
void fail(const std::string &what)
{
    if (failureHandler())
        failureHandler()(what);
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what.c_str());
    std::abort();
}

// Passing an empty function removes the handler again.
void setFailureHandler(std::function<void(const std::string &)> handler)
{
    failureHandler() = std::move(handler);
}

// --- Identifier sets ---------------------------------------------------------------------

int resultIdsFromText(const std::uint8_t *data, std::size_t size)
{
    // Four properties of a set read from arbitrary text: its items strictly increase, its count
    // stays within its capacity, an empty set writes an empty text, and a non-empty set's text
    // reads back unchanged.
    TResultIDs ids;
    ids.FromText(utf8(data, size));
    // Strictly increasing neighbours prove both order and the absence of duplicates in one pass. A
    // set of 0 or 1 items skips the loop.
    for (int i = 1; i < ids.GetCount(); ++i)
        if (ids.GetItem(i - 1) >= ids.GetItem(i))
            fail("ids not sorted and unique");
    if (ids.Capacity() < ids.GetCount())
        fail("count beyond capacity");
    const QString text = ids.AsText();
    if (ids.GetCount() == 0) {
        if (!text.isEmpty())
            fail("empty set with a list text");
        return 0;
    }
    // A fresh set read from the written text must write the identical text, not merely reach the
    // same count.
    TResultIDs again;
    again.FromText(text);
    if (again.GetCount() != ids.GetCount() || again.AsText() != text)
        fail("list text does not read back: " + show(text));
    return 0;
}

// --- Stored-string cipher ----------------------------------------------------------------

int storedStringDecipher(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same key is used for every input, derived from the built-in constant.
    const QByteArray key = CipherKeyFrom(QByteArray(BuiltInCipherConstant));
    const QByteArray plain = des::decrypt(key, bytes);
    // Rounds the length up to whole 8-byte blocks: 13 bytes give (13+7)/8*8 = 16, 16 gives 16, and
    // 0 gives 0.
    const qsizetype padded = (bytes.size() + 7) / 8 * 8;
    if (plain.size() != padded)
        fail("deciphered length is not the padded length");
    // Enciphering the deciphered blocks must return the input with zero bytes appended up to the
    // block boundary, for example 13 bytes plus 3 zeros.
    if (des::encrypt(key, plain) != bytes + QByteArray(padded - bytes.size(), '\0'))
        fail("enciphering the deciphered blocks does not give them back");

    // An empty result counts as refused. Only accepted texts must encipher back, and to exactly
    // the input bytes, with no padding allowed in this comparison.
    const QString text = storedconnection::decipherText(bytes);
    if (!text.isEmpty() && Encipher(text) != bytes)
        fail("an accepted stored string does not encipher back: " + show(text));
    return 0;
}

// --- Filter conditions -------------------------------------------------------------------

namespace {

// Every condition reads and writes this one qualified field, so texts written by one condition
// name the same field that another reads.
const QString FieldName = QStringLiteral("[Table_0].[Field]");

// A fixed day instead of the current date, so conditions relative to today write the same text on
// every run.
QDate fixedToday()
{
    return QDate(2024, 5, 17);
}

// Chosen at compile time: conditions constructible from a DateFilterCondition::Clock get
// fixedToday, and the rest use their default constructor.
template <class Condition> std::unique_ptr<Condition> make()
{
    if constexpr (std::is_constructible_v<Condition, filter::DateFilterCondition::Clock>)
        return std::make_unique<Condition>(fixedToday);
    else
        return std::make_unique<Condition>();
}

// A condition read from any text either refuses it with FilterTextError or holds a state
// whose own text reads back into a fresh condition without complaint and writes itself
// again unchanged. (Flags without a condition, "Инверсия" alone, are not in the text.)
template <class Condition> void readBack(const QString &text, const char *kind)
{
    auto condition = make<Condition>();
    condition->FieldName = FieldName;
    try {
        // FilterTextError is the accepted way to refuse the input. Any other exception escapes and
        // ends the run.
        condition->SetSaveText(text);
    } catch (const filter::FilterTextError &) {
        return;
    }
    const QString written = condition->GetFilterText();
    // An active condition must write a non-empty text, and an inactive one an empty text.
    if (condition->IsActive() == written.isEmpty())
        fail(std::string(kind) +
             ": active and empty text disagree: " + show(condition->Describe()));
    auto again = make<Condition>();
    again->FieldName = FieldName;
    try {
        // A refusal here is a breach, unlike a refusal of the original input above.
        again->SetSaveText(written);
    } catch (const filter::FilterTextError &error) {
        fail(std::string(kind) + ": its own text is refused: " + show(written) + " (" +
             show(error.message()) + ")");
    }
    // Compared as texts, not states, so two states that write the same text count as equal.
    if (again->GetFilterText() != written)
        fail(std::string(kind) + ": its own text reads back as another: " + show(written) + " -> " +
             show(again->GetFilterText()));
}

} // namespace

int filterConditionReadBack(const std::uint8_t *data, std::size_t size)
{
    // The same text is offered to all six condition kinds in turn, and the first breach stops the
    // run.
    const QString text = utf8(data, size);
    readBack<filter::NumericFilterCondition>(text, "number");
    readBack<filter::TextFilterCondition>(text, "text");
    readBack<filter::BitFilterCondition>(text, "yes/no");
    readBack<filter::LinkFilterCondition>(text, "link");
    readBack<filter::DateFilterCondition>(text, "date");
    readBack<filter::MultiDateFilterCondition>(text, "several dates");
    return 0;
}

// --- SQL texts ---------------------------------------------------------------------------

int sqlText(const std::uint8_t *data, std::size_t size)
{
    const QString text = utf8(data, size);
    QString joined;
    // Concatenated in order, the token texts must rebuild the input, so no character is dropped,
    // repeated or reordered.
    for (const db::SqlToken &token : db::tokenizeSql(text))
        joined += token.text;
    if (joined != text)
        fail("tokens do not make up the text");
    // The result is discarded: this call is exercised only for crashes.
    db::sqlParameterNames(text);

    // Stripping must be idempotent, so a second pass over stripped text changes nothing.
    const QString stripped = StripComments(text);
    if (StripComments(stripped) != stripped)
        fail("stripping comments twice changes the text: " + show(text));

    try {
        // For a 10-character input the bound is 16·10 + 1048576 + 256 = 1048992 characters.
        const QString translated = db::JetTranslator::translateText(text);
        // _GetRightRows grows by its fixed sub-select; aliases by at most the limit.
        if (translated.size() > 16 * text.size() + (1 << 20) + 256)
            fail("translation grew beyond its bound");
    } catch (const db::DbError &) {
        // refused as too long: a message for the user, not a failure
    }
    return 0;
}

// --- Date functions ----------------------------------------------------------------------

namespace {

// The largest DateDiff of the range: seconds from 0001-01-01 to 9999-12-31 23:59:59.
constexpr double MaxDifference = 315537897600.0;

// The range as a linear count of days from day zero: 0001-01-01 00:00 up to (not including)
// 10000-01-01 00:00.
constexpr double FirstMoment = -693593.0;
constexpr double EndMoment = 2958466.0;

// A day number as a linear count of days: Jet writes the days before day zero with a
// negative whole part and a positive time, so -1.25 is 1899-12-29 06:00, 0.75 days before.
double linearDays(double day)
{
    const double whole = std::trunc(day);
    return whole + std::fabs(day - whole);
}

enum class Side { Inside, Outside, Edge };
// The tolerance carves an Edge band of that width on each side of both ends, where either answer
// is accepted. With tolerance 0 there is no band, so every finite moment in [FirstMoment,
// EndMoment) is Inside. NaN and infinities are Outside.
Side sideOf(double moment, double tolerance)
{
    if (!std::isfinite(moment) || moment < FirstMoment - tolerance ||
        moment >= EndMoment + tolerance)
        return Side::Outside;
    if (moment >= FirstMoment + tolerance && moment < EndMoment - tolerance)
        return Side::Inside;
    return Side::Edge;
}

// Statements are indexed as dateFunctions picks them: 0 CDate, 1 Year, 2 Month, 3 Day, 4 DateAdd,
// 5 DateDiff, matching its names array.
struct DateDatabase {
    sqlite3 *db = nullptr;
    sqlite3_stmt *statements[6] = {};
    sqlite3_stmt *real = nullptr; // a text as the engine reads it as a number
    DateDatabase()
    {
        // The Jet functions must be registered before preparing, because SQLite rejects a
        // statement that names an unknown function at prepare time.
        if (sqlite3_open(":memory:", &db) != SQLITE_OK || db::registerJetFunctions(db) != SQLITE_OK)
            fail("cannot open the in-memory database");
        // realOf reuses this statement to read a count given as text the way SQLite converts it.
        if (sqlite3_prepare_v2(db, "select cast(?1 as real)", -1, &real, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(db));
        const char *texts[] = {"select CDate(?1)",           "select Year(?1)",
                               "select Month(?1)",           "select Day(?1)",
                               "select DateAdd(?1, ?2, ?3)", "select DateDiff(?1, ?2, ?3)"};
        for (int i = 0; i < 6; ++i)
            if (sqlite3_prepare_v2(db, texts[i], -1, &statements[i], nullptr) != SQLITE_OK)
                fail(sqlite3_errmsg(db));
    }
};

DateDatabase &dateDatabase()
{
    static DateDatabase database;
    return database;
}

// Reinterprets the 64 bits as a double, so inputs reach NaN, infinities, subnormals and negative
// zero.
double doubleOf(std::uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// What was bound, to tell what the function should make of it.
struct Argument {
    enum Kind { Null, Number, Text } kind = Null;
    double number = 0;
    QByteArray text;
    // The day number the functions read: a number as it is, a text through the date parser.
    std::optional<double> day() const
    {
        if (kind == Number)
            return number;
        if (kind == Text)
            return db::parseDayNumber(text.constData(), int(text.size()));
        return std::nullopt;
    }
};

Argument bindText(sqlite3_stmt *statement, int index, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the QByteArray may go away before the step.
    sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    return {Argument::Text, 0, text};
}

Argument bindNumber(sqlite3_stmt *statement, int index, double number)
{
    sqlite3_bind_double(statement, index, number);
    return {Argument::Number, number, {}};
}

// One argument: Null, an integer, any double, raw text, a number or date written as text,
// or a day number near the range.
Argument bindValue(sqlite3_stmt *statement, int index, Reader &in)
{
    // Seven kinds chosen by one byte. Case 1 binds a true SQLite integer but records it as a
    // Number, so day() treats it like a bound double.
    switch (in.byte() % 7) {
    case 0:
        sqlite3_bind_null(statement, index);
        return {};
    case 1: {
        const auto integer = sqlite3_int64(in.u64());
        sqlite3_bind_int64(statement, index, integer);
        return {Argument::Number, double(integer), {}};
    }
    case 2:
        return bindNumber(statement, index, doubleOf(in.u64()));
    case 3:
        // Up to 39 raw bytes taken from the input, which need not be UTF-8 or a date.
        return bindText(statement, index, in.bytes(in.byte() % 40));
    case 4:
        // 17 significant digits write any finite double so that it reads back to the same value.
        return bindText(statement, index, QByteArray::number(doubleOf(in.u64()), 'g', 17));
    case 5: {
        // The fields run past their valid ranges: year 0–10000, month 0–13, day 0–32, hour 0–24,
        // minute and second 0–60. This also produces impossible dates such as month 13 or hour 24.
        const int year = int(in.u64() % 10001);
        const int month = in.byte() % 14, day = in.byte() % 33;
        const int hour = in.byte() % 25, minute = in.byte() % 61, second = in.byte() % 61;
        return bindText(statement, index,
                        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                                          minute, second)
                            .toLatin1());
    }
    default:
        // u64 % 3652200 gives 0..3652199, so subtracting 693600 spans -693600..2958599, slightly
        // past FirstMoment and EndMoment on each side. A fraction in [0, 1) with 8 decimals is
        // then added.
        return bindNumber(statement, index,
                          double(std::int64_t(in.u64() % 3652200)) - 693600.0 +
                              double(in.u64() % 100000000) / 1e8);
    }
}

// The intervals: the days one step of DateAdd and one unit of DateDiff stand for (calendar
// ones on average; "w" adds days but counts weeks), and how far a result may stray from the
// linear estimate (days for DateAdd, units for DateDiff).
struct Interval {
    const char *name;
    double addDays;
    double diffDays;
    double addTolerance;
    double diffTolerance;
};
// Calendar units allow 5 days of drift for DateAdd and up to 1.2 units for DateDiff, since real
// lengths differ from the averages. Fixed units allow 3e-8 days (about 2.6 ms) for DateAdd and
// 1.01 units for DateDiff.
const Interval intervals[] = {
    {"yyyy", 365.2425, 365.2425, 5, 1.1},
    {"q", 91.310625, 91.310625, 5, 1.1},
    {"m", 30.436875, 30.436875, 5, 1.2},
    {"y", 1, 1, 3e-8, 1.01},
    {"d", 1, 1, 3e-8, 1.01},
    {"w", 1, 7, 3e-8, 1.01},
    {"ww", 7, 7, 3e-8, 1.01},
    {"h", 1.0 / 24, 1.0 / 24, 3e-8, 1.01},
    {"n", 1.0 / 1440, 1.0 / 1440, 3e-8, 1.01},
    {"s", 1.0 / 86400, 1.0 / 86400, 3e-8, 1.01},
    {"D", 1, 1, 3e-8, 1.01},
};
constexpr int IntervalCount = int(sizeof intervals / sizeof intervals[0]);

// An index into intervals, or -1 for a name no function knows, -2 for Null.
int bindInterval(sqlite3_stmt *statement, Reader &in)
{
    // IntervalCount + 2 outcomes. With 11 intervals, byte % 13 gives 0..10 for a name, 11 for the
    // unknown name "x" and 12 for Null.
    const int pick = in.byte() % (IntervalCount + 2);
    if (pick == IntervalCount + 1) {
        sqlite3_bind_null(statement, 1);
        return -2;
    }
    // SQLITE_STATIC is enough because both the table's names and the literal live for the whole
    // program.
    sqlite3_bind_text(statement, 1, pick < IntervalCount ? intervals[pick].name : "x", -1,
                      SQLITE_STATIC);
    return pick < IntervalCount ? pick : -1;
}

// Quotes the returned value in SQLite's text form, or as Null, in the failure message.
[[noreturn]] void wrong(const char *function, const std::string &what, sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    fail(std::string(function) + ": " + what + " (got " + (text ? text : "Null") + ")");
}

// A date result must be Null or a REAL whose linear day lies in [FirstMoment, EndMoment).
// Tolerance 0 makes both ends exact.
void checkDay(sqlite3_value *value, const char *function)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return;
    if (sqlite3_value_type(value) != SQLITE_FLOAT)
        wrong(function, "a date that is not a day number", value);
    if (sideOf(linearDays(sqlite3_value_double(value)), 0) != Side::Inside)
        wrong(function, "a date outside the range", value);
}

// Null passes. Anything else must be an INTEGER between low and high inclusive.
void checkInteger(sqlite3_value *value, const char *function, double low, double high)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return;
    if (sqlite3_value_type(value) != SQLITE_INTEGER)
        wrong(function, "not an integer", value);
    const double v = double(sqlite3_value_int64(value));
    if (v < low || v > high)
        wrong(function, "out of its range", value);
}

// A date in: Null outside the range (a date on its very edge may go either way).
void checkNullOutside(sqlite3_value *value, const char *function, const Argument &argument)
{
    // Only a date clearly outside the range forces Null. A missing day, an Inside day and an Edge
    // day are left to the other checks.
    const auto day = argument.day();
    if (day && sideOf(linearDays(*day), 3e-8) == Side::Outside &&
        sqlite3_value_type(value) != SQLITE_NULL)
        wrong(function, "a value for a date outside the range", value);
}

// A text count as the function reads it.
double realOf(const QByteArray &text)
{
    // Reset before binding in case a previous step left state, and again afterwards so no read
    // stays open. A step that yields no row reads as 0. SQLITE_STATIC holds because the bytes
    // outlive the step.
    sqlite3_stmt *statement = dateDatabase().real;
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    const double value =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_double(statement, 0) : 0;
    sqlite3_reset(statement);
    return value;
}

void checkDateAdd(sqlite3_value *value, int interval, const Argument &count, const Argument &date)
{
    // The result's form is checked first. The value itself is compared only once both count and
    // date are known and the date is inside the range.
    checkDay(value, "DateAdd");
    const auto day = date.day();
    // A Null count, or a date with no day number, must give Null.
    if (count.kind == Argument::Null || !day) {
        if (sqlite3_value_type(value) != SQLITE_NULL)
            wrong("DateAdd", "a value without a count or a date", value);
        return;
    }
    checkNullOutside(value, "DateAdd", date);
    if (sideOf(linearDays(*day), 3e-8) != Side::Inside)
        return;
    const Interval &unit = intervals[interval];
    const double c = count.kind == Argument::Number ? count.number : realOf(count.text);
    // The count is rounded to a whole number, so 2.6 months becomes 3 and adds about 91.31 days.
    // Beyond ±1e12 it becomes ±1e300, which puts the sum far outside the range rather than
    // overflowing llround.
    const double n = std::fabs(c) <= 1e12 ? double(std::llround(c)) : std::copysign(1e300, c);
    const double expected = linearDays(*day) + n * unit.addDays;
    // Outside must give Null. Inside must give a day within the interval's add tolerance of the
    // estimate, so one "d" added to 0.5 expects 1.5 ± 3e-8. Edge accepts any result.
    switch (sideOf(expected, unit.addTolerance)) {
    case Side::Outside:
        if (sqlite3_value_type(value) != SQLITE_NULL)
            wrong("DateAdd", "a value for a sum outside the range", value);
        break;
    case Side::Inside:
        if (sqlite3_value_type(value) != SQLITE_FLOAT ||
            std::fabs(linearDays(sqlite3_value_double(value)) - expected) > unit.addTolerance)
            wrong("DateAdd", "not the sum, about " + std::to_string(expected), value);
        break;
    case Side::Edge:
        break;
    }
}

void checkDateDiff(sqlite3_value *value, int interval, const Argument &from, const Argument &to)
{
    // Any non-Null result must be a whole number of units no larger in magnitude than
    // MaxDifference.
    checkInteger(value, "DateDiff", -MaxDifference, MaxDifference);
    const auto a = from.day(), b = to.day();
    // A missing day in either argument must give Null.
    if (!a || !b) {
        if (sqlite3_value_type(value) != SQLITE_NULL)
            wrong("DateDiff", "a value without two dates", value);
        return;
    }
    checkNullOutside(value, "DateDiff", from);
    checkNullOutside(value, "DateDiff", to);
    if (sideOf(linearDays(*a), 3e-8) != Side::Inside ||
        sideOf(linearDays(*b), 3e-8) != Side::Inside)
        return;
    const Interval &unit = intervals[interval];
    // A linear estimate in units: from 0 to 14 with "w" or "ww" expects 14/7 = 2, and the result
    // may differ by at most 1.01.
    const double expected = (linearDays(*b) - linearDays(*a)) / unit.diffDays;
    if (sqlite3_value_type(value) != SQLITE_INTEGER ||
        std::fabs(double(sqlite3_value_int64(value)) - expected) > unit.diffTolerance)
        wrong("DateDiff", "not the difference, about " + std::to_string(expected), value);
}

// The moment a day number stands for is kept by a round trip through its day number.
void checkHelpers(double day)
{
    // fromDayNumber must be valid exactly when dayNumberInRange accepts the day. For a valid
    // moment, the round trip, split and compose must all agree.
    const QDateTime moment = db::fromDayNumber(day);
    if (moment.isValid() != db::dayNumberInRange(day))
        fail("fromDayNumber and dayNumberInRange disagree");
    if (!moment.isValid())
        return;
    if (moment.date() < db::firstDate() || moment.date() > db::lastDate())
        fail("fromDayNumber outside the range");
    if (db::fromDayNumber(db::toDayNumber(moment)) != moment)
        fail("a moment does not survive its day number: " + std::to_string(day));
    QDate date;
    qint64 ms = 0;
    // splitDayNumber must accept every day that fromDayNumber takes, and its date and milliseconds
    // must compose to the same number that toDayNumber gives.
    if (!db::splitDayNumber(day, date, ms))
        fail("splitDayNumber refuses a day fromDayNumber takes");
    if (db::composeDayNumber(date, ms) != db::toDayNumber(moment))
        fail("composeDayNumber differs from toDayNumber");
}

} // namespace

int dateFunctions(const std::uint8_t *data, std::size_t size)
{
    Reader in(data, size);
    DateDatabase &database = dateDatabase();
    // One byte picks the function, and its index selects both the statement and the entry in
    // names.
    const int function = in.byte() % 6;
    static const char *const names[] = {"CDate", "Year", "Month", "Day", "DateAdd", "DateDiff"};
    sqlite3_stmt *statement = database.statements[function];
    // Clearing bindings keeps arguments bound by a previous input from carrying into this call.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    int interval = 0;
    Argument first, second;
    if (function < 4) {
        first = bindValue(statement, 1, in);
    } else {
        // The interval binds to ?1 and the two values to ?2 and ?3, matching both DateAdd(?1, ?2,
        // ?3) and DateDiff.
        interval = bindInterval(statement, in);
        first = bindValue(statement, 2, in);
        second = bindValue(statement, 3, in);
    }
    const int rc = sqlite3_step(statement);
    // Anything but SQLITE_ROW counts as the function raising an error.
    const bool raised = rc != SQLITE_ROW;
    // CDate of a text that is no date and an unknown interval raise; nothing else does.
    const bool mustRaise = (function == 0 && first.kind == Argument::Text && !first.day()) ||
                           (function >= 4 && interval < 0);
    // Both directions fail: an error that was predicted but did not come, and an error that was
    // not predicted.
    if (raised != mustRaise)
        fail(std::string(names[function]) +
             (raised ? std::string(" raised: ") + sqlite3_errmsg(database.db)
                     : std::string(" did not raise")));
    if (!raised) {
        sqlite3_value *value = sqlite3_column_value(statement, 0);
        switch (function) {
        case 0:
            checkDay(value, "CDate");
            checkNullOutside(value, "CDate", first);
            break;
        case 1:
            checkInteger(value, "Year", 1, 9999);
            checkNullOutside(value, "Year", first);
            break;
        case 2:
            checkInteger(value, "Month", 1, 12);
            checkNullOutside(value, "Month", first);
            break;
        case 3:
            checkInteger(value, "Day", 1, 31);
            checkNullOutside(value, "Day", first);
            break;
        case 4:
            checkDateAdd(value, interval, first, second);
            break;
        default:
            checkDateDiff(value, interval, first, second);
            break;
        }
    }
    // The reset comes only after the checks, because the column value stays valid only until the
    // statement is reset.
    sqlite3_reset(statement);

    // The next 8 bytes feed the helpers as a raw double. All remaining bytes then go through the
    // date parser, and on to the helpers if it accepts them.
    checkHelpers(doubleOf(in.u64()));
    const QByteArray rest = in.bytes(std::size_t(-1));
    if (const auto day = db::parseDayNumber(rest.constData(), int(rest.size())))
        checkHelpers(*day);
    return 0;
}

// --- Connection strings ------------------------------------------------------------------

int connectionString(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // The dialog keeps exactly the items the one parser reads.
    ConnectionParams dialog;
    dialog.ParseConnectionString(text);
    const QList<db::ConnectionItem> items = db::parseConnectionString(text);
    if (dialog.Params.size() != items.size())
        fail("the dialog and the parser see different items: " + show(text));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Items are compared in order, and an empty item text is itself a breach.
        if (items[i].text.isEmpty() || dialog.Params[i] != items[i].text)
            fail("an item differs or is empty: " + show(text));
    }
    // Built again, the string reads back as the same items.
    dialog.BuildConnectionString();
    ConnectionParams again;
    again.ParseConnectionString(dialog.ConnectionText);
    if (again.Params != dialog.Params)
        fail("a built string does not read back: " + show(text));

    // Whatever the value, SetParam writes it so that both readers get it back and no other
    // item changes.
    const QString base =
        QStringLiteral("Provider=SQLite;User ID=u;Password=old;Data Source=/home/me/Data.db");
    // The base string holds four items, so after SetParam exactly four must remain and Data Source
    // must be untouched.
    ConnectionParams params;
    params.ParseConnectionString(base);
    // The same arbitrary text becomes both values, so however SetParam writes it, both readers
    // must recover it exactly.
    params.SetParam(QStringLiteral("Password"), text);
    params.SetParam(QStringLiteral("User ID"), text);
    params.BuildConnectionString();
    ConnectionParams reread;
    reread.ParseConnectionString(params.ConnectionText);
    // A size of 4 proves the value neither split into extra items nor merged with others.
    if (reread.Params.size() != 4 || reread.GetParam(QStringLiteral("Password")) != text ||
        reread.GetParam(QStringLiteral("User ID")) != text ||
        reread.GetParam(QStringLiteral("Data Source")) != QStringLiteral("/home/me/Data.db"))
        fail("a value written by SetParam does not read back in the dialog: " + show(text));
    // The driver's parser must also read every value back, including Provider, which the dialog
    // check does not compare.
    const db::ConnectionParams driver = db::ConnectionParams::parse(params.ConnectionText);
    if (driver.value(QStringLiteral("Password")) != text ||
        driver.value(QStringLiteral("User ID")) != text ||
        driver.value(QStringLiteral("Provider")) != QStringLiteral("SQLite") ||
        driver.value(QStringLiteral("Data Source")) != QStringLiteral("/home/me/Data.db"))
        fail("a value written by SetParam does not read back in the driver: " + show(text));
    return 0;
}

// --- The targets -------------------------------------------------------------------------

const std::vector<Target> &targets()
{
    // Built on first call and shared by every later call. findEntry scans it in order by exact
    // name.
    static const std::vector<Target> all = {
        {"resultids", resultIdsFromText},        {"decipher", storedStringDecipher},
        {"conditions", filterConditionReadBack}, {"sqltext", sqlText},
        {"datefunctions", dateFunctions},        {"connectionstring", connectionString},
    };
    return all;
}

Entry findEntry(const std::string &name)
{
    for (const Target &target : targets())
        if (name == target.name)
            return target.entry;
    // An unknown name gives nullptr. The fuzz driver aborts on it, and the regression test fails
    // the folder or row.
    return nullptr;
}

} // namespace fuzz
