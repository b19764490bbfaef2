#pragma once
#include <QString>
#include <memory>

namespace db {

class Driver;

// A database connection opened from a key=value connection string, for example
// "Provider=SQLite;User ID=Admin;Password=;Data Source=/path/Data.db;".
// Providers: "SQLite" (embedded, the default) and "PostgreSQL".
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setConnectionString(const QString &text);
    QString connectionString() const;

    // Opens with the current connection string; throws DbError with the engine's message
    // (a wrong password is a failed open).
    void open();
    bool isOpen() const;
    void close();

    QString provider() const;
    // Whether the catalogue is on a PostgreSQL server rather than in a file.
    bool isServer() const;
    // The "User ID" the open connection was opened with, as the provider read it; who logs
    // in is identified by it, never by a second reading of the string.
    QString login() const;

    // Executes a statement that returns no rows; result: rows affected.
    int execute(const QString &sql);

    // Write transactions begin IMMEDIATE so that two writers wait for each other instead of
    // failing half way.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    Driver *driver() const;

    // A salted hash of a password as the SQLite provider keeps it in `_users`.PasswordHash.
    static QString hashPassword(const QString &password);

private:
    QString m_connectionString;
    QString m_login;
    std::unique_ptr<Driver> m_driver;
};

// Begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace db
