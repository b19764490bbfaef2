/*
 * Converts between stored cells and the values a field of a given type shows and accepts. Reads
 * take a CellView, a kind-tagged value whose text or binary bytes lie in a buffer it does not own,
 * and interpret it by FieldType. Writes go the other way through cellFromVariant, which builds an
 * EditCell that owns its bytes, or throws DbError when the input cannot be such a value. Dates
 * travel both ways as day numbers through the JetDate helpers, and fieldTypeOfDeclared maps a
 * column's declared SQL type to the FieldType both directions use.
 */
#include "CellValue.h"

#include "DbError.h"
#include "JetDate.h"

#include <cmath>

namespace db {

// The view points into this cell's own bytes, so it is usable only while this EditCell lives and
// its bytes are not changed.
CellView EditCell::view() const
{
    CellView v;
    v.kind = kind;
    v.integer = integer;
    v.real = real;
    v.data = bytes.constData();
    v.size = int(bytes.size());
    return v;
}

// Only Text and Blob carry bytes; they are copied here, so the result no longer depends on the
// buffer the view pointed into.
EditCell EditCell::copy(const CellView &cell)
{
    EditCell e;
    e.kind = cell.kind;
    e.integer = cell.integer;
    e.real = cell.real;
    if (cell.kind == CellKind::Text || cell.kind == CellKind::Blob)
        e.bytes = QByteArray(cell.data, cell.size);
    return e;
}

namespace {

// Wraps the cell's bytes without copying them. The result must not outlive the buffer behind the
// view, so it is used only within the calling function.
QByteArray rawText(const CellView &cell)
{
    return QByteArray::fromRawData(cell.data, cell.size);
}

// Midnight counts as "no time": a value at 00:00:00.000 shows as its date alone, and any other
// time is appended after a space.
QString dateText(const QDateTime &value)
{
    QString text = value.date().toString(shortDateFormat());
    if (value.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + value.time().toString(shortTimeFormat());
    return text;
}

EditCell integerCell(qint64 value)
{
    EditCell e;
    e.kind = CellKind::Integer;
    e.integer = value;
    return e;
}

EditCell realCell(double value)
{
    EditCell e;
    e.kind = CellKind::Real;
    e.real = value;
    return e;
}

EditCell textCell(const QString &value)
{
    EditCell e;
    e.kind = CellKind::Text;
    e.bytes = value.toUtf8();
    return e;
}

// Throws DbError whose message quotes the value as text and names the kind of value it was taken
// for.
[[noreturn]] void refuse(const QVariant &value, const char *what)
{
    throw DbError(QStringLiteral("Значение \"%1\" не является %2")
                      .arg(value.toString(), QString::fromUtf8(what)));
}

} // namespace

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Any integer type counts as whole, Char, SChar and UChar included; only Double and Float are
// excluded.
bool isWholeNumber(const QVariant &value)
{
    return isNumber(value) && value.typeId() != QMetaType::Double &&
           value.typeId() != QMetaType::Float;
}

qint64 cellInteger(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return cell.integer;
    case CellKind::Real:
        return std::llround(cell.real);
    // Text is trimmed and read as a whole number first. If that fails it is read as a real and
    // rounded half away from zero: " 42 " gives 42, "2.6" gives 3, and text that is no number
    // gives 0.
    case CellKind::Text: {
        bool ok = false;
        const QByteArray text = rawText(cell).trimmed();
        const qint64 n = text.toLongLong(&ok);
        return ok ? n : std::llround(text.toDouble());
    }
    default:
        return 0;
    }
}

double cellFloat(const CellView &cell, FieldType type)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return double(cell.integer);
    case CellKind::Real:
        return cell.real;
    case CellKind::Text: {
        // In a date field, text is parsed as a date into a day number; unparseable text reads as
        // 0.
        if (type == FieldType::DateTime)
            return parseDayNumber(cell.data, cell.size).value_or(0);
        return rawText(cell).trimmed().toDouble();
    }
    default:
        return 0;
    }
}

bool cellBoolean(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return cell.integer != 0;
    case CellKind::Real:
        return cell.real != 0;
    // Case and surrounding blanks are ignored: "TRUE" is true, "0.0" is false, and any other word
    // such as "yes" reads as the number 0 and so is false.
    case CellKind::Text: {
        const QByteArray text = rawText(cell).trimmed().toLower();
        return text == "true" || text.toDouble() != 0;
    }
    default:
        return false;
    }
}

QDateTime cellDateTime(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Integer:
        return fromDayNumber(double(cell.integer));
    case CellKind::Real:
        return fromDayNumber(cell.real);
    case CellKind::Text: {
        const auto day = parseDayNumber(cell.data, cell.size);
        return day ? fromDayNumber(*day) : zeroDate();
    }
    default:
        return zeroDate();
    }
}

