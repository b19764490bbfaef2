#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the engine (cannot open, wrong password, invalid SQL, missing table or
// function) is raised as a DbError carrying the engine's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace db
