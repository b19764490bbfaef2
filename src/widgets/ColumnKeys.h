#pragma once
#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace widgets {

class DatasetModel;

// Sort keys of a dataset's columns, computed once per column on first use: each row gets
// the dense rank of its value among the column's values (0 for Null, so Null sorts first).
// Texts rank case-folded first, then exactly; equal values share a rank. Grouping and
// sorting then compare 32-bit integers only.
class ColumnKeys {
public:
    void reset(const DatasetModel *model);
    const std::vector<qint32> &keys(int column);
    qint32 maxRank(int column); // the highest rank of the column's values
    // Frees the keys of columns not in the list.
    void keepOnly(const std::vector<int> &columns);
    size_t memoryUsed() const;

private:
    void computeNumeric(int column, std::vector<qint32> &out) const;
    void computeText(int column, std::vector<qint32> &out) const;
    // Texts straight from their stored UTF-8; false (out half done) when some value needs
    // QString's own conversion or order.
    bool computeUtf8Text(int column, std::vector<qint32> &out) const;

    const DatasetModel *m_model = nullptr;
    std::vector<std::vector<qint32>> m_keys; // per column; empty until computed
    std::vector<bool> m_ready;
    std::vector<qint32> m_max;
};

} // namespace widgets
