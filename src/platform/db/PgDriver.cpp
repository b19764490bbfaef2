/*
 * Runs Jet-derived SQL on a PostgreSQL server through libpq. nextPgStatement cuts one statement
 * from a UTF-8 text, rewriting :name and ? to $n and noting how words were spelled. prepare wraps
 * it in a PgStatement: bind stores typed parameter values, and run streams text-format rows into a
 * RowStore, converting each server type. Column names are settled after the run from the catalogue
 * (tableColumn, cached per table oid) and from the spelling maps, since the server folds unquoted
 * names to lower case. open and a reconnect both set up the session: time zone, pg_temp Jet
 * functions and lock timeout.
 */
#include "PgDriver.h"

#include "JetDate.h"
#include "ParamValue.h"
#include "PgConnInfo.h"
#include "RowStore.h"
#include "SqlTokenizer.h"

#include <QTimeZone>
#include <charconv>
#include <libpq-fe.h>
#include <vector>

namespace db {

namespace {

// Type oids of the server's built-in types (pg_type.dat).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    NumericOid = 1700,
};

QString field(const PGresult *result, int code)
{
    // A null result, or a field the server did not send, gives an empty string.
    const char *text = result ? PQresultErrorField(result, code) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

bool isNameByte(char c)
{
    // Bytes from 0x80 up count as name bytes, so UTF-8 letters of any script continue a name or a
    // ':' parameter.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           u >= 0x80;
}

// The declared type an expression column of the given type stands for, in the words
// fieldTypeOfDeclared knows. Text of any kind is short text, as on the embedded engine.
QString declaredTypeOf(Oid type)
{
    // Integers of every width and oid map to BIGINT, and all three date/time types map to
    // DATETIME. Any type not listed gives an empty string.
    switch (type) {
    case BoolOid:
        return QStringLiteral("BOOLEAN");
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QStringLiteral("BIGINT");
    case Float4Oid:
    case Float8Oid:
        return QStringLiteral("DOUBLE");
    case NumericOid:
        return QStringLiteral("NUMERIC");
    case ByteaOid:
        return QStringLiteral("BLOB");
    case DateOid:
    case TimestampOid:
    case TimestamptzOid:
        return QStringLiteral("DATETIME");
    case TextOid:
    case VarcharOid:
    case BpcharOid:
    case NameOid:
    case UnknownOid:
        return QStringLiteral("VARCHAR");
    default:
        return QString();
    }
}

// Parses the server's text form. A value from_chars cannot read into the target type is kept as
// text, not lost.
void addNumber(RowStore &rows, const char *text, int size, bool integer)
{
    if (integer) {
        qint64 value = 0;
        const auto parsed = std::from_chars(text, text + size, value);
        if (parsed.ec == std::errc())
            rows.addInteger(value);
        else
            rows.addText(text, size);
        return;
    }
    double value = 0;
    const auto parsed = std::from_chars(text, text + size, value);
    if (parsed.ec == std::errc())
        rows.addReal(value);
    else
        rows.addText(text, size);
}

// "yyyy-mm-dd[ hh:mm:ss[.ffffff]][+zz]" as a day number; the zone is the session's.
void addMoment(RowStore &rows, const char *text, int size)
{
    // The scan starts at index 10, past the date's own '-' signs. The first sign after that, as
    // the '+' in "...10:00:00+03", marks the zone and ends the text that is parsed.
    int length = size;
    for (int i = 10; i < size; ++i) {
        const char c = text[i];
        if ((c == '+' || c == '-') && i > 10) {
            length = i;
            break;
        }
    }
    // Milliseconds are what a day number keeps.
    for (int i = 0; i < length; ++i)
        if (text[i] == '.') {
            // Keeping the dot and three digits truncates microseconds to milliseconds: ".123456"
            // becomes ".123".
            length = qMin(length, i + 4);
            break;
        }
    // If parseDayNumber rejects the text, the whole original text, zone included, is stored as
    // text.
    const auto day = parseDayNumber(text, length);
    if (day)
        rows.addReal(*day);
    else
        rows.addText(text, size);
}

// The server's description of one result column. The table oid and attribute number are set only
// when the column comes straight from a table; both are zero for an expression.
struct Column {
    QByteArray name; // as the server answers it
    Oid type = 0;
    Oid table = 0;
    int tableColumn = 0;
};

// One statement of a text, bound and run with PQsendQueryParams. The parameter vectors are indexed
// like m_names and kept between runs, so the same statement can be bound and run again.
class PgStatement : public Statement {
public:
    // Every parameter starts as Null with type oid 0 and text format until bind sets it.
    PgStatement(PgDriver *driver, PgStatementText text)
        : m_driver(driver), m_sql(std::move(text.sql)), m_names(std::move(text.parameterNames)),
          m_values(size_t(m_names.size())), m_nulls(size_t(m_names.size()), true),
          m_types(size_t(m_names.size()), 0), m_formats(size_t(m_names.size()), 0),
          m_uses(std::move(text.uses)), m_text(std::move(text))
    {
    }

    int parameterCount() const override { return int(m_names.size()); }
    QString parameterName(int index) const override { return m_names.value(index); }

    void bind(int index, const QVariant &value) override
    {
        // Indexes are zero-based over the distinct parameters of the text. A repeated :name counts
        // once, while each '?' is its own parameter.
        if (index < 0 || index >= parameterCount())
            throw DbError(QStringLiteral("Нет параметра с номером %1").arg(index));
        const auto i = size_t(index);
        const ParamValue p = paramValue(value);
        m_nulls[i] = p.kind == ParamValue::Kind::Null;
        // Type and format are reset first, so rebinding with another kind keeps nothing of the
        // earlier one.
        m_types[i] = 0;
        m_formats[i] = 0;
        // Numbers go with their type, text as an untyped literal the server reads in the
        // place it stands (an integer column takes '5', a text column takes it as text);
        // text that stands in several places is text, so that the places agree.
        switch (p.kind) {
        case ParamValue::Kind::Null:
            break;
        case ParamValue::Kind::Integer:
            m_types[i] = Int8Oid;
            m_values[i] = QByteArray::number(p.integer);
            break;
        case ParamValue::Kind::Real:
            m_types[i] = Float8Oid;
            // 17 significant digits give back the exact double when the server reads it.
            m_values[i] = QByteArray::number(p.real, 'g', 17);
            break;
        case ParamValue::Kind::Bytes:
            m_types[i] = ByteaOid;
            // Blobs go in binary format (1), so the bytes need no escaping and may contain zeros.
            m_formats[i] = 1;
            m_values[i] = p.bytes;
            break;
        case ParamValue::Kind::Text:
            // m_uses counts the occurrences of a parameter: :a written twice gets TextOid, and :a
            // written once stays untyped (0).
            m_types[i] = m_uses.value(index) > 1 ? Oid(TextOid) : Oid(0);
            m_values[i] = p.bytes;
            break;
        }
    }

    int columnCount() const override { return int(m_columns.size()); }

    ColumnInfo column(int index) const override
    {
        ColumnInfo info;
        if (index < 0 || index >= columnCount())
            return info;
        const Column &c = m_columns[size_t(index)];
        // The catalogue is consulted only for a column taken straight from a table. An expression
        // has table oid 0 and keeps its server type.
        const PgDriver::TableColumn *origin =
            c.table ? m_driver->tableColumn(c.table, c.tableColumn) : nullptr;
        // The origin table is passed on so that this table's declared spelling of the column can
        // win.
        info.name = m_driver->columnName(c.name, m_text, origin ? origin->table : QString());
        if (origin) {
            info.table = origin->table;
            info.origin = origin->name;
            info.declaredType = origin->declaredType;
            info.primaryKey = origin->primaryKey;
        } else {
            info.declaredType = declaredTypeOf(c.type);
        }
        return info;
    }

    int run(RowStore *rows) override
    {
        // run does not call ensureSession; prepare did. A connection dropped since then fails the
        // send, and errorOf(nullptr) reads the connection's own message.
        PGconn *conn = m_driver->handle();
        if (!conn)
            throw DbError(QStringLiteral("Нет соединения с базой данных"));
        const int n = parameterCount();
        std::vector<const char *> values(size_t(n), nullptr);
        std::vector<int> lengths(size_t(n), 0);
        // Null parameters pass a null pointer and length 0. Others point into m_values, which
        // lives as long as the statement.
        for (size_t i = 0; i < size_t(n); ++i) {
            if (!m_nulls[i]) {
                values[i] = m_values[i].constData();
                lengths[i] = int(m_values[i].size());
            }
        }
        // The final 0 asks for results in text format, which addRows parses.
        if (!PQsendQueryParams(conn, m_sql.constData(), n, m_types.data(), values.data(),
                               lengths.data(), m_formats.data(), 0))
            throw m_driver->errorOf(nullptr);
        // Row by row: the rows go straight into the store, never held twice.
        if (rows)
            PQsetSingleRowMode(conn);

        int affected = 0;
        bool described = false;
        std::optional<DbError> failure;
        // Every result is read and cleared, even after a failure, because the connection takes no
        // new command until PQgetResult returns null.
        while (PGresult *result = PQgetResult(conn)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
                // Only the first result describes the columns; the later single-row results have
                // the same layout.
                if (!described) {
                    describe(result);
                    described = true;
                }
                // After a conversion error the remaining rows are drained without being stored.
                // The error is thrown once the connection is idle.
                if (rows && !failure) {
                    try {
                        addRows(result, *rows);
                    } catch (const DbError &error) {
                        failure = error;
                    }
                }
            } else if (status == PGRES_COMMAND_OK) {
                // PQcmdTuples gives an empty string for a command without a count, and toInt reads
                // that as 0.
                affected += QByteArray(PQcmdTuples(result)).toInt();
            } else if (status != PGRES_EMPTY_QUERY && !failure) {
                failure = m_driver->errorOf(result);
            }
            PQclear(result);
        }
        if (failure)
            throw *failure;
        // Only command results add to the count, so a select returns 0.
        return affected;
    }

private:
    void describe(const PGresult *result)
    {
        const int columns = PQnfields(result);
        // m_types_ mirrors the column types so that addRows can switch on them per cell.
        m_columns.assign(size_t(columns), Column{});
        m_types_.assign(size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            Column &column = m_columns[size_t(c)];
            // Names are settled after the run: finding a column's table asks the server, which
            // answers nothing else while the rows come.
            column.name = QByteArray(PQfname(result, c));
            column.table = PQftable(result, c);
            column.tableColumn = PQftablecol(result, c);
            column.type = PQftype(result, c);
            m_types_[size_t(c)] = column.type;
        }
    }

    // Converts one batch of text-format rows into the store. Booleans become -1/0, integers and
    // reals go through addNumber, dates become day numbers, bytea is unescaped to raw bytes, and
    // every other type goes in as the text the server sent.
    void addRows(const PGresult *result, RowStore &rows) const
    {
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < count; ++r) {
            rows.beginRow();
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    rows.addNull();
                    continue;
                }
                const char *text = PQgetvalue(result, r, c);
                const int size = PQgetlength(result, r, c);
                switch (m_types_[size_t(c)]) {
                case BoolOid:
                    // The text form of a boolean is 't' or 'f'.
                    rows.addInteger(text[0] == 't' ? -1 : 0);
                    break;
                case Int2Oid:
                case Int4Oid:
                case Int8Oid:
                case OidOid:
                    addNumber(rows, text, size, true);
                    break;
                case Float4Oid:
                case Float8Oid:
                case NumericOid:
                    addNumber(rows, text, size, false);
                    break;
                case DateOid:
                case TimestampOid:
                case TimestamptzOid:
                    addMoment(rows, text, size);
                    break;
                case ByteaOid: {
                    size_t length = 0;
                    // Text-format bytea arrives escaped. PQunescapeBytea returns a new buffer,
                    // which is released with PQfreemem after addBlob.
                    unsigned char *bytes =
                        PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
                    if (!bytes)
                        throw DbError(QStringLiteral("Недостаточно памяти"));
                    rows.addBlob(bytes, int(length));
                    PQfreemem(bytes);
                    break;
                }
                default:
                    rows.addText(text, size);
                }
            }
            rows.endRow();
        }
    }

    PgDriver *m_driver;
    QByteArray m_sql;
    // Parameter names in order of first appearance, with an empty name for each '?'.
    QStringList m_names;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_nulls;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    // How many times each parameter appears in the text; this decides whether bound text goes
    // typed.
    QList<int> m_uses;
    // Kept whole for columnName, which reads its alias spellings and word spellings.
    PgStatementText m_text; // its spellings
    std::vector<Column> m_columns;
    std::vector<Oid> m_types_; // of the result's columns
};

} // namespace

