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
class JetTranslator {
public:
    QString translate(const QString &jetSql);

    static QString translateText(const QString &jetSql);

private:
    QHash<QString, QString> m_cache;
};

} // namespace db