QByteArray cellBytes(const CellView &cell)
{
    switch (cell.kind) {
    case CellKind::Text:
    case CellKind::Blob:
        return QByteArray(cell.data, cell.size);
    case CellKind::Integer:
        return QByteArray::number(cell.integer);
    case CellKind::Real:
        return QByteArray::number(cell.real, 'g', 15);
    default:
        return {};
    }
}

QString cellString(const CellView &cell, FieldType type)
{
    if (cell.kind == CellKind::Null)
        return {};
    switch (type) {
    case FieldType::Boolean:
        return cellBoolean(cell) ? QStringLiteral("True") : QStringLiteral("False");
    // A date stored as a number is shown as a date. A date stored as text is shown as written,
    // through the fall-through below.
    case FieldType::DateTime:
        if (cell.kind != CellKind::Text)
            return dateText(cellDateTime(cell));
        break;
    default:
        break;
    }
    switch (cell.kind) {
    case CellKind::Integer:
        return QString::number(cell.integer);
    case CellKind::Real:
        return QString::number(cell.real, 'g', 15);
    default:
        return QString::fromUtf8(cell.data, cell.size);
    }
}

QVariant cellVariant(const CellView &cell, FieldType type)
{
    // A Null cell gives an invalid QVariant here rather than a typed zero value.
    if (cell.kind == CellKind::Null)
        return {};
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QVariant(qlonglong(cellInteger(cell)));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return QVariant(cellFloat(cell, type));
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::WideText:
        return QVariant(cellString(cell, type));
    case FieldType::Boolean:
        return QVariant(cellBoolean(cell));
    case FieldType::DateTime:
        return QVariant(cellDateTime(cell));
    case FieldType::Blob:
        return QVariant(cellBytes(cell));
    // For Unknown the value keeps the kind it was stored with.
    case FieldType::Unknown:
        break;
    }
    switch (cell.kind) {
    case CellKind::Integer:
        return QVariant(qlonglong(cell.integer));
    case CellKind::Real:
        return QVariant(cell.real);
    case CellKind::Blob:
        return QVariant(cellBytes(cell));
    default:
        return QVariant(QString::fromUtf8(cell.data, cell.size));
    }
}

EditCell cellFromVariant(const QVariant &value, FieldType type)
{
    // An invalid or null variant becomes a Null cell, whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.typeId();
    switch (type) {
    // Booleans are stored as integers, with -1 for true and 0 for false. Any nonzero number is
    // true. Text must be "true", "false" (any case) or a number: "yes" throws, and blank text
    // stores Null.
    case FieldType::Boolean: {
        if (id == QMetaType::Bool || isNumber(value))
            return integerCell(value.toDouble() != 0 ? -1 : 0);
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return integerCell(-1);
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return integerCell(0);
        bool ok = false;
        const double n = text.toDouble(&ok);
        if (!ok)
            refuse(value, "логическим значением");
        return integerCell(n != 0 ? -1 : 0);
    }
    case FieldType::DateTime: {
        if (id == QMetaType::QDateTime) {
            const QDateTime moment = value.toDateTime();
            return moment.isValid() ? realCell(toDayNumber(moment)) : EditCell{};
        }
        if (id == QMetaType::QDate) {
            const QDate date = value.toDate();
            return date.isValid() ? realCell(toDayNumber(date)) : EditCell{};
        }
        // A bare time becomes the fraction of a day: 12:00 is 43200000 / 86400000 = 0.5.
        if (id == QMetaType::QTime)
            return realCell(value.toTime().msecsSinceStartOfDay() / 86400000.0);
        if (isNumber(value))
            return realCell(value.toDouble());
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        const auto day = parseDayNumber(text);
        if (!day)
            refuse(value, "датой");
        return realCell(*day);
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // A bool follows the same -1/0 rule as Boolean fields. A floating value is rounded, so 2.5
        // stores 3. Text is tried as a whole number and then as a real, so "7.6" stores 8.
        if (id == QMetaType::Bool)
            return integerCell(value.toBool() ? -1 : 0);
        if (isWholeNumber(value))
            return integerCell(value.toLongLong());
        if (isNumber(value))
            return integerCell(std::llround(value.toDouble()));
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            return integerCell(n);
        const double d = text.toDouble(&ok);
        if (!ok)
            refuse(value, "целым числом");
        return integerCell(std::llround(d));
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
        if (id == QMetaType::Bool)
            return realCell(value.toBool() ? -1 : 0);
        if (isNumber(value))
            return realCell(value.toDouble());
        // A date given to a numeric field is stored as its day number, the same value a DateTime
        // field would hold.
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return cellFromVariant(value, FieldType::DateTime);
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            refuse(value, "числом");
        return realCell(d);
    }
    case FieldType::Blob: {
        EditCell e;
        e.kind = CellKind::Blob;
        // A byte array is kept as it is; anything else is stored as the UTF-8 bytes of its text
        // form.
        e.bytes = id == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        return e;
    }
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::WideText:
        // A date-time put into a text field is stored as the displayed date text, without a time
        // part at midnight.
        if (id == QMetaType::QDateTime)
            return textCell(dateText(value.toDateTime()));
        return textCell(value.toString());
    case FieldType::Unknown:
        break;
    }
    // With no declared type, the stored kind follows the variant's own type: bool and whole
    // numbers become Integer, floating values become Real, dates go through the DateTime rules and
    // byte arrays are stored as Blob.
    if (id == QMetaType::Bool)
        return integerCell(value.toBool() ? -1 : 0);
    if (isWholeNumber(value))
        return integerCell(value.toLongLong());
    if (isNumber(value))
        return realCell(value.toDouble());
    if (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime)
        return cellFromVariant(value, FieldType::DateTime);
    if (id == QMetaType::QByteArray)
        return cellFromVariant(value, FieldType::Blob);
    return textCell(value.toString());
}