// Scans from offset to the end of the first statement that holds anything besides blanks, comments
// and semicolons. It copies the statement, rewrites parameters to $n and notes mixed-case
// spellings, then moves offset past the terminating ';'. Strings, quoted names, comments and
// dollar quotes are copied untouched, so markers inside them stay text. A remainder holding
// nothing significant gives empty sql.
PgStatementText nextPgStatement(const QByteArray &utf8, int &offset)
{
    PgStatementText out;
    const char *s = utf8.constData();
    const int n = int(utf8.size());
    int i = offset;
    // A statement begins only at something other than blanks, comments or ';', so leading and
    // doubled semicolons are skipped.
    bool significant = false;
    bool afterAs = false;        // the last word was AS
    QHash<QString, int> numbers; // lower-case name -> $n
    auto copy = [&](int from, int to) { out.sql.append(s + from, to - from); };
    while (i < n) {
        const char c = s[i];
        if (c == ';') {
            ++i;
            // The ';' ends the statement and is consumed but not copied.
            if (significant)
                break;
            continue;
        }
        // A line comment runs up to the newline, which the blank branch then copies.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            const int start = i;
            while (i < n && s[i] != '\n')
                ++i;
            copy(start, i);
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const int start = i;
            const int end = utf8.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
            copy(start, i);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            out.sql.append(c);
            ++i;
            continue;
        }
        significant = true;
        // A doubled quote character inside ('it''s') stays part of the literal. Without a closing
        // quote the literal runs to the end.
        if (c == '\'' || c == '"') {
            const int start = i++;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            copy(start, i);
            continue;
        }
        // A '$' right after a name byte belongs to that name and is copied in the word branch.
        if (c == '$' && (i == 0 || !isNameByte(s[i - 1]))) {
            // A dollar quote: $$ or $tag$ up to the same tag.
            int j = i + 1;
            // A tag may not start with a digit, so "$1" is not read as a tag; it falls through and
            // is copied as written.
            while (j < n && isNameByte(s[j]) && !(s[j] >= '0' && s[j] <= '9' && j == i + 1))
                ++j;
            if (j < n && s[j] == '$') {
                const QByteArray tag(s + i, j - i + 1);
                const int end = utf8.indexOf(tag, j + 1);
                const int start = i;
                // The closing tag has to match exactly, as in $fn$ ... $fn$. Without one, the rest
                // of the text is the body.
                i = end < 0 ? n : end + int(tag.size());
                copy(start, i);
                continue;
            }
        }
        // A "::" cast is copied whole so that its second colon is not read as a parameter.
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            out.sql.append("::");
            i += 2;
            continue;
        }
        // ":name" becomes $n, with names matched regardless of letter case: ":Id" and ":id" share
        // one number. A colon before a digit is left as text.
        if (c == ':' && i + 1 < n && isNameByte(s[i + 1]) &&
            !(s[i + 1] >= '0' && s[i + 1] <= '9')) {
            int j = i + 1;
            while (j < n && isNameByte(s[j]))
                ++j;
            const QString name = QString::fromUtf8(s + i + 1, j - i - 1);
            // numbers holds 1-based numbers, so the 0 that value() returns for a missing key marks
            // a new name.
            int number = numbers.value(name.toLower());
            if (!number) {
                out.parameterNames << name;
                out.uses << 0;
                number = int(out.parameterNames.size());
                numbers.insert(name.toLower(), number);
            }
            ++out.uses[number - 1];
            out.sql.append('$').append(QByteArray::number(number));
            i = j;
            continue;
        }
        // Each '?' is a new positional parameter used once and never shared with another.
        if (c == '?') {
            out.parameterNames << QString();
            out.uses << 1;
            out.sql.append('$').append(QByteArray::number(out.parameterNames.size()));
            ++i;
            continue;
        }
        // After its first byte a word may contain '$', as server identifiers may. Only words with
        // capitals are recorded, and the first spelling is kept, since lower-case words already
        // match the server's folded names.
        if (isNameByte(c)) {
            const int start = i;
            bool capitals = false;
            while (i < n && (isNameByte(s[i]) || s[i] == '$')) {
                capitals = capitals || (s[i] >= 'A' && s[i] <= 'Z');
                ++i;
            }
            const QByteArray name(s + start, i - start);
            if (capitals) {
                const QByteArray folded = name.toLower();
                // A word right after AS is an alias and goes to aliasSpellings, which columnName
                // checks first.
                QHash<QByteArray, QByteArray> &into = afterAs ? out.aliasSpellings : out.spellings;
                if (!into.contains(folded))
                    into.insert(folded, name);
            }
            afterAs = name.compare("as", Qt::CaseInsensitive) == 0;
            copy(start, i);
            continue;
        }
        // Any other byte, such as an operator or parenthesis, is copied and clears afterAs.
        out.sql.append(c);
        afterAs = false;
        ++i;
    }
    // offset stops past the ';' or at the end of the text, ready for the next call.
    offset = i;
    if (!significant)
        out.sql.clear();
    return out;
}

