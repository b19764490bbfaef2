#pragma once
#include <QList>
#include <QString>

class TMetaObject;
class TMetaColumn;
class TMetaTable;

// Naming of columns reached through the links of a register.

// The column's name in register statements: the names of the links that lead to its table
// are put in front, each followed by "*" (Author_ID*Country_ID*Name). A column of the main
// table or of a selector's table keeps its plain name.
QString GetPathName(const TMetaColumn *column);

// The inverse of GetPathName from the main table: link names (any letter case) lead from
// table to table, a part naming no link is passed over; the rest names a column, a link or
// a selector. Null when nothing matches.
TMetaColumn *FindByPath(const TMetaTable *mainTable, const QString &path);

// The key under which settings of a column or table are stored: the object's id, then the
// id of every link or selector through which its table is reached, joined by ".".
QString GetIdPath(const TMetaObject *object);

// Inserts before the first entry with a greater Ord, else appends.
void InsertByOrd(QList<TMetaColumn *> &list, TMetaColumn *column);
