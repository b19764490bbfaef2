#pragma once
#include "GridRoles.h"

#include <QString>
#include <QVariant>

namespace widgets {

class DatasetModel;

// Footer and group summaries. Null values take no part: Count counts the values present,
// Average divides by that count; over no values Sum and Count give 0 and the others nothing.
// Sum, Average, Minimum and Maximum apply to numeric columns only.
namespace SummaryCalc {

// Rows are given as a list of dataset rows (rows == nullptr: rows 0 .. count - 1).
QVariant compute(const DatasetModel &model, int column, SummaryType type, const qint32 *rows,
                 int count);
// The value in the summaries' format ",0.00"; empty for an invalid value.
QString text(const QVariant &value);

} // namespace SummaryCalc
} // namespace widgets