PgDriver::~PgDriver()
{
    // Closing here frees the libpq connection whenever a driver is destroyed.
    close();
}

void PgDriver::close()
{
    // Besides freeing the connection, this forgets everything learned from it: transaction flag,
    // catalogue cache, login and column spellings. A later open starts fresh.
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_inTransaction = false;
    m_tables.clear();
    m_login.clear();
    m_declaredSpellings.clear();
    m_anySpellings.clear();
}

// Builds a DbError from a failed result, or, with a null result, from the connection's last
// message. It holds the primary message, the detail on its own line and then the SQLSTATE. The
// kind comes from the well-known SQLSTATE classes: 08xxx and 57P01 mean a lost connection, 23505 a
// unique violation, 40001 and 40P01 a conflict, and 28P01 and 28000 a refused login.
DbError PgDriver::errorOf(const pg_result *result) const
{
    QString message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    const QString detail = field(result, PG_DIAG_MESSAGE_DETAIL);
    const QString state = field(result, PG_DIAG_SQLSTATE);
    if (message.isEmpty()) {
        message = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
        if (message.isEmpty() && m_conn)
            message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    }
    if (!detail.isEmpty())
        message += QStringLiteral("\n") + detail;
    // Loss is checked first, so any error on a broken connection is reported as ConnectionLost,
    // whatever its state.
    const bool lost = (m_conn && PQstatus(m_conn) == CONNECTION_BAD) ||
                      state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01");
    DbErrorKind kind = DbErrorKind::Other;
    if (lost)
        kind = DbErrorKind::ConnectionLost;
    else if (state == QLatin1String("23505"))
        kind = DbErrorKind::UniqueViolation;
    else if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        kind = DbErrorKind::Conflict;
    else if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        kind = DbErrorKind::LoginRefused;
    if (!state.isEmpty())
        message += QStringLiteral(" (SQLSTATE %1)").arg(state);
    if (lost)
        message = lostConnectionText(message);
    return DbError(message, kind, state);
}

