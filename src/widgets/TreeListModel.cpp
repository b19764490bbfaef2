/*
 * Builds a tree over a DatasetModel's rows and serves it to views as a QAbstractItemModel. build
 * turns each row's Parent_ID into a parent row, breaks cycles, and lays out children as flat
 * arrays: m_childStart holds offsets into m_children, m_roots lists top-level rows and m_position
 * records each row's place among its siblings. Every index carries its dataset row as its internal
 * id, so index, parent, data and indexOfSourceRow all work through these arrays. A source reset
 * rebuilds them, and sort reorders only siblings and is reapplied after each rebuild.
 */
#include "TreeListModel.h"

#include "ColumnKeys.h"
#include "DatasetModel.h"
#include "platform/db/Query.h"

#include <QHash>
#include <algorithm>

namespace widgets {

TreeListModel::TreeListModel(QObject *parent) : QAbstractItemModel(parent) {}

// Drops every connection from the old source to this model before attaching the new one, then
// rebuilds at once; a null source gives an empty model.
void TreeListModel::setSourceModel(DatasetModel *model)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &TreeListModel::sourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &TreeListModel::sourceDataChanged);
    }
    sourceReset();
}

void TreeListModel::sourceReset()
{
    beginResetModel();
    build();
    endResetModel();
}

// Forwards each changed row on its own, since rows of one source range can sit under different
// parents here.
void TreeListModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        emit dataChanged(indexOfSourceRow(row, topLeft.column()),
                         indexOfSourceRow(row, bottomRight.column()), roles);
}

void TreeListModel::build()
{
    const int rows = m_source ? m_source->rowCount() : 0;
    // Every row starts as a root; only a Parent_ID that resolves to another row changes that.
    m_parent.assign(size_t(rows), -1);
    db::Query *query = m_source ? m_source->query() : nullptr;
    db::Field *parentField = query ? query->findField(QStringLiteral("Parent_ID")) : nullptr;
    if (parentField) {
        QHash<qint64, qint32> rowOf;
        rowOf.reserve(rows);
        // Maps each id to its row; with duplicate ids, insert leaves the last row in the map.
        for (int row = 0; row < rows; ++row)
            rowOf.insert(m_source->idAt(row), row);
        const int column = parentField->index();
        for (int row = 0; row < rows; ++row) {
            const qint64 parentId = query->valueAt(row, column).toLongLong();
            // A Null Parent_ID converts to 0, so it stays a root like 0 itself, and an id that no
            // row has maps to -1.
            if (parentId != 0)
                m_parent[size_t(row)] = rowOf.value(parentId, -1);
            // A row that names itself as parent becomes a root here, before the cycle walk.
            if (m_parent[size_t(row)] == row)
                m_parent[size_t(row)] = -1;
        }
        // Walk up from every row; a walk that meets itself has found a cycle, whose rows
        // become roots.
        std::vector<quint8> state(size_t(rows), 0); // 0 new, 1 on the walk, 2 done
        std::vector<qint32> walk;
        // Example: parents 0→1, 1→2, 2→0. Starting at 0 marks 0, 1 and 2 as on the walk and
        // reaches 0 again while it is still 1, so the do-loop clears the parents of 0, 1 and 2 and
        // all three become roots. A walk that reaches a row already in state 2 stops there,
        // because that chain has already been checked.
        for (int start = 0; start < rows; ++start) {
            walk.clear();
            int row = start;
            while (row >= 0 && state[size_t(row)] == 0) {
                state[size_t(row)] = 1;
                walk.push_back(row);
                row = m_parent[size_t(row)];
            }
            if (row >= 0 && state[size_t(row)] == 1) {
                const int cycleStart = row;
                do {
                    const int next = m_parent[size_t(row)];
                    m_parent[size_t(row)] = -1;
                    row = next;
                } while (row != cycleStart && row >= 0);
            }
            for (qint32 r : walk)
                state[size_t(r)] = 2;
        }
    }
    // Children lists, in dataset order.
    m_childStart.assign(size_t(rows) + 1, 0);
    m_roots.clear();
    // Counting sort: each parent's children are counted one slot to the right, then a prefix sum
    // turns the counts into offsets. Example: parents {-1, 0, 0, 1} give counts {0,2,1,0,0} and
    // offsets {0,2,3,3,3}, so row 0's children fill slots 0 and 1 and row 1's fill slot 2.
    for (int row = 0; row < rows; ++row)
        if (m_parent[size_t(row)] >= 0)
            ++m_childStart[size_t(m_parent[size_t(row)]) + 1];
    for (int row = 0; row < rows; ++row)
        m_childStart[size_t(row) + 1] += m_childStart[size_t(row)];
    m_children.assign(size_t(m_childStart[size_t(rows)]), 0);
    m_position.assign(size_t(rows), 0);
    // fill is each parent's next free slot; walking rows in order keeps children and roots in
    // dataset order, and a child's position is its slot minus its parent's start.
    std::vector<qint32> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (int row = 0; row < rows; ++row) {
        const int parent = m_parent[size_t(row)];
        if (parent < 0) {
            m_position[size_t(row)] = qint32(m_roots.size());
            m_roots.push_back(row);
        } else {
            m_position[size_t(row)] = fill[size_t(parent)] - m_childStart[size_t(parent)];
            m_children[size_t(fill[size_t(parent)]++)] = row;
        }
    }
    // A sort chosen earlier is reapplied after every rebuild.
    if (m_sortColumn >= 0)
        orderSiblings();
}

