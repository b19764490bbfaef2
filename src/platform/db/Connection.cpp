#include "Connection.h"

#include "DbError.h"
#include "Driver.h"
#include "PasswordHash.h"
#include "SqliteDriver.h"

namespace db {

ConnectionParams ConnectionParams::parse(const QString &text)
{
    ConnectionParams params;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) { // an item without "=": skipped
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text[j] == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text[j] == QLatin1Char('"') || text[j] == QLatin1Char('\''))) {
            const QChar quote = text[j++];
            while (j < n) {
                if (text[j] == quote) {
                    if (j + 1 < n && text[j + 1] == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            params.m_items.insert(key, value);
    }
    return params;
}

std::unique_ptr<Driver> createDriver(const QString &provider)
{
    if (provider.isEmpty() || provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return std::make_unique<SqliteDriver>();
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
    auto driver = createDriver(params.value(QStringLiteral("Provider")));
    driver->open(params);
    m_driver = std::move(driver);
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
}

QString Connection::provider() const
{
    if (m_driver)
        return m_driver->provider();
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
