/*
 * Builds per-column sort keys as dense ranks. Numbers, dates and booleans are ranked by value.
 * Texts are ranked from stored UTF-8 when possible, otherwise by QString case folding. advance()
 * can spread a UTF-8 text column over several calls, keeping its progress in m_partial, while
 * keys() and maxRank() force the column to finish. m_keys, m_ready and m_max are indexed by model
 * column and sized by reset().
 */
#include "ColumnKeys.h"

#include "CellFormat.h"
#include "DatasetModel.h"
#include "TextRanks.h"
#include "platform/db/CellValue.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <limits>
#include <numeric>

namespace widgets {

struct ColumnKeys::Partial {
    int column = -1;
    int next = 0; // first row not yet added
    TextRanks texts;
};

ColumnKeys::ColumnKeys() = default;
ColumnKeys::~ColumnKeys() = default;

// Any partial work belonged to the previous model, so it is dropped together with all keys.
void ColumnKeys::reset(const DatasetModel *model)
{
    m_model = model;
    const size_t columns = model ? size_t(model->columnCount()) : 0;
    m_keys.assign(columns, {});
    m_ready.assign(columns, false);
    m_max.assign(columns, 0);
    m_partial.reset();
}

qint32 ColumnKeys::maxRank(int column)
{
    keys(column);
    return m_max[size_t(column)];
}

// Swapping with an empty vector gives the capacity back, which clear() would keep. memoryUsed()
// counts capacity, so this is what makes it fall.
void ColumnKeys::keepOnly(const std::vector<int> &columns)
{
    for (size_t c = 0; c < m_keys.size(); ++c) {
        if (std::find(columns.begin(), columns.end(), int(c)) != columns.end())
            continue;
        std::vector<qint32>().swap(m_keys[c]);
        m_ready[c] = false;
        if (m_partial && m_partial->column == int(c))
            m_partial.reset();
    }
}

size_t ColumnKeys::memoryUsed() const
{
    size_t bytes = 0;
    for (const auto &k : m_keys)
        bytes += k.capacity() * sizeof(qint32);
    return bytes;
}

const std::vector<qint32> &ColumnKeys::keys(int column)
{
    // INT_MAX rows makes advance finish the column in this one call.
    advance(column, std::numeric_limits<int>::max());
    return m_keys[size_t(column)];
}

bool ColumnKeys::utf8Column(int column) const
{
    const db::FieldType type = m_model->fieldType(column);
    return type == db::FieldType::Text || type == db::FieldType::Memo ||
           type == db::FieldType::WideText || type == db::FieldType::Unknown;
}

bool ColumnKeys::advance(int column, int rows)
{
    if (m_ready[size_t(column)])
        return true;
    std::vector<qint32> &out = m_keys[size_t(column)];
    const int count = m_model->rowCount();
    // Work on another column, or on rows that are no longer those it began with, starts over.
    if (m_partial && (m_partial->column != column || int(out.size()) != count))
        m_partial.reset();
    if (!m_partial) {
        out.assign(size_t(count), 0);
        const db::FieldType type = m_model->fieldType(column);
        // Non-text types are ranked in one pass and are never split across calls.
        if (CellFormat::isNumeric(type) || type == db::FieldType::DateTime ||
            type == db::FieldType::Boolean) {
            computeNumeric(column, out, nullptr);
            finish(column);
            return true;
        }
        if (!utf8Column(column)) {
            computeText(column, out, nullptr);
            finish(column);
            return true;
        }
        m_partial = std::make_unique<Partial>();
        m_partial->column = column;
        m_partial->texts.reserve(size_t(count));
    }
    Partial &partial = *m_partial;
    const db::Query *query = m_model->query();
    const int position = m_model->fieldIndex(column);
    // Written as a comparison so that next + rows is never computed when it would overflow. With
    // rows = INT_MAX and count = 1000, count - next is not larger than INT_MAX, so end = 1000.
    const int end = count - partial.next > rows ? partial.next + rows : count;
    for (int row = partial.next; row < end; ++row) {
        const db::CellView cell = query->cellAtPosition(row, position);
        if (cell.kind == db::CellKind::Null)
            continue;
        const qint32 distinct =
            cell.kind == db::CellKind::Text ? partial.texts.add(cell.data, cell.size) : -1;
        if (distinct < 0) {
            // Some value needs QString's own order: the whole column takes it.
            m_partial.reset();
            // Rows already processed hold distinct numbers, not ranks, so they are zeroed before
            // the full text pass.
            std::fill(out.begin(), out.end(), 0);
            computeText(column, out, nullptr);
            finish(column);
            return true;
        }
        out[size_t(row)] = distinct + 1; // for now the distinct number + 1
    }
    // Progress is saved before returning false, so the next call resumes at row end.
    partial.next = end;
    if (end < count)
        return false;
    const std::vector<qint32> rankOf = partial.texts.ranks();
    m_partial.reset();
    // Each placeholder distinct+1 is replaced by that text's rank. Null rows stay 0.
    for (qint32 &key : out)
        if (key > 0)
            key = rankOf[size_t(key - 1)];
    finish(column);
    return true;
}

void ColumnKeys::finish(int column)
{
    const std::vector<qint32> &out = m_keys[size_t(column)];
    m_ready[size_t(column)] = true;
    // An empty column gets maximum 0, the same as an all-Null column.
    m_max[size_t(column)] = out.empty() ? 0 : *std::max_element(out.begin(), out.end());
}

std::vector<qint32> ColumnKeys::ranksOver(int column, const std::vector<qint32> &rows) const
{
    std::vector<qint32> out(rows.size(), 0);
    const db::FieldType type = m_model->fieldType(column);
    if (CellFormat::isNumeric(type) || type == db::FieldType::DateTime ||
        type == db::FieldType::Boolean)
        computeNumeric(column, out, &rows);
    else
        computeText(column, out, &rows);
    return out;
}

// Dense ranking: values 5, Null, 3, 5 sort present rows as [3, 5, 5]. This gives keys 2, 0, 1, 2,
// so equal values share a rank and the next distinct value is one higher.
void ColumnKeys::computeNumeric(int column, std::vector<qint32> &out,
                                const std::vector<qint32> *rows) const
{
    const int count = int(out.size());
    const bool date = m_model->fieldType(column) == db::FieldType::DateTime;
    std::vector<double> values(size_t(count), 0.0);
    std::vector<qint32> present;
    present.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QVariant v = m_model->rawValue(rows ? (*rows)[size_t(i)] : i, column);
        if (!v.isValid())
            continue;
        // Dates are compared as milliseconds since the epoch.
        values[size_t(i)] = date ? double(v.toDateTime().toMSecsSinceEpoch()) : v.toDouble();
        present.push_back(i);
    }
    std::sort(present.begin(), present.end(),
              [&](qint32 a, qint32 b) { return values[size_t(a)] < values[size_t(b)]; });
    qint32 rank = 0;
    double last = 0;
    for (size_t i = 0; i < present.size(); ++i) {
        const double v = values[size_t(present[i])];
        if (i == 0 || v != last)
            ++rank;
        last = v;
        out[size_t(present[i])] = rank;
    }
}