FieldType fieldTypeOfDeclared(const QString &declared, bool primaryKey, int &size)
{
    size = 0;
    QString base = declared.trimmed().toUpper();
    if (base.isEmpty())
        return FieldType::Unknown;
    // The first number inside the parentheses becomes size: "VARCHAR(50)" gives 50, and
    // "NUMERIC(10,2)" gives 10. A missing ")" takes the rest of the text.
    const qsizetype paren = base.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        const qsizetype close = base.indexOf(QLatin1Char(')'), paren);
        size = base.mid(paren + 1, close < 0 ? -1 : close - paren - 1)
                   .section(QLatin1Char(','), 0, 0)
                   .trimmed()
                   .toInt();
        base = base.left(paren).trimmed();
    }
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (base == QLatin1String(name))
                return true;
        return false;
    };
    // The tests run in order, so earlier rules win. Any name containing DATE or TIME is a date
    // before the INT test runs, and the exact text names are checked before the substring rules at
    // the end.
    if (is({"BOOLEAN", "BOOL", "BIT", "YESNO", "LOGICAL"}))
        return FieldType::Boolean;
    if (base.contains(QLatin1String("DATE")) || base.contains(QLatin1String("TIME")))
        return FieldType::DateTime;
    if (is({"CURRENCY", "MONEY", "SMALLMONEY"}))
        return FieldType::Currency;
    if (is({"NUMERIC", "DECIMAL", "DEC"}))
        return FieldType::BCD;
    if (base.contains(QLatin1String("INT")) || base == QLatin1String("COUNTER") ||
        base == QLatin1String("AUTOINCREMENT")) {
        // Integers and reals carry no size. Only an INTEGER, COUNTER or AUTOINCREMENT primary key
        // is AutoInc; a BIGINT primary key stays Integer.
        size = 0;
        if (primaryKey && (base == QLatin1String("INTEGER") || base == QLatin1String("COUNTER") ||
                           base == QLatin1String("AUTOINCREMENT")))
            return FieldType::AutoInc;
        return FieldType::Integer;
    }
    if (is({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "SINGLE"})) {
        size = 0;
        return FieldType::Float;
    }
    if (base.startsWith(QLatin1String("NVARCHAR")) || base.startsWith(QLatin1String("NCHAR")) ||
        base.startsWith(QLatin1String("NATIONAL")))
        return FieldType::WideText;
    if (is({"VARCHAR", "CHAR", "CHARACTER", "CHARACTER VARYING", "VARYING CHARACTER", "STRING"}))
        return FieldType::Text;
    // "TEXT(255)" gives short Text, while "TEXT" without a size gives Memo.
    if (is({"TEXT", "MEMO", "CLOB", "LONGTEXT", "NTEXT", "LONGCHAR"}))
        return size > 0 ? FieldType::Text : FieldType::Memo; // Jet's TEXT(n) is short text
    if (is({"BLOB", "IMAGE", "LONGBINARY", "OLEOBJECT", "BINARY", "VARBINARY", "BYTEA"}))
        return FieldType::Blob;
    // Anything else by the engine's own affinity rules.
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) ||
        base.contains(QLatin1String("TEXT")))
        return size > 0 ? FieldType::Text : FieldType::Memo;
    if (base.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) ||
        base.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    return FieldType::Unknown;
}

} // namespace db
