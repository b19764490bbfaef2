#pragma once

namespace db {

// Field types as the callers know them; the SQLite driver takes them from declared column
// types (INTEGER PRIMARY KEY -> AutoInc, INTEGER, REAL/DOUBLE -> Float, CURRENCY -> Currency,
// NUMERIC -> BCD, VARCHAR(n) -> Text, TEXT/MEMO -> Memo, BOOLEAN, DATETIME, BLOB).
enum class FieldType {
    Unknown,
    Integer,
    AutoInc,
    Float,
    Currency,
    BCD,
    Text,
    Memo,
    WideText,
    Boolean,
    DateTime,
    Blob
};

inline bool isNumericType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::AutoInc || type == FieldType::Float ||
           type == FieldType::Currency || type == FieldType::BCD;
}

inline bool isFractionalType(FieldType type)
{
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD;
}

inline bool isStringType(FieldType type)
{
    return type == FieldType::Text || type == FieldType::WideText;
}

} // namespace db
