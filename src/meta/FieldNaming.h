#pragma once
#include <QList>
#include <QString>
#include <functional>

class TMetaColumn;
class TMetaTable;

// Result fields of dictionary and register statements: which meta object a field stands
// for, its caption, its position and the name of the component made for it.

// The path part of a register field name: up to the first "@" (the whole name without one).
QString FieldPath(const QString &fieldName);
// A dictionary field name without its first "@INF".
QString WithoutInfoSuffix(const QString &fieldName);

// " - сумма", " - среднее", " - минимум", " - максимум", " - количество" for a field name
// holding "@SUM", "@AVG", "@MIN", "@MAX", "@CNT".
QString AggregateCaptionSuffix(const QString &fieldName);

// Caption of a register column: its own caption on the main table; on a deeper register
// table the caption of the link leading there, "." and its own; on a selector's table that
// table's caption, "." and its own.
QString RegisterColumnCaption(const TMetaColumn *column, const TMetaTable *mainTable);

// Ordering of result fields by the Ord of their meta objects; equal Ord keeps arrival order.
struct OrderedField {
    QString fieldName;
    TMetaColumn *column = nullptr;
};
void InsertByOrd(QList<OrderedField> &list, const QString &fieldName, TMetaColumn *column);

// Component names of persistent fields: prefix + field name with its first "@" turned into
// "A" and every "." (and, for registers, "*") into "_", followed by the smallest n >= 1
// for which isTaken(name) is false.
using NameTaken = std::function<bool(const QString &)>;
QString DictionaryFieldComponentName(const QString &fieldName, const NameTaken &isTaken);
QString RegisterFieldComponentName(const QString &fieldName, const NameTaken &isTaken);