// Runs a command without parameters and throws on any status other than command OK or tuples OK.
// The result is cleared on both paths.
void PgDriver::exec(const char *sql)
{
    if (!m_conn)
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    PGresult *result = PQexec(m_conn, sql);
    // A null result reads as PGRES_FATAL_ERROR, so it throws as well.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const DbError error = errorOf(result);
        PQclear(result);
        throw error;
    }
    PQclear(result);
}

void PgDriver::open(const ConnectionParams &params)
{
    // Opens a connection from the parameters, then sets up the session and loads the declared
    // column spellings and the session user. Any failure after connecting closes again, so the
    // driver is not left half open.
    close();
    const PgKeywords keywords = pgConnectionKeywords(params);
    std::vector<const char *> k, v;
    for (const auto &[key, value] : keywords) {
        k.push_back(key.constData());
        v.push_back(value.constData());
    }
    // PQconnectdbParams expects both arrays to end in a null pointer. The pointers refer into
    // keywords, which lives until the call returns.
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The final 0 keeps the dbname value from being read as a connection string.
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!m_conn)
        throw DbError(QStringLiteral("Недостаточно памяти"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // Refusal is judged from the message text, because a failed connect gives no result
        // carrying a SQLSTATE.
        const bool refused = message.contains(QLatin1String("authentication failed")) ||
                             message.contains(QLatin1String("no password supplied")) ||
                             message.contains(QLatin1String("role \"")) ||
                             message.contains(QLatin1String("28P01")) ||
                             message.contains(QLatin1String("28000"));
        close();
        throw DbError(message, refused ? DbErrorKind::LoginRefused : DbErrorKind::Other);
    }
    try {
        setUpSession();
        // The catalogue's column spellings, when the database is a catalogue.
        PGresult *has = PQexec(m_conn, "select to_regclass('_column_names') is not null");
        // Only a single row reading 't' counts as a catalogue. A failed query means no catalogue
        // rather than an error.
        const bool catalogue = PQresultStatus(has) == PGRES_TUPLES_OK && PQntuples(has) == 1 &&
                               PQgetvalue(has, 0, 0)[0] == 't';
        PQclear(has);
        if (catalogue) {
            // Each row gives one table's column spelling, recorded as learnColumnSpellings records
            // its own.
            PGresult *names = PQexec(m_conn, "select table_name, name from _column_names");
            if (PQresultStatus(names) == PGRES_TUPLES_OK) {
                for (int r = 0; r < PQntuples(names); ++r)
                    declareSpelling(QByteArray(PQgetvalue(names, r, 0)),
                                    QByteArray(PQgetvalue(names, r, 1)));
            }
            PQclear(names);
        }
        // session_user is the login as the server knows it; it stays empty if the query fails.
        PGresult *who = PQexec(m_conn, "select session_user");
        if (PQresultStatus(who) == PGRES_TUPLES_OK && PQntuples(who) == 1)
            m_login = QString::fromUtf8(PQgetvalue(who, 0, 0));
        PQclear(who);
    } catch (const DbError &) {
        close();
        throw;
    }
}

