/*
 * Opens a catalogue through the driver named by the connection string's Provider item, SQLite when
 * it is empty. It also keeps the login the session reports and forwards statements and
 * transactions to that driver. Every driver call goes through driver(), which throws DbError while
 * the connection is closed. Transaction begins on construction and rolls back in its destructor
 * unless commit succeeded.
 */
#include "Connection.h"

#include "DbError.h"
#include "Driver.h"
#include "PasswordHash.h"
#include "PgDriver.h"
#include "SqliteDriver.h"

namespace db {

ConnectionParams ConnectionParams::parse(const QString &text)
{
    ConnectionParams params;
    params.m_items = parseConnectionString(text);
    return params;
}

// Items are matched by prefix of their text, case-insensitively, and the first match wins, so a
// repeated key keeps its first value.
const ConnectionItem *ConnectionParams::find(const QString &key) const
{
    for (const ConnectionItem &item : m_items) {
        if (isItemOfKey(item.text, key, Qt::CaseInsensitive))
            return &item;
    }
    return nullptr;
}

QString ConnectionParams::value(const QString &key) const
{
    const ConnectionItem *item = find(key);
    return item ? item->value : QString();
}

std::unique_ptr<Driver> createDriver(const QString &provider)
{
    if (provider.isEmpty() || provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteDriver>();
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PgDriver>();
    throw DbError(QStringLiteral("Поставщик данных не поддерживается: ") + provider);
}

Connection::Connection() = default;

Connection::~Connection() = default;

void Connection::setConnectionString(const QString &text)
{
    m_connectionString = text;
}

QString Connection::connectionString() const
{
    return m_connectionString;
}

void Connection::open()
{
    close();
    const ConnectionParams params = ConnectionParams::parse(m_connectionString);
    // The new driver is stored only after its open succeeds. If open throws, the connection stays
    // closed, because close() above already dropped any earlier driver.
    auto driver = createDriver(params.value(QStringLiteral("Provider")));
    driver->open(params);
    m_driver = std::move(driver);
    // The login reported by the session is preferred; the User ID item is used only when the
    // driver reports none.
    m_login = m_driver->sessionLogin();
    if (m_login.isEmpty())
        m_login = params.value(QStringLiteral("User ID"));
}

bool Connection::isOpen() const
{
    return m_driver && m_driver->isOpen();
}

void Connection::close()
{
    if (m_driver) {
        m_driver->close();
        m_driver.reset();
    }
    m_login.clear();
}

QString Connection::login() const
{
    return isOpen() ? m_login : QString();
}

bool Connection::isServer() const
{
    return provider().compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

QString Connection::provider() const
{
    if (m_driver)
        return m_driver->provider();
    // Before opening, the provider is read from the string with the same SQLite default that
    // createDriver applies.
    const QString named =
        ConnectionParams::parse(m_connectionString).value(QStringLiteral("Provider"));
    return named.isEmpty() ? QStringLiteral("SQLite") : named;
}

Driver *Connection::driver() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    return m_driver.get();
}

int Connection::execute(const QString &sql)
{
    Driver *d = driver();
    const QByteArray utf8 = d->translate(sql).toUtf8();
    int offset = 0;
    int affected = 0;
    // Runs each statement prepare returns from the current offset, summing the rows affected, and
    // stops when prepare returns no statement.
    while (offset < utf8.size()) {
        auto statement = d->prepare(utf8, offset);
        if (!statement)
            break;
        affected += statement->run(nullptr);
    }
    return affected;
}

void Connection::beginTransaction()
{
    driver()->beginTransaction();
}

void Connection::commit()
{
    driver()->commit();
}

void Connection::rollback()
{
    driver()->rollback();
}

bool Connection::inTransaction() const
{
    return isOpen() && m_driver->inTransaction();
}

QString Connection::hashPassword(const QString &password)
{
    return db::hashPassword(password);
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.beginTransaction();
}

Transaction::~Transaction()
{
    // A failing commit leaves m_done false, so the destructor still tries to roll back; a DbError
    // from that rollback is swallowed because destructors must not throw.
    if (!m_done && m_connection.isOpen()) {
        try {
            m_connection.rollback();
        } catch (const DbError &) {
            // Nothing to undo when the engine already ended the transaction.
        }
    }
}

void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}

} // namespace db
