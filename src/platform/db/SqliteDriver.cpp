/*
 * Opens one SQLite catalogue file for reading and writing, and runs statements on it; a second
 * class opens the same kind of file read-only for use on another thread. Before the read-write
 * connection is made, open() checks that the file exists, has the SQLite header, sits in a
 * writable folder and holds the catalogue tables, looking with its own short read-only connection.
 * It then switches to WAL, registers the Jet functions and checks the login, and any failure
 * closes the connection before it throws. Each prepared statement is wrapped in SqliteStatement,
 * which binds QVariants through paramValue and streams result rows into a RowStore.
 */
#include "SqliteDriver.h"

#include "DbError.h"
#include "JetDate.h"
#include "Logins.h"
#include "ParamValue.h"
#include "PasswordHash.h"
#include "RowStore.h"
#include "SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

// The connection's last error text; read it before any reset or finalize, which can replace it.
QString engineMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Column metadata calls return null when there is none (for an expression column, say); that
// becomes an empty QString.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Owns the prepared statement and finalizes it on destruction; the connection pointer is only
// borrowed.
class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }

    // Parameters are zero-based here and one-based in the engine. A named parameter such as ":id"
    // or "@id" loses its first character and gives "id"; "?" and "?3" give an empty name, which
    // marks them as positional.
    QString parameterName(int index) const override
    {
        const char *name = sqlite3_bind_parameter_name(m_stmt, index + 1);
        if (!name || name[0] == '?')
            return {};
        return QString::fromUtf8(name + 1);
    }

    // SQLITE_TRANSIENT makes the engine copy the bytes, so p may go out of scope right after the
    // call; text is passed with its byte length and needs no closing zero.
    void bind(int index, const QVariant &value) override
    {
        const int i = index + 1;
        const ParamValue p = paramValue(value);
        int rc = SQLITE_OK;
        switch (p.kind) {
        case ParamValue::Kind::Null:
            rc = sqlite3_bind_null(m_stmt, i);
            break;
        case ParamValue::Kind::Integer:
            rc = sqlite3_bind_int64(m_stmt, i, p.integer);
            break;
        case ParamValue::Kind::Real:
            rc = sqlite3_bind_double(m_stmt, i, p.real);
            break;
        case ParamValue::Kind::Bytes:
            rc = sqlite3_bind_blob64(m_stmt, i, p.bytes.constData(), sqlite3_uint64(p.bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        case ParamValue::Kind::Text:
            rc = sqlite3_bind_text64(m_stmt, i, p.bytes.constData(), sqlite3_uint64(p.bytes.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            throw DbError(engineMessage(m_db));
    }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }

    // The table, origin and primary-key fields are only filled for a column read straight from a
    // table; if the metadata look-up fails, primaryKey keeps its default.
    ColumnInfo column(int index) const override
    {
        ColumnInfo info;
        info.name = text(sqlite3_column_name(m_stmt, index));
        info.declaredType = text(sqlite3_column_decltype(m_stmt, index));
        info.table = text(sqlite3_column_table_name(m_stmt, index));
        info.origin = text(sqlite3_column_origin_name(m_stmt, index));
        if (!info.table.isEmpty() && !info.origin.isEmpty()) {
            int primaryKey = 0;
            if (sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(m_stmt, index),
                                              sqlite3_column_table_name(m_stmt, index),
                                              sqlite3_column_origin_name(m_stmt, index), nullptr,
                                              nullptr, nullptr, &primaryKey, nullptr) == SQLITE_OK)
                info.primaryKey = primaryKey != 0;
        }
        return info;
    }

    // Steps the statement to its end, copies each row into rows when it is given, and returns how
    // much the connection's total change counter grew. For example, 10 before and 13 after gives
    // 3, and a plain SELECT gives 0.
    int run(RowStore *rows) override
    {
        const sqlite3_int64 before = sqlite3_total_changes64(m_db);
        const int columns = sqlite3_column_count(m_stmt);
        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                // The message is taken before the reset, because the reset can overwrite it.
                const QString message = engineMessage(m_db);
                sqlite3_reset(m_stmt);
                // A unique-key violation gets its own kind so callers can tell a duplicate apart;
                // the extended result codes switched on in open() are what make this code reach
                // here.
                throw DbError(message, rc == SQLITE_CONSTRAINT_UNIQUE ? DbErrorKind::UniqueViolation
                                                                      : DbErrorKind::Other);
            }
            // With no store the rows are still stepped through, so a statement that writes runs to
            // the end.
            if (!rows)
                continue;
            rows->beginRow();
            for (int c = 0; c < columns; ++c) {
                // One look-up of the column's value, read before the next step on this thread.
                sqlite3_value *value = sqlite3_column_value(m_stmt, c);
                switch (sqlite3_value_type(value)) {
                case SQLITE_INTEGER:
                    rows->addInteger(sqlite3_value_int64(value));
                    break;
                case SQLITE_FLOAT:
                    rows->addReal(sqlite3_value_double(value));
                    break;
                // The byte count is asked for after the text, so it is the length of the UTF-8
                // form.
                case SQLITE_TEXT: {
                    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
                    rows->addText(data, sqlite3_value_bytes(value));
                    break;
                }
                case SQLITE_BLOB: {
                    const void *data = sqlite3_value_blob(value);
                    rows->addBlob(data, sqlite3_value_bytes(value));
                    break;
                }
                // SQLITE_NULL, the only type left, is stored as Null.
                default:
                    rows->addNull();
                }
            }
            rows->endRow();
        }
        // The reset lets the same statement run again; its bindings stay in place until they are
        // rebound.
        sqlite3_reset(m_stmt);
        return int(sqlite3_total_changes64(m_db) - before);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
};

// Every SQLite database file starts with these 16 bytes; an empty file has none of them.
bool hasDatabaseHeader(const QString &path)
{
    // A file that cannot be opened, or is shorter than the 16 bytes, fails the comparison.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3", 16); // with its closing zero byte
    return file.read(header.size()) == header;
}

// The engine counts the memory it allocates under one lock for the whole process; two
// connections reading on two threads would wait on each other for it at every allocation.
// Only possible before the engine's first use; later it changes nothing.
void configureEngine()
{
    // The lambda runs once per process; C++ makes initialising a static local thread-safe.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured);
}

// Tests with access(W_OK) on the folder that contains the file, not on the file itself.
bool folderWritable(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

SqliteDriver::~SqliteDriver()
{
    close();
}

// Closes first so that a failed open() never leaves a half-prepared connection behind.
void SqliteDriver::fail(const QString &message, DbErrorKind kind)
{
    close();
    throw DbError(message, kind);
}

// Runs SQL that returns no rows; the engine's own error string is preferred, and it is freed
// before the throw.
void SqliteDriver::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : engineMessage(m_db);
        sqlite3_free(error);
        throw DbError(message);
    }
}

