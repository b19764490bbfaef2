#pragma once
#include "DbError.h"
#include "Driver.h"
#include "JetTranslator.h"

#include <atomic>

struct sqlite3;

namespace db {

// The embedded engine: one SQLite file opened read-write (never created), in WAL mode, with
// the Jet functions registered and the login checked against `_users`. A file is written to
// only after it proved to be a catalogue (an SQLite database with `_objects` and `_users`).
class SqliteDriver : public Driver {
public:
    ~SqliteDriver() override;

    QString provider() const override { return QStringLiteral("SQLite"); }
    void open(const ConnectionParams &params) override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }

    QString translate(const QString &jetSql) override { return m_translator.translate(jetSql); }
    QString quoteName(const QString &name) const override;

    std::unique_ptr<Statement> prepare(const QByteArray &utf8, int &offset) override;

    qint64 lastInsertId() const override;
    bool inTransaction() const override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    sqlite3 *handle() const { return m_db; }
    // The file of the open connection.
    QString filePath() const;

private:
    void exec(const char *sql);
    [[noreturn]] void fail(const QString &message, DbErrorKind kind = DbErrorKind::Other);
    void checkLogin(const QString &login, const QString &password);
    // Read-only look at the file: throws unless it holds the catalogue's own tables.
    static void checkCatalogue(const QString &path);

    static constexpr int BusyTimeoutMs = 10000;

    sqlite3 *m_db = nullptr;
    JetTranslator m_translator;
};

// A second, read-only connection to a catalogue file with the same functions, for reading on
// another thread. Only interrupt() may be called from a thread other than the reading one.
class SqliteReader {
public:
    explicit SqliteReader(const QString &path); // throws DbError
    ~SqliteReader();
    SqliteReader(const SqliteReader &) = delete;
    SqliteReader &operator=(const SqliteReader &) = delete;

    std::unique_ptr<Statement> prepare(const QByteArray &utf8); // throws DbError
    // Stops what runs now and whatever runs later on this connection.
    void interrupt();

private:
    static int progress(void *reader);
    sqlite3 *m_db = nullptr;
    std::atomic_bool m_stopped{false};
};

} // namespace db
