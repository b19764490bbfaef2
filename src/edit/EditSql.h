#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Texts the edit controller and the lookup editor send to the database.

// The literal of an editor's value in a uniqueness condition; empty for Null and for values
// that never take part in a rule (booleans and other kinds). Text literals have their inner
// quotes doubled; dates use the data layer's date literal.
QString SQLLiteral(const QVariant &value);

// One column of a uniqueness rule: its name and the literal of its editor's value.
struct TUniqueTerm {
    QString ColumnName;
    QString Literal; // empty: the column is left out
};

// "select count(*) as cnt from [T] where [Del] = 0 " with one " and ([C] = lit)" per
// non-empty literal and, for an edited row, " and [id] <> id". Empty when every literal is
// empty (the rule is not checked). editedId < 0 for a new row.
QString UniqueCountSQL(const QString &tableName, const QList<TUniqueTerm> &terms, qint64 editedId);

// Message texts of the checks.
QString RequiredMessage(const QString &localName);
QString UniqueMessage(const QStringList &localNames);
QString TooLongMessage(const QString &localName, int size, int length);
QString NotANumberMessage(const QString &localName);
QString BadDateMessage(const QString &localName);
// A text holding the character U+0000, which the database cannot take in a statement.
QString NulCharacterMessage(const QString &localName);

enum class TLookUpMode { lmList, lmTree };
enum class TSortMode { smNone, smAsc, smDesc };

// What a lookup's list statement is built from.
struct TLookupSqlParts {
    QStringList SQL;        // base text; it ends inside a WHERE clause
    bool ListEmpty = false; // tree mode or Empty: only a forced value is listed
    QString RowCondition;   // rights condition, empty for full rights
    qint32 ConstraintColumnID = -1;
    qint32 ConstraintValue = -1;
    QVariant CurrentValue; // listed whatever the conditions say; invalid for none
    TSortMode SortMode = TSortMode::smNone;
    QString SortField;
};

// The list statement, lines joined by CR LF and comments removed; onGetSQL may rewrite the
// text before the current value and the ordering are added.
QString LookupListSQL(const TLookupSqlParts &parts,
                      const std::function<void(QString &)> &onGetSQL = {});
