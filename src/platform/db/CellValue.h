#pragma once
#include "FieldType.h"
#include "RowStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>

namespace db {

// A value held for a row being edited.
struct EditCell {
    CellKind kind = CellKind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 text or binary

    CellView view() const;
    static EditCell copy(const CellView &cell);
};

// Reads of a stored value as a field of the given type; Null reads as 0, "", false or the
// zero date.
// A number of any of Qt's integer or floating types; a whole number: an integer type.
bool isNumber(const QVariant &value);
bool isWholeNumber(const QVariant &value);

QVariant cellVariant(const CellView &cell, FieldType type);
qint64 cellInteger(const CellView &cell);
double cellFloat(const CellView &cell, FieldType type);
QString cellString(const CellView &cell, FieldType type);
bool cellBoolean(const CellView &cell);
QDateTime cellDateTime(const CellView &cell);
QByteArray cellBytes(const CellView &cell);

// The value to store for a field of the given type; throws DbError when it cannot stand for
// such a value (a date field given "abc").
EditCell cellFromVariant(const QVariant &value, FieldType type);

// The type of a declared column type; size is the n of VARCHAR(n).
FieldType fieldTypeOfDeclared(const QString &declared, bool primaryKey, int &size);

} // namespace db
