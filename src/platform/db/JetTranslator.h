#pragma once
#include <QHash>
#include <QString>

namespace db {

// Mends the few Jet constructs that SQLite cannot run, leaving everything else as written:
// a select item naming the alias of an earlier item of the same select list (the
// reference becomes that item's expression in parentheses), the "dbo." owner prefix, the
// keywords true and false (-1 and 0), calls of IsNull (an operator word in SQLite, called as
// JetIsNull), and the table function _GetRightRows(name, user) in a FROM or JOIN (a
// sub-select over _Right_Rows). A text whose alias references would grow it by more than a
// million characters raises DbError instead.
//
// The PostgreSQL form goes further: a [bracketed] plain identifier goes bare (the server
// folds it like the schema's unquoted names), any other bracketed name is quoted as written
// (a reserved word in lower case), IIF and SWITCH become
// CASE, a condition or a NOT operand that is a -1/0 number is tested against 0, IsNull and
// Nz become coalesce, CDate of a date literal becomes its day number, the other Jet
// functions call their pg_temp forms (PgDriver), and LIKE becomes ILIKE (letter case
// ignored for all of Unicode under a UTF-8 database). _GetRightRows stays a call of the
// server function.
class JetTranslator {
public:
    enum Dialect { SQLite, PostgreSQL };
    explicit JetTranslator(Dialect dialect = SQLite) : m_dialect(dialect) {}

    QString translate(const QString &jetSql);

    static QString translateText(const QString &jetSql, Dialect dialect = SQLite);

private:
    Dialect m_dialect;
    QHash<QString, QString> m_cache;
};

} // namespace db