// What a session of ours needs before the texts run: the user's time zone and the Jet
// functions in pg_temp. Again after a reconnect, since both go with the session.
void PgDriver::setUpSession()
{
    // Date() and Now() are the user's local time, as on the embedded engine.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // With an empty zone id no SET is sent and the server's zone stays.
    if (!zone.isEmpty()) {
        // The id is escaped as a literal because it is pasted into the SET text.
        char *literal = PQescapeLiteral(m_conn, zone.constData(), size_t(zone.size()));
        if (literal) {
            const QByteArray set = QByteArray("SET TimeZone = ") + literal;
            PQfreemem(literal);
            try {
                exec(set.constData());
            } catch (const DbError &) {
                // A zone the server does not know: the server's own zone stays.
            }
        }
    }
    // The functions exist only in this session, so a reset session needs them again. Creating them
    // a second time in the same session would fail.
    exec(jetFunctionsSql());
    // lock_timeout makes the server cancel a statement that waits longer than LockTimeoutMs for a
    // lock.
    exec((QByteArray("SET lock_timeout = ") + QByteArray::number(LockTimeoutMs)).constData());
}

// A connection the server dropped is opened again before the next statement, unless a
// transaction was open on it: the rest of that transaction must not run in a new session,
// so it fails too, and the reconnect waits for the next statement after its rollback.
void PgDriver::ensureSession()
{
    if (!m_conn)
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    // A good status costs no round trip. A dead connection shows here only after libpq has seen it
    // fail.
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    if (m_inTransaction)
        throw DbError(lostConnectionText(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()),
                      DbErrorKind::ConnectionLost);
    // PQreset reconnects with the same parameters and blocks until it is done. The new session has
    // neither the time zone nor the temp functions, so setUpSession follows.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(lostConnectionText(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()),
                      DbErrorKind::ConnectionLost);
    setUpSession();
}