// The order of the checks matters: each one before sqlite3_open_v2 only reads the file, so a file
// that is not a catalogue is never touched by a connection that can write.
void SqliteDriver::open(const ConnectionParams &params)
{
    configureEngine();
    // Opening again first drops any connection that is already open.
    close();
    const QString path = params.value(QStringLiteral("Data Source"));
    if (path.isEmpty())
        throw DbError(QStringLiteral("Не указан файл базы данных (Data Source)"));
    const QFileInfo file(path);
    if (!file.exists() || file.isDir())
        throw DbError(QStringLiteral("Файл базы данных не найден: ") + path);
    // Whatever the file is, nothing below may write to it before it proved to be a catalogue:
    // the engine would take an empty file for an empty database and convert a foreign one.
    if (!hasDatabaseHeader(path))
        throw DbError(QStringLiteral("file is not a database: ") + path);
    if (!folderWritable(path))
        throw DbError(QStringLiteral("Папка базы данных недоступна для записи: ") +
                      file.absolutePath());
    // Throws, with no connection left open, unless both _objects and _users exist.
    checkCatalogue(path);

    // Never SQLITE_OPEN_CREATE: a mistyped path must not leave an empty database behind.
    // A connection is used by one thread at a time, so the engine's own locking is not needed.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle can be set even when the open fails; its message is used when there is one,
    // otherwise the text for the code, and fail() closes it.
    if (rc != SQLITE_OK) {
        const QString message = m_db ? engineMessage(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        fail(message + QStringLiteral(": ") + path);
    }
    // Needed so that run() sees SQLITE_CONSTRAINT_UNIQUE rather than the plain constraint code.
    sqlite3_extended_result_codes(m_db, 1);
    // A write-protected file opened with SQLITE_OPEN_READWRITE comes up read-only rather than
    // failing, so this is tested on its own.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        fail(QStringLiteral("Файл базы данных доступен только для чтения: ") + path);
    // Waits up to BusyTimeoutMs for locks held by other connections before SQLITE_BUSY is
    // reported.
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    try {
        // The first read loads the schema, so an unreadable file fails here; the switch to WAL
        // comes after that.
        exec("SELECT count(*) FROM sqlite_master");
        exec("PRAGMA journal_mode=WAL");
    } catch (const DbError &error) {
        fail(error.message() + QStringLiteral(": ") + path);
    }
    if (registerJetFunctions(m_db) != SQLITE_OK)
        fail(engineMessage(m_db));
    // Only runs once the connection is fully set up, and the DbError kind (LoginRefused, say) is
    // passed on through fail().
    try {
        checkLogin(params.value(QStringLiteral("User ID")),
                   params.value(QStringLiteral("Password")));
    } catch (const DbError &error) {
        fail(error.message(), error.kind());
    }
}

QString SqliteDriver::filePath() const
{
    // Empty when no connection is open.
    const char *name = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    return name ? QFile::decodeName(name) : QString();
}

// Opens without CREATE and read-only; on any failure the handle, which may be set even then, is
// closed before the throw, so no half-built reader is left.
SqliteReader::SqliteReader(const QString &path)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    QString error;
    if (rc != SQLITE_OK)
        error = m_db ? engineMessage(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
    else if (registerJetFunctions(m_db) != SQLITE_OK)
        error = engineMessage(m_db);
    if (!error.isEmpty()) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(error + QStringLiteral(": ") + path);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // The same 10 seconds as the read-write driver's busy timeout.
    sqlite3_busy_timeout(m_db, 10000);
    // An interrupt between two statements would be lost; the handler sees it in any of them.
    sqlite3_progress_handler(m_db, 1000, &SqliteReader::progress, this);
}

// Called by the engine while a statement runs; a return of 1 aborts that statement. Because
// m_stopped is never cleared, every later statement on this reader is aborted too.
int SqliteReader::progress(void *reader)
{
    return static_cast<SqliteReader *>(reader)->m_stopped.load() ? 1 : 0;
}

SqliteReader::~SqliteReader()
{
    // close_v2 keeps the connection as a zombie until statements that are still alive are
    // finalized.
    sqlite3_close_v2(m_db);
}

// Compiles only the first statement of utf8 and ignores the rest; text that holds no statement at
// all also throws.
std::unique_ptr<Statement> SqliteReader::prepare(const QByteArray &utf8)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK ||
        !stmt) {
        const QString message = engineMessage(m_db);
        sqlite3_finalize(stmt);
        throw DbError(message.isEmpty() ? QStringLiteral("Пустой текст запроса") : message);
    }
    return std::make_unique<SqliteStatement>(m_db, stmt);
}