// Stable-sorts the roots and each child list. With a valid column, siblings compare by ColumnKeys'
// per-row keys, reversed when descending, and ties fall back to row order, which stays ascending
// even in a descending sort; column -1 or one out of range restores plain row order. Positions are
// then rewritten from the new order.
void TreeListModel::orderSiblings()
{
    const int rows = int(m_parent.size());
    const bool byValue = m_source && m_sortColumn >= 0 && m_sortColumn < m_source->columnCount();
    ColumnKeys columnKeys;
    if (byValue)
        columnKeys.reset(m_source);
    const std::vector<qint32> *keys = byValue ? &columnKeys.keys(m_sortColumn) : nullptr;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    auto order = [&](qint32 *first, qint32 *last) {
        std::stable_sort(first, last, [&](qint32 a, qint32 b) {
            if (!keys)
                return a < b;
            const qint32 ka = (*keys)[size_t(a)], kb = (*keys)[size_t(b)];
            if (ka != kb)
                return descending ? ka > kb : ka < kb;
            return a < b;
        });
    };
    order(m_roots.data(), m_roots.data() + m_roots.size());
    for (int row = 0; row < rows; ++row)
        order(m_children.data() + m_childStart[size_t(row)],
              m_children.data() + m_childStart[size_t(row) + 1]);
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_position[size_t(m_roots[i])] = qint32(i);
    for (int row = 0; row < rows; ++row)
        for (qint32 i = m_childStart[size_t(row)]; i < m_childStart[size_t(row) + 1]; ++i)
            m_position[size_t(m_children[size_t(i)])] = i - m_childStart[size_t(row)];
}

// Saves each persistent index as a dataset row and column before reordering and rebuilds it with
// indexOfSourceRow afterwards, so selection and the current index stay on the same rows. Only
// sibling order changes here, never the tree shape.
void TreeListModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> saved; // source row, column
    saved.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        saved.emplace_back(sourceRow(index), index.column());
    m_sortColumn = column;
    m_sortOrder = order;
    orderSiblings();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto &[row, col] : saved)
        after.append(indexOfSourceRow(row, col));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Row -1 gives the roots; any other row gives the slice of m_children between its two offsets.
const qint32 *TreeListModel::childrenOf(int row, int &count) const
{
    if (row < 0) {
        count = int(m_roots.size());
        return m_roots.data();
    }
    count = m_childStart[size_t(row) + 1] - m_childStart[size_t(row)];
    return m_children.data() + m_childStart[size_t(row)];
}

// Every createIndex here stores the dataset row as the internal id; the invisible root reads as
// -1.
int TreeListModel::sourceRow(const QModelIndex &index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

int TreeListModel::parentRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_parent.size()) ? m_parent[size_t(sourceRow)] : -1;
}

QModelIndex TreeListModel::indexOfSourceRow(int row, int column) const
{
    if (row < 0 || row >= int(m_parent.size()))
        return {};
    // Builds the index straight from the stored position, with no search of sibling lists.
    return createIndex(m_position[size_t(row)], column, quintptr(row));
}

// Breadth first: rows doubles as the queue, and each step appends the children of entry i.
// Example: node 5 with children 7 and 8, and 7 with child 9, gives {5, 7, 8, 9}.
std::vector<qint32> TreeListModel::subtree(int sourceRow) const
{
    std::vector<qint32> rows{sourceRow};
    for (size_t i = 0; i < rows.size(); ++i) {
        int count = 0;
        const qint32 *children = childrenOf(rows[i], count);
        rows.insert(rows.end(), children, children + count);
    }
    return rows;
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against this parent's counts, so children[row] is in range
    // below.
    if (!hasIndex(row, column, parent))
        return {};
    int count = 0;
    const qint32 *children = childrenOf(sourceRow(parent), count);
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex TreeListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // A root's parent is -1, which indexOfSourceRow turns into the invalid root index.
    return indexOfSourceRow(m_parent[size_t(child.internalId())], 0);
}

int TreeListModel::rowCount(const QModelIndex &parent) const
{
    // Only column-0 items have children, matching the column-0 parent indexes that parent builds.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    int count = 0;
    childrenOf(sourceRow(parent), count);
    return count;
}

int TreeListModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool TreeListModel::hasChildren(const QModelIndex &parent) const
{
    // Answers from the child count, so expand arrows appear only where children exist.
    return rowCount(parent) > 0;
}

QVariant TreeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Reads any role straight from the source at the same dataset row and column.
    return m_source->data(m_source->index(sourceRow(index), index.column()), role);
}

QVariant TreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers come from the source; vertical ones use the base class.
    if (m_source && orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex &index) const
{
    // Items are never editable or checkable through flags; checks go to the dataset through
    // TreeList.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace widgets