bool ColumnKeys::computeUtf8Text(int column, std::vector<qint32> &out,
                                 const std::vector<qint32> *rows) const
{
    if (!utf8Column(column))
        return false;
    const db::Query *query = m_model->query();
    const int position = m_model->fieldIndex(column);
    TextRanks texts;
    const int count = int(out.size());
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const db::CellView cell = query->cellAtPosition(rows ? (*rows)[size_t(i)] : i, position);
        if (cell.kind == db::CellKind::Null)
            continue;
        // A non-null cell that is not text cannot be ranked from UTF-8, so the caller falls back.
        if (cell.kind != db::CellKind::Text)
            return false;
        const qint32 distinct = texts.add(cell.data, cell.size);
        if (distinct < 0)
            return false;
        out[size_t(i)] = distinct + 1; // for now the distinct number + 1
    }
    const std::vector<qint32> rankOf = texts.ranks();
    for (qint32 &key : out)
        if (key > 0)
            key = rankOf[size_t(key - 1)];
    return true;
}

void ColumnKeys::computeText(int column, std::vector<qint32> &out,
                             const std::vector<qint32> *rows) const
{
    if (computeUtf8Text(column, out, rows))
        return;
    // computeUtf8Text may have stopped partway through, leaving placeholders in out.
    std::fill(out.begin(), out.end(), 0);
    const int count = int(out.size());
    QHash<QString, qint32> distinct; // exact text -> distinct number
    // The reservation is capped at 65536 so that a huge column does not reserve its full row count
    // up front.
    distinct.reserve(qMin(count, 1 << 16));
    std::vector<std::pair<QString, qint32>> texts; // case-folded text, distinct number
    for (int i = 0; i < count; ++i) {
        const QVariant value = m_model->rawValue(rows ? (*rows)[size_t(i)] : i, column);
        if (!value.isValid())
            continue;
        const QString text = value.toString();
        auto it = distinct.constFind(text);
        if (it == distinct.constEnd()) {
            it = distinct.insert(text, qint32(texts.size()));
            texts.emplace_back(text.toCaseFolded(), qint32(texts.size()));
        }
        out[size_t(i)] = *it + 1; // for now the distinct number + 1
    }
    // The exact texts are copied out of the hash by distinct number so the sort can break ties by
    // them. The hash is then cleared to free its memory.
    std::vector<QString> exact(texts.size());
    for (auto it = distinct.cbegin(); it != distinct.cend(); ++it)
        exact[size_t(*it)] = it.key();
    distinct.clear();
    // Case-folded text decides first, and the exact text decides between equal foldings. For
    // example, "b", "A", "a" fold to "b", "a", "a", sort as A, a, b, and get keys 3, 1, 2.
    std::sort(texts.begin(), texts.end(), [&exact](const auto &a, const auto &b) {
        const int c = QString::compare(a.first, b.first);
        return c != 0 ? c < 0 : exact[size_t(a.second)] < exact[size_t(b.second)];
    });
    std::vector<qint32> rankOf(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        rankOf[size_t(texts[i].second)] = qint32(i) + 1;
    for (qint32 &key : out)
        if (key > 0)
            key = rankOf[size_t(key - 1)];
}

} // namespace widgets
