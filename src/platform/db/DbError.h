#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// What the engine refused, where a caller may want to tell the user in its own words.
enum class DbErrorKind {
    Other,
    UniqueViolation, // a unique key or unique index would hold the same values twice
    LoginRefused,    // an unknown login or a wrong password
    Conflict,        // the server gave up a transaction that met another (retry it)
    ConnectionLost,  // the connection to the server broke
};

// Every failure of the engine (cannot open, wrong password, invalid SQL, missing table or
// function) is raised as a DbError carrying the engine's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, DbErrorKind kind = DbErrorKind::Other,
                     const QString &sqlState = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind),
          m_sqlState(sqlState)
    {
    }
    QString message() const { return m_message; }
    DbErrorKind kind() const { return m_kind; }
    // The five-character SQLSTATE of a server error; empty for the embedded engine.
    QString sqlState() const { return m_sqlState; }

private:
    QString m_message;
    DbErrorKind m_kind;
    QString m_sqlState;
};

} // namespace db