QString PgDriver::lostConnectionText(const QString &reason)
{
    // The reason from libpq or the server, when there is one, follows on its own line.
    QString text = QStringLiteral("Соединение с сервером базы данных потеряно. Обновите окно, "
                                  "когда связь восстановится.");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

QString PgDriver::quoteName(const QString &name) const
{
    // "Order" becomes "\"order\"", and an embedded '"' is doubled, matching how the server folds
    // the schema's unquoted names.
    QString inner = name.toLower();
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

std::unique_ptr<Statement> PgDriver::prepare(const QByteArray &utf8, int &offset)
{
    // The session is checked before cutting the statement. A null return means only blanks,
    // comments or semicolons remained, and offset is then at the end.
    ensureSession();
    PgStatementText text = nextPgStatement(utf8, offset);
    if (text.sql.isEmpty())
        return nullptr;
    return std::make_unique<PgStatement>(this, std::move(text));
}

QString PgDriver::translate(const QString &jetSql)
{
    // Spellings are learned before translating, so names declared by a CREATE or ALTER TABLE in
    // the same text read back as written.
    learnColumnSpellings(jetSql);
    return m_translator.translate(jetSql);
}

// The column names of the CREATE and ALTER TABLE statements of a text: the first name of
// each definition.
void PgDriver::learnColumnSpellings(const QString &jetSql)
{
    // Quick filter: a text without "table" anywhere can hold no CREATE or ALTER TABLE.
    if (!jetSql.contains(QLatin1String("table"), Qt::CaseInsensitive))
        return;
    const auto tokens = tokenizeSql(jetSql);
    // Start reads the first word of each statement. Table skips TABLE, IF NOT EXISTS and TEMP
    // words until the table name. Columns watches the definitions. Other ignores everything up to
    // the next ';'.
    enum { Start, Other, Table, Columns } state = Start;
    int depth = 0;
    bool expectName = false;
    QByteArray table;
    for (const SqlToken &token : tokens) {
        if (!token.significant())
            continue;
        if (token.isSymbol(QLatin1String(";"))) {
            state = Start;
            depth = 0;
            table.clear();
            continue;
        }
        switch (state) {
        case Start:
            // Only CREATE or ALTER as the first word opens the search for a table name.
            state = token.isWord(QLatin1String("create")) || token.isWord(QLatin1String("alter"))
                        ? Table
                        : Other;
            continue;
        case Other:
            continue;
        case Table:
            if ((token.kind == SqlToken::Name || token.kind == SqlToken::QuotedName) &&
                !token.isWord(QLatin1String("table")) && !token.isWord(QLatin1String("if")) &&
                !token.isWord(QLatin1String("not")) && !token.isWord(QLatin1String("exists")) &&
                !token.isWord(QLatin1String("temporary")) && !token.isWord(QLatin1String("temp"))) {
                // The table key is kept in lower case, as declareSpelling and columnName compare
                // it.
                table = token.name().toUtf8().toLower();
                state = Columns;
            } else if (!token.isWord(QLatin1String("table")) &&
                       !token.isWord(QLatin1String("if")) && !token.isWord(QLatin1String("not")) &&
                       !token.isWord(QLatin1String("exists")) &&
                       !token.isWord(QLatin1String("temporary")) &&
                       !token.isWord(QLatin1String("temp"))) {
                // A token that is neither a name nor one of the skipped words gives up on the
                // statement.
                state = Other;
            }
            continue;
        case Columns:
            break;
        }
        if (token.isSymbol(QLatin1String("("))) {
            // Only the parenthesis opening the definition list expects a name. Inner ones, as in
            // VARCHAR(50), raise depth without doing so.
            expectName = ++depth == 1;
            continue;
        }
        if (token.isSymbol(QLatin1String(")"))) {
            --depth;
            continue;
        }
        // A comma at depth 1 separates definitions, so the next name is a column.
        if (depth == 1 && token.isSymbol(QLatin1String(","))) {
            expectName = true;
            continue;
        }
        // In ALTER TABLE both ADD and COLUMN come before the column name, as in "ADD COLUMN Total"
        // or "ADD Total".
        if (depth == 0 && token.isWord(QLatin1String("column"))) {
            expectName = true;
            continue;
        }
        if (depth == 0 && token.isWord(QLatin1String("add"))) {
            expectName = true;
            continue;
        }
        if (expectName && (token.kind == SqlToken::Name || token.kind == SqlToken::QuotedName)) {
            // A definition that starts with a constraint word declares no column. COLUMN keeps the
            // wait going for the name after it.
            static const char *const constraints[] = {"unique",  "primary", "constraint",
                                                      "foreign", "check",   "column"};
            bool constraint = false;
            for (const char *word : constraints)
                constraint = constraint || token.isWord(QLatin1String(word));
            if (!constraint) {
                declareSpelling(table, token.name().toUtf8());
            } else if (token.isWord(QLatin1String("column"))) {
                continue;
            }
        }
        // Any other token ends the wait, so only the first word of a definition is taken: from
        // "(Id INTEGER, Total MONEY)" only Id and Total.
        expectName = false;
    }
}

void PgDriver::declareSpelling(const QByteArray &table, const QByteArray &name)
{
    // Stores the spelling under "table.name" in lower case, where a later declaration for the same
    // column replaces it. It also stores it under the bare lower-case name, but only the first
    // time, so the earliest declaration serves columns without a table.
    const QByteArray folded = name.toLower();
    m_declaredSpellings.insert(table.toLower() + '.' + folded, name);
    if (!m_anySpellings.contains(folded))
        m_anySpellings.insert(folded, name);
}

QString PgDriver::columnName(const QByteArray &serverName, const PgStatementText &text,
                             const QString &table) const
{
    // An alias written in the text wins first. For "select total as Sum" the server answers "sum",
    // and aliasSpellings gives back "Sum".
    auto found = text.aliasSpellings.constFind(serverName);
    if (found != text.aliasSpellings.constEnd())
        return QString::fromUtf8(*found);
    if (!table.isEmpty()) {
        // A table's column, unless the text renamed it: as its table declares it.
        const QByteArray key = table.toUtf8().toLower() + '.' + serverName;
        found = m_declaredSpellings.constFind(key);
        if (found != m_declaredSpellings.constEnd())
            return QString::fromUtf8(*found);
    }
    // A table column without a declared spelling falls back to how the text wrote the word, so
    // "select Total from t" gives Total.
    found = text.spellings.constFind(serverName);
    if (found != text.spellings.constEnd())
        return QString::fromUtf8(*found);
    // A column of a union or a sub-select: as some table declares it.
    if (table.isEmpty()) {
        found = m_anySpellings.constFind(serverName);
        if (found != m_anySpellings.constEnd())
            return QString::fromUtf8(*found);
    }
    // With no spelling found anywhere, the server's own name is returned, in lower case as the
    // server folded it.
    return QString::fromUtf8(serverName);
}

const PgDriver::TableColumn *PgDriver::tableColumn(unsigned table, int column) const
{
    // Looks up a column by table oid and attribute number, loading all columns of that table with
    // one catalogue query on first use. The type is the domain's name for a domain and otherwise
    // format_type with the modifier. primaryKey marks columns in the primary key index. A failed
    // query caches an empty table, so its columns stay unknown until close.
    auto found = m_tables.constFind(table);
    if (found == m_tables.constEnd()) {
        QHash<int, TableColumn> columns;
        const QByteArray oid = QByteArray::number(table);
        // The oid goes as a text parameter cast to oid in the query, so no quoting is needed.
        const char *values[] = {oid.constData()};
        PGresult *result = PQexecParams(
            m_conn,
            "select a.attnum, a.attname, c.relname,"
            " case when t.typtype = 'd' then t.typname::text"
            " else format_type(a.atttypid, a.atttypmod) end,"
            " exists (select 1 from pg_index i where i.indrelid = c.oid and i.indisprimary"
            " and a.attnum = any (i.indkey))"
            " from pg_class c join pg_attribute a on a.attrelid = c.oid"
            " join pg_type t on t.oid = a.atttypid"
            " where c.oid = $1::oid and a.attnum > 0 and not a.attisdropped",
            1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(result); ++r) {
                TableColumn info;
                info.name = QString::fromUtf8(PQgetvalue(result, r, 1));
                info.table = QString::fromUtf8(PQgetvalue(result, r, 2));
                info.declaredType = QString::fromUtf8(PQgetvalue(result, r, 3));
                info.primaryKey = PQgetvalue(result, r, 4)[0] == 't';
                columns.insert(QByteArray(PQgetvalue(result, r, 0)).toInt(), info);
            }
        }
        PQclear(result);
        found = m_tables.insert(table, columns);
    }
    const auto column_ = found->constFind(column);
    return column_ == found->constEnd() ? nullptr : &*column_;
}

qint64 PgDriver::lastInsertId() const
{
    // Returns the value most recently drawn from any sequence in this session, or 0 without a
    // connection or before any value was drawn.
    if (!m_conn)
        return 0;
    // lastval() fails in a session that drew no number; a savepoint keeps such a failure
    // from spoiling the caller's transaction.
    const bool inside = inTransaction();
    // Outside a transaction a failing select spoils nothing, so no savepoint is needed.
    if (inside)
        PQclear(PQexec(m_conn, "SAVEPOINT lumbrel_lastval"));
    PGresult *result = PQexec(m_conn, "select lastval()");
    qint64 id = 0;
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    if (ok)
        id = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
    PQclear(result);
    // On failure the savepoint is rolled back, which clears the error state and leaves the
    // caller's transaction usable.
    if (inside)
        PQclear(PQexec(m_conn, ok ? "RELEASE SAVEPOINT lumbrel_lastval"
                                  : "ROLLBACK TO SAVEPOINT lumbrel_lastval"));
    return id;
}

bool PgDriver::inTransaction() const
{
    if (!m_conn)
        return false;
    // The active, in-transaction and failed-transaction states all count as an open transaction.
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // A broken connection knows no state: ours until the caller rolls back.
    if (status == PQTRANS_UNKNOWN)
        return m_inTransaction;
    return status != PQTRANS_IDLE;
}

void PgDriver::beginTransaction()
{
    // The flag is set only after BEGIN succeeds, so ensureSession may still reconnect before it.
    ensureSession();
    exec("BEGIN");
    m_inTransaction = true;
}

void PgDriver::commit()
{
    // The flag is cleared before COMMIT, so that after a commit fails on a lost connection, the
    // next statement may reconnect.
    m_inTransaction = false;
    exec("COMMIT");
}

void PgDriver::rollback()
{
    m_inTransaction = false;
    // The server ended the transaction already (with the session, or at a failed commit):
    // nothing is left to undo.
    if (m_conn &&
        (PQstatus(m_conn) == CONNECTION_BAD || PQtransactionStatus(m_conn) == PQTRANS_IDLE))
        return;
    // A live connection with an open or failed transaction runs ROLLBACK, which may throw. Without
    // any connection, exec throws.
    exec("ROLLBACK");
}

// The Jet functions of the texts, following the embedded engine's: day numbers counted from
// 1899-12-30, a negative day with a positive time of day (-1.25 is 1899-12-29 06:00), Null
// outside the years 1 to 9999.
const char *PgDriver::jetFunctionsSql()
{
    // Several CREATE FUNCTION statements sent in one exec. jet_ts and jet_dn convert between day
    // numbers and timestamps, and the other functions build on them. The text overloads read dates
    // as jet_cdate does. For example, 18:00 on the day after day 0 gives 1 + 0.75 = 1.75, and
    // 18:00 on the day before gives -1 - 0.75 = -1.75.
    return R"SQL(
create function pg_temp.jet_ts(d double precision) returns timestamp
language sql immutable as $$
  select case when trunc(d) between -693593 and 2958465
    then (date '1899-12-30' + trunc(d)::integer)
         + round(abs(d - trunc(d)) * 86400000) * interval '1 millisecond' end $$;

create function pg_temp.jet_dn(t timestamp) returns double precision
language sql immutable as $$
  select case when t >= timestamp '0001-01-01' and t < timestamp '10000-01-01' then
    case when t::date < date '1899-12-30'
      then (t::date - date '1899-12-30')
           - round(extract(epoch from t - t::date) * 1000)::double precision / 86400000
      else (t::date - date '1899-12-30')
           + round(extract(epoch from t - t::date) * 1000)::double precision / 86400000
    end end $$;

create function pg_temp.jet_true(b boolean) returns boolean
language sql immutable as $$ select b $$;
create function pg_temp.jet_true(n double precision) returns boolean
language sql immutable as $$ select n <> 0 $$;
-- Also takes an untyped Null, which the server reads as text.
create function pg_temp.jet_true(s text) returns boolean
language sql immutable as $$ select s::double precision <> 0 $$;

create function pg_temp.jet_date() returns bigint
language sql stable as $$ select floor(pg_temp.jet_dn(localtimestamp(3)))::bigint $$;
create function pg_temp.jet_now() returns double precision
language sql stable as $$ select pg_temp.jet_dn(localtimestamp(3)) $$;

create function pg_temp.jet_cdate(d double precision) returns double precision
language sql immutable as $$
  select case when trunc(d) between -693593 and 2958465 then d end $$;
create function pg_temp.jet_cdate(s text) returns double precision
language plpgsql immutable as $$
declare
  m text[];
  t timestamp;
begin
  if s is null then return null; end if;
  if s ~ '^\s*[-+.]' or s ~ '^\s*[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?\s*$' then
    return pg_temp.jet_cdate(s::double precision);
  end if;
  m := regexp_match(s, '^\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.([0-9]{1,3}))?)?\s*$');
  if m is not null then
    return (m[1]::int * 3600000 + m[2]::int * 60000 + coalesce(m[3]::int, 0) * 1000
            + coalesce(rpad(m[4], 3, '0')::int, 0))::double precision / 86400000;
  end if;
  m := regexp_match(s, '^\s*(?:([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})|([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4}))'
                       '(?:[ T]\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.([0-9]{1,3}))?)?)?\s*$');
  if m is null then
    raise exception 'CDate: неверная дата ''%''', s using errcode = '22007';
  end if;
  begin
    t := make_timestamp(coalesce(m[1], m[6])::int, coalesce(m[2], m[5])::int,
                        coalesce(m[3], m[4])::int, coalesce(m[7]::int, 0),
                        coalesce(m[8]::int, 0), coalesce(m[9]::int, 0)
                        + coalesce(rpad(m[10], 3, '0')::int, 0) / 1000.0);
  exception when others then
    raise exception 'CDate: неверная дата ''%''', s using errcode = '22007';
  end;
  return pg_temp.jet_dn(t);
end $$;

create function pg_temp.jet_year(d double precision) returns integer
language sql immutable as $$ select extract(year from pg_temp.jet_ts(d))::integer $$;
create function pg_temp.jet_month(d double precision) returns integer
language sql immutable as $$ select extract(month from pg_temp.jet_ts(d))::integer $$;
create function pg_temp.jet_day(d double precision) returns integer
language sql immutable as $$ select extract(day from pg_temp.jet_ts(d))::integer $$;
-- A date given as text (a literal, a text column) is read as CDate reads it.
create function pg_temp.jet_year(s text) returns integer
language sql immutable as $$ select pg_temp.jet_year(pg_temp.jet_cdate(s)) $$;
create function pg_temp.jet_month(s text) returns integer
language sql immutable as $$ select pg_temp.jet_month(pg_temp.jet_cdate(s)) $$;
create function pg_temp.jet_day(s text) returns integer
language sql immutable as $$ select pg_temp.jet_day(pg_temp.jet_cdate(s)) $$;
create function pg_temp.jet_int(d double precision) returns bigint
language sql immutable as $$ select floor(d)::bigint $$;

create function pg_temp.jet_dateadd(unit text, n double precision, d double precision)
returns double precision language plpgsql immutable as $$
declare
  t timestamp := pg_temp.jet_ts(d);
  k bigint;
begin
  if lower(unit) not in ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') then
    raise exception 'DateAdd: неверный интервал' using errcode = '22023';
  end if;
  if t is null or n is null or abs(n) > 1e12 then return null; end if;
  k := round(n);
  begin
    case lower(unit)
      when 'yyyy' then t := t + make_interval(years => k::integer);
      when 'q' then t := t + make_interval(months => (k * 3)::integer);
      when 'm' then t := t + make_interval(months => k::integer);
      when 'ww' then t := t + make_interval(days => (k * 7)::integer);
      when 'h' then t := t + k * interval '1 hour';
      when 'n' then t := t + k * interval '1 minute';
      when 's' then t := t + k * interval '1 second';
      else t := t + make_interval(days => k::integer);
    end case;
  exception when others then
    return null;
  end;
  return pg_temp.jet_dn(t);
end $$;

create function pg_temp.jet_datediff(unit text, d1 double precision, d2 double precision)
returns bigint language plpgsql immutable as $$
declare
  t1 timestamp := pg_temp.jet_ts(d1);
  t2 timestamp := pg_temp.jet_ts(d2);
  j1 bigint;
  j2 bigint;
  ms1 bigint;
  ms2 bigint;
begin
  if lower(unit) not in ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') then
    raise exception 'DateDiff: неверный интервал' using errcode = '22023';
  end if;
  if t1 is null or t2 is null then return null; end if;
  j1 := to_char(t1::date, 'J')::bigint;
  j2 := to_char(t2::date, 'J')::bigint;
  ms1 := round(extract(epoch from t1 - t1::date) * 1000)::bigint;
  ms2 := round(extract(epoch from t2 - t2::date) * 1000)::bigint;
  case lower(unit)
    when 'yyyy' then return extract(year from t2) - extract(year from t1);
    when 'q' then
      return (extract(year from t2) * 4 + (extract(month from t2)::int - 1) / 3)
           - (extract(year from t1) * 4 + (extract(month from t1)::int - 1) / 3);
    when 'm' then
      return (extract(year from t2) * 12 + extract(month from t2))
           - (extract(year from t1) * 12 + extract(month from t1));
    when 'w' then return (j2 - j1) / 7;
    when 'ww' then return (j2 + 1) / 7 - (j1 + 1) / 7;
    when 'h' then return (j2 * 24 + ms2 / 3600000) - (j1 * 24 + ms1 / 3600000);
    when 'n' then return (j2 * 1440 + ms2 / 60000) - (j1 * 1440 + ms1 / 60000);
    when 's' then return (j2 * 86400 + ms2 / 1000) - (j1 * 86400 + ms1 / 1000);
    else return j2 - j1;
  end case;
end $$;

create function pg_temp.jet_dateadd(unit text, n double precision, s text)
returns double precision language sql immutable as $$
  select pg_temp.jet_dateadd(unit, n, pg_temp.jet_cdate(s)) $$;
create function pg_temp.jet_datediff(unit text, s1 text, s2 text) returns bigint
language sql immutable as $$
  select pg_temp.jet_datediff(unit, pg_temp.jet_cdate(s1), pg_temp.jet_cdate(s2)) $$;
create function pg_temp.jet_datediff(unit text, s1 text, d2 double precision) returns bigint
language sql immutable as $$ select pg_temp.jet_datediff(unit, pg_temp.jet_cdate(s1), d2) $$;
create function pg_temp.jet_datediff(unit text, d1 double precision, s2 text) returns bigint
language sql immutable as $$ select pg_temp.jet_datediff(unit, d1, pg_temp.jet_cdate(s2)) $$;
)SQL";
}

} // namespace db