void SqliteReader::interrupt()
{
    // The flag is set before the interrupt, so a statement that starts after it is still caught by
    // progress().
    m_stopped = true;
    sqlite3_interrupt(m_db);
}

// Uses a separate read-only connection that is closed on every path before any throw. Names are
// compared in lower case, and each one found is taken off the list; for example, a file with only
// _Objects leaves "_users" to report.
void SqliteDriver::checkCatalogue(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    QString error;
    QStringList missing{QStringLiteral("_objects"), QStringLiteral("_users")};
    if (rc != SQLITE_OK) {
        error = db ? engineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT lower(name) FROM sqlite_master WHERE type = 'table' "
                               "AND lower(name) IN ('_objects', '_users')",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            error = engineMessage(db);
        } else {
            int step;
            // Each row removes its name; a step result other than DONE means the read failed.
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
                missing.removeAll(
                    text(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
            if (step != SQLITE_DONE)
                error = engineMessage(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    if (!error.isEmpty())
        throw DbError(error + QStringLiteral(": ") + path);
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("file is not a catalogue (no table %1): %2")
                          .arg(missing.join(QStringLiteral(", ")), path));
}

// Reads the columns of _users first (field 1 of a table_info row is the column name), then looks
// up the login. With no _users table or no Login column, no check is made and any login is let
// through.
void SqliteDriver::checkLogin(const QString &login, const QString &password)
{
    bool hasTable = false, hasLogin = false, hasHash = false, hasDel = false;
    {
        int offset = 0;
        auto info = prepare(QByteArrayLiteral("PRAGMA table_info(\"_users\")"), offset);
        RowStore rows;
        info->run(&rows);
        hasTable = rows.rowCount() > 0;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const CellView name = rows.cell(r, 1);
            const QString column = QString::fromUtf8(name.data, name.size);
            hasLogin = hasLogin || column.compare(QLatin1String("Login"), Qt::CaseInsensitive) == 0;
            hasHash =
                hasHash || column.compare(QLatin1String("PasswordHash"), Qt::CaseInsensitive) == 0;
            hasDel = hasDel || column.compare(QLatin1String("Del"), Qt::CaseInsensitive) == 0;
        }
    }
    // PasswordHash and Del are optional: a missing hash column reads as NULL, and a missing Del
    // column means no rows are filtered out.
    if (!hasTable || !hasLogin)
        return;

    // The login's row is found by the one rule of sameLogin, as the identification after the
    // connection finds it; a login without a row, or only a deleted one, is refused like a
    // wrong password.
    const QByteArray sql =
        QByteArrayLiteral("SELECT Login, ") +
        (hasHash ? QByteArrayLiteral("PasswordHash") : QByteArrayLiteral("NULL")) +
        QByteArrayLiteral(" FROM _users") +
        (hasDel ? QByteArrayLiteral(" WHERE Del = 0") : QByteArray()) +
        QByteArrayLiteral(" ORDER BY id");
    int offset = 0;
    auto query = prepare(sql, offset);
    RowStore rows;
    query->run(&rows);

    // The first row in id order whose Login passes sameLogin is taken; a Login that is not text is
    // skipped.
    int chosen = -1;
    for (int r = 0; r < rows.rowCount() && chosen < 0; ++r) {
        const CellView name = rows.cell(r, 0);
        if (name.kind == CellKind::Text &&
            sameLogin(QString::fromUtf8(name.data, name.size), login))
            chosen = r;
    }
    if (chosen < 0)
        throw DbError(QStringLiteral("Неверное имя пользователя или пароль"),
                      DbErrorKind::LoginRefused);
    QByteArray hash;
    const CellView cell = rows.cell(chosen, 1);
    // A hash stored as a number or NULL counts as no hash.
    if (cell.kind == CellKind::Text || cell.kind == CellKind::Blob)
        hash = QByteArray(cell.data, cell.size);
    // A row with no hash accepts only an empty password; for example, an empty hash with password
    // "x" is refused.
    const bool accepted = hash.isEmpty() ? password.isEmpty() : verifyPassword(hash, password);
    if (!accepted)
        throw DbError(QStringLiteral("Неверное имя пользователя или пароль"),
                      DbErrorKind::LoginRefused);
}

// The handle is set to null so that a second close() does nothing.
void SqliteDriver::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Doubles every embedded quote and wraps the name in quotes: my"tab becomes "my""tab".
QString SqliteDriver::quoteName(const QString &name) const
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Compiles the statement that starts at offset and moves offset past it, so a caller can walk a
// script one statement at a time. With "SELECT 1; SELECT 2" and offset 0, offset becomes 9. If
// only blanks or comments remain, null is returned.
std::unique_ptr<Statement> SqliteDriver::prepare(const QByteArray &utf8, int &offset)
{
    if (!m_db)
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    const char *begin = utf8.constData() + offset;
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, begin, int(utf8.size() - offset), &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(engineMessage(m_db));
    }
    // With no tail, offset goes to the end of the text, so the caller's loop stops.
    offset = tail ? int(tail - utf8.constData()) : int(utf8.size());
    if (!stmt)
        return nullptr;
    return std::make_unique<SqliteStatement>(m_db, stmt);
}

qint64 SqliteDriver::lastInsertId() const
{
    // The rowid of this connection's last INSERT; 0 when it is closed.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool SqliteDriver::inTransaction() const
{
    // Autocommit off means an explicit transaction is open.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void SqliteDriver::beginTransaction()
{
    // IMMEDIATE takes the write lock at BEGIN, so a clash with another writer shows up here (after
    // the busy timeout), not at a later write inside the transaction.
    exec("BEGIN IMMEDIATE");
}

void SqliteDriver::commit()
{
    exec("COMMIT");
}

void SqliteDriver::rollback()
{
    exec("ROLLBACK");
}

} // namespace db
