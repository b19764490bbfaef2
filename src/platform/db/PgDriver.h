#pragma once
#include "DbError.h"
#include "Driver.h"
#include "JetTranslator.h"

#include <QHash>

struct pg_conn;
struct pg_result;

namespace db {

// A server catalogue through libpq. "Data Source" is host[:port] or a socket folder
// (/path[:port]); "Initial Catalog" the database; "Integrated Security=SSPI" logs in as the
// operating-system user (peer or GSSAPI), otherwise "User ID" and "Password" go to the
// server, which checks them. Texts reach the server with their :name and ? parameters as
// server parameters; results are read row by row into the compact row store.
//
// Dates are day numbers (double precision) as on the embedded engine, booleans smallint
// -1/0; the declared types of the schema (domains "datetime", "yesno", "currency") give the
// field types. The Jet functions the translated texts call live in the session's pg_temp
// schema, created when the connection opens.
// The first statement of utf8 from offset in the server's form: ":name" and "?" become $n
// (the same name the same number), strings, quoted names, comments and dollar quotes left
// alone. offset moves past the statement and its ";". Empty sql when only blanks and
// comments are left.
struct PgStatementText {
    QByteArray sql;
    QStringList parameterNames; // one per $n, empty for a "?"
    QList<int> uses;            // how often each $n stands in the text
    // Lower case -> spelling of the bare names the text writes with capitals: the server
    // answers a bare name in lower case, the callers know it as written. Aliases (a name
    // after AS) apart from the other names.
    QHash<QByteArray, QByteArray> aliasSpellings;
    QHash<QByteArray, QByteArray> spellings;
};
class PgDriver : public Driver {
public:
    ~PgDriver() override;

    QString provider() const override { return QStringLiteral("PostgreSQL"); }
    void open(const ConnectionParams &params) override;
    void close() override;
    bool isOpen() const override { return m_conn != nullptr; }
    QString sessionLogin() const override { return m_login; }

    QString translate(const QString &jetSql) override;
    // Names are kept in lower case on the server, as unquoted names fold.
    QString quoteName(const QString &name) const override;

    std::unique_ptr<Statement> prepare(const QByteArray &utf8, int &offset) override;

    qint64 lastInsertId() const override;
    bool inTransaction() const override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    pg_conn *handle() const { return m_conn; }

    // A statement waits this long for a row another session holds, as the file waits for its
    // lock, then fails with the server's reason instead of freezing the window.
    static constexpr int LockTimeoutMs = 10000;

    // The error of a failed result (or of the connection when result is null): the server's
    // message and SQLSTATE, with the kind callers tell apart.
    DbError errorOf(const pg_result *result) const;

    struct TableColumn {
        QString table;
        QString name;
        QString declaredType;
        bool primaryKey = false;
    };
    // Column attnum of the table with the given oid, looked up once per table.
    const TableColumn *tableColumn(unsigned table, int column) const;

    // The name a result column is known by: the server answers unquoted names in lower
    // case, the embedded file answers a column as its table declares it and an alias as the
    // text writes it. The declared spellings come from the catalogue's _column_names (the
    // server schema keeps the embedded schema's spellings there) and from the tables made
    // through this connection.
    QString columnName(const QByteArray &serverName, const PgStatementText &text,
                       const QString &table) const;

    // The Jet functions of the translated texts, as created in pg_temp.
    static const char *jetFunctionsSql();

private:
    void exec(const char *sql);
    void setUpSession();
    void ensureSession();
    static QString lostConnectionText(const QString &reason);

    void learnColumnSpellings(const QString &jetSql);

    pg_conn *m_conn = nullptr;
    bool m_inTransaction = false; // begun by us and not yet ended
    QString m_login;
    QHash<QByteArray, QByteArray> m_declaredSpellings; // "table.column" in lower case
    QHash<QByteArray, QByteArray> m_anySpellings;      // "column": the first table's spelling
    void declareSpelling(const QByteArray &table, const QByteArray &name);
    JetTranslator m_translator{JetTranslator::PostgreSQL};
    mutable QHash<unsigned, QHash<int, TableColumn>> m_tables;
};

PgStatementText nextPgStatement(const QByteArray &utf8, int &offset);

} // namespace db
