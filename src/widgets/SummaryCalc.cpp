/*
 * Computes one summary of a dataset column over a list of rows in a single pass and formats the
 * result with the summaries' number format.
 */
#include "SummaryCalc.h"

#include "CellFormat.h"
#include "DatasetModel.h"

#include <limits>

namespace widgets::SummaryCalc {

QVariant compute(const DatasetModel &model, int column, SummaryType type, const qint32 *rows,
                 int count)
{
    // No summary, an out-of-range column, or a non-Count summary on a non-numeric column gives an
    // invalid value.
    if (type == SummaryType::None || column < 0 || column >= model.columnCount())
        return {};
    const bool numeric = model.isNumeric(column);
    if (type != SummaryType::Count && !numeric)
        return {};
    double sum = 0;
    // low and high start at opposite extremes, so the first value replaces both.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    qint64 present = 0;
    for (int i = 0; i < count; ++i) {
        const int row = rows ? rows[i] : i;
        // Count only asks isNull and so works on any column; the others skip invalid values.
        // Example: 2, null, 4 gives Sum 6, Count 2, Average 3, Min 2, Max 4.
        if (type == SummaryType::Count) {
            if (!model.isNull(row, column))
                ++present;
            continue;
        }
        const QVariant v = model.rawValue(row, column);
        if (!v.isValid())
            continue;
        const double d = v.toDouble();
        ++present;
        sum += d;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    switch (type) {
    case SummaryType::Sum:
        return sum;
    case SummaryType::Count:
        return double(present);
    case SummaryType::Min:
        return present ? QVariant(low) : QVariant();
    case SummaryType::Max:
        return present ? QVariant(high) : QVariant();
    case SummaryType::Average:
        return present ? QVariant(sum / double(present)) : QVariant();
    case SummaryType::None:
        break;
    }
    return {};
}

QString text(const QVariant &value)
{
    if (!value.isValid())
        return {};
    return CellFormat::formatNumber(value.toDouble(), CellFormat::kNumberFormat);
}

} // namespace widgets::SummaryCalc
