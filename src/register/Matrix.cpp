/*
 * Copies the visible fields of a query into typed cells, one vector per row, and serves them back
 * as QVariants or sorts the rows by a column. LoadFrom maps each kept column to its query field
 * index in m_fields and reads every row by position, so the query's current row stays put. Each
 * cell stores its value in the member that matches its column's kind.
 */
#include "Matrix.h"

#include "platform/db/JetDate.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"

#include <algorithm>

namespace {

// Both text types, both integer types and the three number types fold into single kinds; any other
// type becomes Other, whose cells are only marked unsupported.
quint8 kindOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Text:
    case db::FieldType::WideText:
        return TMatrix::Text;
    case db::FieldType::Integer:
    case db::FieldType::AutoInc:
        return TMatrix::Integer;
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::BCD:
        return TMatrix::Floating;
    case db::FieldType::Boolean:
        return TMatrix::Boolean;
    case db::FieldType::DateTime:
        return TMatrix::DateTime;
    default:
        return TMatrix::Other;
    }
}

} // namespace

void TMatrix::Clear()
{
    m_columns.clear();
    m_fields.clear();
    m_rows.clear();
}

void TMatrix::LoadFrom(db::Query &query)
{
    WaitCursor wait;
    Clear();
    // Hidden fields are skipped, so with fields A visible, B hidden and C visible the matrix has
    // two columns and m_fields is {0, 2}.
    for (int i = 0; i < query.fieldCount(); ++i) {
        db::Field &field = query.field(i);
        if (!field.isVisible())
            continue;
        Column column;
        column.Kind = kindOf(field.type());
        column.Size = field.size();
        column.Name = field.name();
        column.FieldName = field.name();
        column.Caption = field.displayLabel();
        m_columns.push_back(column);
        m_fields.push_back(i);
    }
    const int count = query.recordCount();
    m_rows.reserve(count);
    // Random access reads leave the query's current row where it was.
    for (int row = 0; row < count; ++row) {
        std::vector<Cell> cells(m_columns.size());
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Cell &cell = cells[c];
            const int f = m_fields[c];
            // A null cell keeps its default members, so SortBy orders it like empty text, 0, false
            // or day 0.
            if (query.isNullAt(row, f)) {
                cell.IsNull = true;
                continue;
            }
            const QVariant value = query.valueAt(row, f);
            switch (m_columns[c].Kind) {
            case Text:
                cell.Text = value.toString();
                break;
            case Integer:
                cell.Integer = value.toInt();
                break;
            case Floating:
                cell.Float = value.toDouble();
                break;
            case Boolean:
                cell.Bool = value.toBool();
                break;
            case DateTime:
                cell.DateTime = db::toDayNumber(value.toDateTime());
                break;
            default:
                cell.Unsupported = true;
            }
        }
        m_rows.push_back(std::move(cells));
    }
}

QVariant TMatrix::GetValue(int row, int column) const
{
    // at() throws std::out_of_range for a row or column outside the matrix.
    const Cell &cell = m_rows.at(row).at(column);
    if (cell.IsNull)
        return {};
    switch (m_columns.at(column).Kind) {
    case Text:
        return cell.Text;
    case Integer:
        return cell.Integer;
    case Floating:
        return cell.Float;
    case Boolean:
        return cell.Bool;
    case DateTime:
        return db::fromDayNumber(cell.DateTime);
    // An Other column reads as an invalid QVariant, the same as a null cell.
    default:
        return {};
    }
}

void TMatrix::SortBy(int column)
{
    const quint8 kind = m_columns.at(column).Kind;
    auto less = [column, kind](const std::vector<Cell> &a, const std::vector<Cell> &b) {
        const Cell &x = a[column];
        const Cell &y = b[column];
        switch (kind) {
        case Text:
            return x.Text < y.Text;
        case Integer:
            return x.Integer < y.Integer;
        case Floating:
            return x.Float < y.Float;
        case Boolean:
            return !x.Bool && y.Bool;
        case DateTime:
            return x.DateTime < y.DateTime;
        default:
            return false;
        }
    };
    // The sort is stable, so rows equal in the column keep their earlier order; booleans put false
    // before true.
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
}
