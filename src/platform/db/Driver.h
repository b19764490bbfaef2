#pragma once
#include "ConnectionString.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class RowStore;

// The items of a connection string as a driver reads them: the first item of a key is the
// key's (isItemOfKey, as in the login dialog, but without regard to letter case).
class ConnectionParams {
public:
    static ConnectionParams parse(const QString &text);
    QString value(const QString &key) const;
    bool contains(const QString &key) const
    {
        const ConnectionItem *item = find(key);
        return item && item->hasValue;
    }

private:
    const ConnectionItem *find(const QString &key) const;
    QList<ConnectionItem> m_items;
};

// Where a result column comes from: its declared type and, for a plain column, the table
// and column it reads.
struct ColumnInfo {
    QString name;
    QString declaredType;
    QString table;
    QString origin;
    bool primaryKey = false;
};

// One prepared statement of a driver.
class Statement {
public:
    virtual ~Statement() = default;

    // Parameters are counted from 0; a named one answers its name without the leading
    // colon, a positional "?" answers an empty name.
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int index) const = 0;
    virtual void bind(int index, const QVariant &value) = 0;

    virtual int columnCount() const = 0;
    virtual ColumnInfo column(int index) const = 0;

    // Runs the statement to its end; each row is appended to rows when given. Result: the
    // number of rows the statement inserted, changed or deleted.
    virtual int run(RowStore *rows) = 0;
};

// An engine behind a Connection. Texts handed to prepare() are already in the engine's
// dialect; translate() turns a Jet text into it.
class Driver {
public:
    virtual ~Driver() = default;

    virtual QString provider() const = 0;
    virtual void open(const ConnectionParams &params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Who the server says the session is (a server login, the operating-system user under
    // integrated security); empty when the engine has no logins of its own.
    virtual QString sessionLogin() const { return QString(); }

    virtual QString translate(const QString &jetSql) = 0;
    virtual QString quoteName(const QString &name) const = 0;

    // Prepares the first statement of utf8 from offset; offset moves past it. Returns null
    // when only blanks and comments are left.
    virtual std::unique_ptr<Statement> prepare(const QByteArray &utf8, int &offset) = 0;

    virtual qint64 lastInsertId() const = 0;
    virtual bool inTransaction() const = 0;
    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

std::unique_ptr<Driver> createDriver(const QString &provider);

} // namespace db
