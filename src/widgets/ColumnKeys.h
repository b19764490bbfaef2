#pragma once
#include <QtGlobal>
#include <cstddef>
#include <memory>
#include <vector>

namespace widgets {

class DatasetModel;

// Sort keys of a dataset's columns, computed once per column on first use: each row gets
// the dense rank of its value among the column's values (0 for Null, so Null sorts first).
// Texts rank case-folded first, then exactly; equal values share a rank. Grouping and
// sorting then compare 32-bit integers only.
class ColumnKeys {
public:
    ColumnKeys();
    ~ColumnKeys();
    void reset(const DatasetModel *model);
    const std::vector<qint32> &keys(int column);
    qint32 maxRank(int column); // the highest rank of the column's values
    bool ready(int column) const { return m_ready[size_t(column)]; }
    // Computes the keys of a column a part at a time: about this many rows a call (a column
    // whose values need QString's own order all at once); true when its keys are ready.
    bool advance(int column, int rows);
    // Ranks of the column's values over the given rows only, ordered as keys() would order
    // them (not equal to them); Null 0.
    std::vector<qint32> ranksOver(int column, const std::vector<qint32> &rows) const;
    // Frees the keys of columns not in the list.
    void keepOnly(const std::vector<int> &columns);
    size_t memoryUsed() const;

private:
    struct Partial;
    // Each fills out[i] for the dataset row rows[i], or row i without rows.
    void computeNumeric(int column, std::vector<qint32> &out,
                        const std::vector<qint32> *rows) const;
    void computeText(int column, std::vector<qint32> &out, const std::vector<qint32> *rows) const;
    // Texts straight from their stored UTF-8; false (out half done) when some value needs
    // QString's own conversion or order.
    bool computeUtf8Text(int column, std::vector<qint32> &out,
                         const std::vector<qint32> *rows) const;
    bool utf8Column(int column) const;
    void finish(int column);

    const DatasetModel *m_model = nullptr;
    std::vector<std::vector<qint32>> m_keys; // per column; empty until computed
    std::vector<bool> m_ready;
    std::vector<qint32> m_max;
    std::unique_ptr<Partial> m_partial; // the column advance() is working on
};

} // namespace widgets
