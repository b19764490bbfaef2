/*
 * Presents a dataset's rows in a sorted order, grouped into a tree of runs of equal values, with a
 * footer summary per column and optional group footer rows. Each sort or grouping rebuilds a
 * permutation of dataset rows (m_order) from per-column ranks kept in m_keys, then cuts it into
 * nodes, one per group, stored level by level with the root first. An index's internal id is the
 * number of its parent node, and its row counts from that node's first child or first position.
 * After a source reset with more than one sort key and no grouping, only the first screen of rows
 * may be ordered at once; the rest is finished by timer steps, or at once when a row past that
 * screen is read.
 */
#include "GroupingModel.h"

#include "DatasetModel.h"
#include "SummaryCalc.h"
#include "platform/messages/Messages.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

namespace widgets {

GroupingModel::GroupingModel(QObject *parent) : QAbstractItemModel(parent)
{
    // The root node exists before any source is set, so nodeOfGroup on an invalid index always has
    // a node to return.
    m_nodes.resize(1);
    m_stepTimer = new QTimer(this);
    // Interval 0: each step of the deferred ordering runs whenever the event loop is otherwise
    // idle.
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &GroupingModel::orderStep);
}

void GroupingModel::setSourceModel(DatasetModel *model)
{
    // Drops every connection from the old source to this model before the new source's signals are
    // connected.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = model;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &GroupingModel::sourceReset);
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &GroupingModel::sourceDataChanged);
    }
    // Emptied so that sourceReset sees a size change and sets the default summaries for the new
    // source.
    m_footer.clear();
    sourceReset();
}

void GroupingModel::sourceReset()
{
    beginResetModel();
    // Runs between beginResetModel and endResetModel, so views drop every index before the ranks
    // and the order are rebuilt.
    m_keys.reset(m_source);
    const int columns = m_source ? m_source->columnCount() : 0;
    // Defaults are set only when the column count changes: Sum for numeric columns, None
    // otherwise, and the group summaries start as a copy of them; otherwise the chosen summaries
    // survive a reopen.
    if (int(m_footer.size()) != columns) {
        m_footer.assign(size_t(columns), SummaryType::None);
        for (int c = 0; c < columns; ++c)
            if (m_source->isNumeric(c))
                m_footer[size_t(c)] = SummaryType::Sum;
        m_groupSummary = m_footer;
    }
    // Group, sort and then-by columns that no longer exist are dropped, so later reads of ranks by
    // column stay in range.
    m_groups.removeIf([columns](int c) { return c < 0 || c >= columns; });
    if (m_sortColumn >= columns)
        m_sortColumn = -1;
    m_thenBy.removeIf([columns](int c) { return c < 0 || c >= columns; });
    // Only a reset may order stepwise; buildOrder clears the flag, so sorts and regroupings always
    // order every row at once.
    m_stepwise = true;
    rebuild();
    endResetModel();
}

void GroupingModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    // A dataset range may be scattered over the sorted order, so a short range is signalled row by
    // row; mapping a row can finish a stepwise order. A range of 256 rows or more is signalled as
    // one change of all top-level rows instead.
    if (bottomRight.row() - topLeft.row() < 256) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            emit dataChanged(indexOfSourceRow(row, topLeft.column()),
                             indexOfSourceRow(row, bottomRight.column()), roles);
    } else if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
    }
}

// Order first, since nodes are runs in m_order; all summary caches are then stale because node
// numbers and positions changed.
void GroupingModel::rebuild()
{
    buildOrder();
    buildNodes();
    m_footerCache.assign(m_footer.size(), QVariant());
    m_footerReady.assign(m_footer.size(), false);
    m_groupCache.clear();
}

namespace {

// Stable LSD radix sort on the low bits of each item's key, 11 bits a pass: the items start in
// row order, so equal keys keep it, as a sort of (key, row) pairs would.
template <typename T, typename KeyOf> void radixSort(std::vector<T> &items, int bits, KeyOf keyOf)
{
    // Each pass sorts on one 11-bit digit, so the count table has 2048 buckets; a key of 0 bits
    // needs no pass and leaves the row order.
    constexpr int kDigit = 11;
    std::vector<T> other(items.size());
    std::vector<size_t> count(size_t(1) << kDigit);
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        const quint64 mask = (quint64(1) << kDigit) - 1;
        for (const T &item : items)
            ++count[size_t((keyOf(item) >> shift) & mask)];
        size_t sum = 0;
        // Turns the counts into an exclusive prefix sum: counts 3, 0, 2 become starting slots 0,
        // 3, 3.
        for (size_t &c : count)
            sum += std::exchange(c, sum);
        for (const T &item : items)
            other[count[size_t((keyOf(item) >> shift) & mask)]++] = item;
        // After each pass the sorted items are back in items, so the result never needs copying.
        items.swap(other);
    }
}

} // namespace

// Builds m_order, the dataset rows in shown order, from the keys in priority order.
void GroupingModel::buildOrder()
{
    const int rows = m_source ? m_source->rowCount() : 0;
    using Key = SortKey;
    std::vector<Key> keys;
    // Group columns come first so each group is one contiguous run; a group column is descending
    // only when it is also the sort column in descending order.
    for (int column : m_groups)
        keys.push_back({column, column == m_sortColumn && m_sortOrder == Qt::DescendingOrder});
    if (m_sortColumn >= 0 && !m_groups.contains(m_sortColumn))
        keys.push_back({m_sortColumn, m_sortOrder == Qt::DescendingOrder});
    // Then-by columns count only while a sort column is set, and only when not already a key; they
    // are always ascending.
    if (m_sortColumn >= 0)
        for (int column : m_thenBy)
            if (column != m_sortColumn && !m_groups.contains(column))
                keys.push_back({column, false});
    std::vector<int> used;
    for (const Key &key : keys)
        used.push_back(key.column);
    // The ranks of columns that are no longer keys are released.
    m_keys.keepOnly(used);
    // The position table is stale once the order changes; ensurePositions rebuilds it when next
    // needed.
    m_positionOf.clear();
    m_positionOf.shrink_to_fit();
    m_order.resize(size_t(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    const bool stepwise = std::exchange(m_stepwise, false);
    m_ordering = false;
    m_stepTimer->stop();
    if (keys.empty())
        return;
    // Stepwise ordering pays off only when a later key still lacks its full ranks and the dataset
    // has at least m_stepwiseFrom rows; buildFirstScreen can still decline and fall through to the
    // full sort.
    if (stepwise && m_groups.isEmpty() && keys.size() > 1 && m_stepwiseFrom >= 0 &&
        rows >= m_stepwiseFrom &&
        std::any_of(keys.begin() + 1, keys.end(),
                    [this](const Key &key) { return !m_keys.ready(key.column); }) &&
        buildFirstScreen(keys))
        return;
    // The ranks of all keys packed into one 64-bit number when they fit; the row number
    // breaks ties, so equal keys keep the dataset's order.
    int bits = 0;
    // Each key takes as many bits as its largest rank needs: a maximum rank of 5 takes 3 bits, a
    // maximum of 0 takes none.
    for (const Key &key : keys)
        bits += int(std::bit_width(quint32(m_keys.maxRank(key.column))));
    // The key of a row at its rank bits; descending keys count down from their maximum.
    auto packKeys = [&](auto store) {
        for (const Key &key : keys) {
            const qint32 *ranks = m_keys.keys(key.column).data();
            const quint32 max = quint32(m_keys.maxRank(key.column));
            const int width = int(std::bit_width(max));
            for (int row = 0; row < rows; ++row) {
                const quint32 rank = quint32(ranks[row]);
                store(row, width, key.descending ? max - rank : rank);
            }
        }
    };
    // With the row number in the low bits too, one 64-bit number a row is all the sort moves.
    const int rowBits = int(std::bit_width(quint32(rows)));
    // Example: keys with maximum ranks 5 and 200 take 3 + 8 = 11 bits; 1000 rows add 10. Row 7
    // with ranks 2 and 100 packs to ((2 << 8) | 100) << 10 | 7, and one radix pass of 11 bits
    // orders every row.
    if (bits + rowBits <= 64) {
        std::vector<quint64> packed(size_t(rows), 0);
        packKeys([&](int row, int width, quint32 rank) {
            quint64 &slot = packed[size_t(row)];
            // A zero-width key is OR-ed in without a shift; its only rank is 0.
            slot = (width ? slot << width : slot) | rank;
        });
        for (int row = 0; row < rows; ++row)
            packed[size_t(row)] = (packed[size_t(row)] << rowBits) | quint64(row);
        // Only the key bits are sorted; the row bits come along and give back the dataset row
        // afterwards.
        radixSort(packed, bits, [rowBits](quint64 v) { return v >> rowBits; });
        const quint64 rowMask = (quint64(1) << rowBits) - 1;
        for (int i = 0; i < rows; ++i)
            m_order[size_t(i)] = qint32(packed[size_t(i)] & rowMask);
        return;
    }
    // Keys that fit 64 bits but leave no room for the row number are sorted as pairs of key and
    // row instead.
    if (bits <= 64) {
        std::vector<std::pair<quint64, qint32>> packed{size_t(rows)};
        for (int row = 0; row < rows; ++row)
            packed[size_t(row)] = {0, row};
        packKeys([&](int row, int width, quint32 rank) {
            quint64 &slot = packed[size_t(row)].first;
            slot = (width ? slot << width : slot) | rank;
        });
        radixSort(packed, bits, [](const std::pair<quint64, qint32> &p) { return p.first; });
        for (int i = 0; i < rows; ++i)
            m_order[size_t(i)] = packed[size_t(i)].second;
        return;
    }
    // Keys wider than 64 bits fall back to a comparison sort over the rank arrays, with the row
    // number as the last tie-break.
    std::vector<std::pair<const qint32 *, bool>> ranks;
    for (const Key &key : keys)
        ranks.push_back({m_keys.keys(key.column).data(), key.descending});
    std::sort(m_order.begin(), m_order.end(), [&ranks](qint32 a, qint32 b) {
        for (const auto &[r, descending] : ranks) {
            if (r[a] != r[b])
                return descending ? r[a] > r[b] : r[a] < r[b];
        }
        return a < b;
    });
}

// The rows that come first have the smallest values of the first key: those that hold a
// screen of rows are ranked by the further keys among themselves only, which orders them as
// the full keys would.
bool GroupingModel::buildFirstScreen(const std::vector<SortKey> &keys)
{
    // m_order still holds the rows in dataset order here, from buildOrder.
    const int rows = int(m_order.size());
    const SortKey &lead = keys.front();
    const qint32 *leadKeys = m_keys.keys(lead.column).data();
    const qint32 max = m_keys.maxRank(lead.column);
    auto leadValue = [&](qint32 row) {
        return lead.descending ? max - leadKeys[row] : leadKeys[row];
    };
    std::vector<qint32> count(size_t(max) + 1, 0);
    for (qint32 row = 0; row < rows; ++row)
        ++count[size_t(leadValue(row))];
    // Finds the smallest lead value whose rows, with all rows of smaller values, make up a first
    // screen. For a screen of 100 rows and counts 60, 30, 25 for values 0, 1, 2 the cut is 2 and
    // 115 rows are candidates; if the screen is never reached the cut stays at the largest value
    // and all rows are candidates.
    qint32 cut = 0;
    for (qint64 sum = 0; cut < max; ++cut)
        if ((sum += count[size_t(cut)]) >= kFirstScreen)
            break;
    std::vector<qint32> candidates;
    for (qint32 row = 0; row < rows; ++row)
        if (leadValue(row) <= cut)
            candidates.push_back(row);
    std::vector<std::vector<qint32>> further;
    for (size_t k = 1; k < keys.size(); ++k) {
        // A key without full ranks is ranked over the candidates only; the relative order of their
        // values is all the comparison needs.
        if (!m_keys.ready(keys[k].column)) {
            further.push_back(m_keys.ranksOver(keys[k].column, candidates));
            continue;
        }
        const std::vector<qint32> &all = m_keys.keys(keys[k].column);
        std::vector<qint32> some(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i)
            some[i] = all[size_t(candidates[i])];
        further.push_back(std::move(some));
    }
    // The candidates are addressed by their index in candidates, so further[k - 1][i] is key k of
    // candidate i.
    std::vector<qint32> picked(candidates.size());
    std::iota(picked.begin(), picked.end(), 0);
    // Fewer candidates than a screen happen only when the whole dataset is smaller; then every row
    // is placed.
    const size_t screen = std::min(picked.size(), size_t(kFirstScreen));
    std::partial_sort(picked.begin(), picked.begin() + qptrdiff(screen), picked.end(),
                      [&](qint32 a, qint32 b) {
                          const qint32 x = leadValue(candidates[size_t(a)]);
                          const qint32 y = leadValue(candidates[size_t(b)]);
                          if (x != y)
                              return x < y;
                          for (size_t k = 1; k < keys.size(); ++k) {
                              const qint32 p = further[k - 1][size_t(a)];
                              const qint32 q = further[k - 1][size_t(b)];
                              if (p != q)
                                  return keys[k].descending ? p > q : p < q;
                          }
                          return a < b; // candidates are in dataset order
                      });
    // The first screen, then the other rows in dataset order until the steps are done.
    std::vector<bool> taken(size_t(rows), false);
    // m_order keeps every row once: the screen in final order, then the rest in dataset order as
    // placeholders.
    m_order.clear();
    for (size_t i = 0; i < screen; ++i) {
        const qint32 row = candidates[size_t(picked[i])];
        m_order.push_back(row);
        taken[size_t(row)] = true;
    }
    for (qint32 row = 0; row < rows; ++row)
        if (!taken[size_t(row)])
            m_order.push_back(row);
    // Rows at positions from m_ordered on are not in their final place; data, sourceRow and
    // indexOfSourceRow check this.
    m_ordered = int(screen);
    m_ordering = true;
    m_finishQueued = false;
    m_stepColumns.clear();
    for (const SortKey &key : keys)
        m_stepColumns.push_back(key.column);
    // The steps begin once a view has read the first screen, so they never hold up its
    // painting, or after a while when no view reads it.
    m_stepsAsked = false;
    QTimer::singleShot(kStepsBeginAfterMs, this, &GroupingModel::beginSteps);
    return true;
}

// Called by the delayed timer and by the first read of a data row; the second call finds the timer
// active and does nothing.
void GroupingModel::beginSteps()
{
    if (m_ordering && !m_stepTimer->isActive())
        m_stepTimer->start();
}

void GroupingModel::orderStep()
{
    // advance is called on the step columns in key order; a tick ends at the first that returns
    // false, and finishOrdering runs only on a tick where every column returns true.
    for (int column : m_stepColumns)
        if (!m_keys.advance(column, kStepRows))
            return;
    finishOrdering();
}

// Also called directly whenever a full order is needed at once: regrouping, sorting, reads past
// the first screen.
void GroupingModel::finishOrdering()
{
    if (!m_ordering)
        return;
    const WaitCursor wait; // what is left of the keys is computed now, in one go
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> saved; // dataset row (-1 none), column
    saved.reserve(size_t(before.size()));
    // Stepwise ordering happens only without groups, so a data index's row is its position in
    // m_order; footers and groups become invalid.
    for (const QModelIndex &index : before)
        saved.push_back(
            {rowKind(index) == RowKind::Data ? m_order[size_t(index.row())] : -1, index.column()});
    // rebuild orders all rows now, since m_stepwise was cleared, and buildOrder ends the stepwise
    // state.
    rebuild();
    QModelIndexList after;
    after.reserve(before.size());
    // The views keep their current and selected rows: each persistent index follows its dataset
    // row to its new position.
    for (const auto &[row, column] : saved)
        after.append(row >= 0 ? indexOfSourceRow(row, column) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit orderingFinished();
}

void GroupingModel::ensurePositions() const
{
    // m_positionOf is the inverse of m_order, built lazily and emptied by buildOrder; equal sizes
    // mean it is current.
    if (m_positionOf.size() == m_order.size())
        return;
    m_positionOf.resize(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_positionOf[size_t(m_order[i])] = qint32(i);
}

// Nodes are stored level by level, each level in order of position, so node numbers grow down the
// tree and the last level can be searched by begin.
void GroupingModel::buildNodes()
{
    m_nodes.assign(1, Node{});
    m_nodes[0].end = qint32(m_order.size());
    m_firstLeaf = 0;
    int levelBegin = 0, levelEnd = 1;
    for (int level = 0; level < m_groups.size(); ++level) {
        const qint32 *ranks = m_keys.keys(m_groups[level]).data();
        const int nextBegin = int(m_nodes.size());
        for (int n = levelBegin; n < levelEnd; ++n) {
            const qint32 first = qint32(m_nodes.size());
            const qint32 begin = m_nodes[size_t(n)].begin, end = m_nodes[size_t(n)].end;
            qint32 start = begin;
            // p == end is a sentinel that closes the last run. Example: ranks 1, 1, 3, 3, 3 under
            // positions 0 to 5 give children [0, 2) with key 1 and [2, 5) with key 3.
            for (qint32 p = begin; p <= end; ++p) {
                if (p < end && ranks[m_order[size_t(p)]] == ranks[m_order[size_t(start)]])
                    continue;
                if (p > start) {
                    Node child;
                    child.parent = n;
                    child.level = level;
                    // rowInParent is the child's row under its parent, counting from the parent's
                    // first child.
                    child.rowInParent = qint32(m_nodes.size()) - first;
                    child.begin = start;
                    child.end = p;
                    child.key = ranks[m_order[size_t(start)]];
                    m_nodes.push_back(child);
                }
                start = p;
            }
            m_nodes[size_t(n)].firstChild = first;
            m_nodes[size_t(n)].childCount = qint32(m_nodes.size()) - first;
        }
        levelBegin = nextBegin;
        levelEnd = int(m_nodes.size());
        // After the loop m_firstLeaf is the first node of the deepest level, whose children are
        // data rows.
        m_firstLeaf = levelBegin;
    }
}

void GroupingModel::setGroupColumns(const QList<int> &columns)
{
    // A partial order would be cut into wrong groups, so it is completed first.
    finishOrdering();
    beginResetModel();
    m_groups.clear();
    // Columns out of range and repeats are skipped; the first occurrence keeps its level.
    for (int c : columns)
        if (m_source && c >= 0 && c < m_source->columnCount() && !m_groups.contains(c))
            m_groups.append(c);
    rebuild();
    endResetModel();
    emit groupingChanged();
}

void GroupingModel::addGroupColumn(int column, int level)
{
    QList<int> columns = m_groups;
    columns.removeAll(column);
    // A level out of range appends. Example: groups 2, 5 with column 5 added at level 0 become 5,
    // 2.
    if (level < 0 || level > columns.size())
        level = int(columns.size());
    columns.insert(level, column);
    setGroupColumns(columns);
}

void GroupingModel::removeGroupColumn(int column)
{
    QList<int> columns = m_groups;
    columns.removeAll(column);
    setGroupColumns(columns);
}

// Unlike sortThenBy, the sort goes through a full reset, so the first screen path can apply after
// a reopen.
void GroupingModel::sortNewSource(int column, Qt::SortOrder order, const QList<int> &thenBy)
{
    m_sortColumn = column;
    m_sortOrder = order;
    m_thenBy = thenBy;
    sourceReset();
}

void GroupingModel::sort(int column, Qt::SortOrder order)
{
    sortThenBy(column, order, {});
}

void GroupingModel::sortThenBy(int column, Qt::SortOrder order, const QList<int> &thenBy)
{
    // A negative column clears the sort; the groups alone then order the rows.
    if (!m_source || column >= m_source->columnCount())
        return;
    finishOrdering();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    struct Saved {
        RowKind kind;
        int value; // dataset row, or node of the group / of the footer's group
        int column;
    };
    std::vector<Saved> saved;
    saved.reserve(size_t(before.size()));
    // Each persistent index is saved by what it shows: a data row by its dataset row, a group by
    // its node, a group footer by its parent node.
    for (const QModelIndex &index : before) {
        const RowKind kind = rowKind(index);
        const int value = kind == RowKind::Data    ? sourceRow(index)
                          : kind == RowKind::Group ? nodeOfGroup(index)
                                                   : int(index.internalId());
        saved.push_back({kind, value, index.column()});
    }
    // Old nodes are kept to map groups to their new numbers; a sort can reverse the order of
    // groups and so change their rows.
    const std::vector<Node> oldNodes = m_nodes;
    m_sortColumn = column;
    m_sortOrder = order;
    m_thenBy = thenBy;
    rebuild();

    // Sorting keeps the groups; find each old group again by its parent and its value.
    std::vector<qint32> newOf(oldNodes.size(), 0);
    // Parents come before their children in node order, so each old node's parent is mapped before
    // the node itself; the root maps to 0.
    if (oldNodes.size() > 1) {
        QHash<quint64, qint32> byKey;
        for (size_t n = 1; n < m_nodes.size(); ++n)
            byKey.insert((quint64(quint32(m_nodes[n].parent)) << 32) | quint32(m_nodes[n].key),
                         qint32(n));
        for (size_t n = 1; n < oldNodes.size(); ++n) {
            const qint32 parent = newOf[size_t(oldNodes[n].parent)];
            newOf[n] = byKey.value((quint64(quint32(parent)) << 32) | quint32(oldNodes[n].key));
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const Saved &s : saved) {
        if (s.kind == RowKind::Data) {
            after.append(indexOfSourceRow(s.value, s.column));
        } else if (s.kind == RowKind::Group) {
            const Node &node = m_nodes[size_t(newOf[size_t(s.value)])];
            after.append(createIndex(node.rowInParent, s.column, quintptr(node.parent)));
        } else {
            // A group footer is always the last row of its node.
            const int node = newOf[size_t(s.value)];
            const int rows =
                childrenAreData(node) ? dataChildCount(node) : m_nodes[size_t(node)].childCount + 1;
            after.append(createIndex(rows - 1, s.column, quintptr(node)));
        }
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GroupingModel::setShowGroupFooters(bool show)
{
    if (show == m_groupFooters)
        return;
    // A reset, because every group's row count changes by one.
    beginResetModel();
    m_groupFooters = show;
    endResetModel();
}

void GroupingModel::setFooterSummary(int column, SummaryType type)
{
    if (column < 0 || column >= int(m_footer.size()))
        return;
    m_footer[size_t(column)] = type;
    // Only this column's cached footer is recomputed, on the next footerValue.
    m_footerReady[size_t(column)] = false;
    emit summariesChanged();
}

SummaryType GroupingModel::footerSummary(int column) const
{
    return column >= 0 && column < int(m_footer.size()) ? m_footer[size_t(column)]
                                                        : SummaryType::None;
}

void GroupingModel::setPartialSource(bool partial)
{
    m_partial = partial;
    emit summariesChanged();
}

QVariant GroupingModel::footerValue(int column) const
{
    // While the source is marked partial, or for a column out of range, no footer value is given.
    if (m_partial || column < 0 || column >= int(m_footer.size()))
        return {};
    // Computed over every dataset row on first use and cached until a rebuild or a change of this
    // column's summary.
    if (!m_footerReady[size_t(column)]) {
        m_footerCache[size_t(column)] = SummaryCalc::compute(
            *m_source, column, m_footer[size_t(column)], nullptr, m_source->rowCount());
        m_footerReady[size_t(column)] = true;
    }
    return m_footerCache[size_t(column)];
}

QString GroupingModel::footerText(int column) const
{
    return SummaryCalc::text(footerValue(column));
}

void GroupingModel::setGroupSummary(int column, SummaryType type)
{
    if (column < 0 || column >= int(m_groupSummary.size()))
        return;
    m_groupSummary[size_t(column)] = type;
    // Every cached group value is dropped, since the cache is not kept per column.
    m_groupCache.clear();
    emit summariesChanged();
}

SummaryType GroupingModel::groupSummary(int column) const
{
    return column >= 0 && column < int(m_groupSummary.size()) ? m_groupSummary[size_t(column)]
                                                              : SummaryType::None;
}

QVariant GroupingModel::nodeSummary(int node, int column) const
{
    // The node sits above the low 16 bits and the column in them: node 3, column 2 give 0x30002.
    const quint64 key = (quint64(node) << 16) | quint64(column);
    auto it = m_groupCache.constFind(key);
    if (it != m_groupCache.constEnd())
        return *it;
    const Node &n = m_nodes[size_t(node)];
    // A node's positions cover every row of its subgroups, so a higher level sums over all of
    // them.
    const QVariant value = SummaryCalc::compute(*m_source, column, groupSummary(column),
                                                m_order.data() + n.begin, n.end - n.begin);
    m_groupCache.insert(key, value);
    return value;
}

QVariant GroupingModel::groupSummaryValue(const QModelIndex &groupOrFooter, int column) const
{
    const RowKind kind = rowKind(groupOrFooter);
    if (kind == RowKind::Group)
        return nodeSummary(nodeOfGroup(groupOrFooter), column);
    if (kind == RowKind::GroupFooter)
        return nodeSummary(int(groupOrFooter.internalId()), column);
    return {};
}

bool GroupingModel::childrenAreData(int node) const
{
    // Only nodes of the deepest group level have data rows as children.
    return m_nodes[size_t(node)].level == m_groups.size() - 1;
}

int GroupingModel::dataChildCount(int node) const
{
    const Node &n = m_nodes[size_t(node)];
    // The footer row follows the data rows; the root never gets one, as the grid footer serves
    // there.
    return n.end - n.begin + (m_groupFooters && node != 0 ? 1 : 0);
}

RowKind GroupingModel::rowKind(const QModelIndex &index) const
{
    // An invalid index is the root, which counts as a group.
    if (!index.isValid())
        return RowKind::Group;
    const int parent = int(index.internalId());
    const Node &n = m_nodes[size_t(parent)];
    // Rows past the data rows, or past the child groups, are the footer row.
    if (childrenAreData(parent))
        return index.row() < n.end - n.begin ? RowKind::Data : RowKind::GroupFooter;
    return index.row() < n.childCount ? RowKind::Group : RowKind::GroupFooter;
}

int GroupingModel::nodeOfGroup(const QModelIndex &group) const
{
    if (!group.isValid())
        return 0;
    // The children of a node are numbered consecutively from firstChild.
    return m_nodes[size_t(group.internalId())].firstChild + group.row();
}

int GroupingModel::sourceRow(const QModelIndex &index) const
{
    if (!index.isValid() || rowKind(index) != RowKind::Data)
        return -1;
    // A row outside the first screen has no final place yet, so the order is completed before it
    // is read.
    if (m_ordering && index.row() >= m_ordered)
        const_cast<GroupingModel *>(this)->finishOrdering();
    return m_order[size_t(m_nodes[size_t(index.internalId())].begin + index.row())];
}

int GroupingModel::leafNodeOfPosition(int position) const
{
    if (m_groups.isEmpty())
        return 0;
    auto first = m_nodes.begin() + m_firstLeaf;
    // Finds the last leaf whose begin is at or before position: leaves starting at 0, 40 and 95
    // put position 50 in the one starting at 40.
    auto it = std::upper_bound(first, m_nodes.end(), position,
                               [](int p, const Node &n) { return p < n.begin; });
    return int(it - m_nodes.begin()) - 1;
}

QModelIndex GroupingModel::indexOfSourceRow(int row, int column) const
{
    // A row of the first screen is found without completing the order (a window keeping its
    // current row after a reopen).
    if (m_ordering) {
        // A row within the first screen is found by a linear search there, which keeps the
        // stepwise order running.
        const auto ordered = m_order.begin() + m_ordered;
        const auto found = std::find(m_order.begin(), ordered, qint32(row));
        if (found != ordered) {
            const int position = int(found - m_order.begin());
            const int leaf = leafNodeOfPosition(position);
            return createIndex(position - m_nodes[size_t(leaf)].begin, column, quintptr(leaf));
        }
    }
    // Any other row needs the full order and the inverse table; a row out of range gives an
    // invalid index.
    const_cast<GroupingModel *>(this)->finishOrdering();
    ensurePositions();
    if (row < 0 || row >= int(m_positionOf.size()))
        return {};
    const int position = m_positionOf[size_t(row)];
    const int leaf = leafNodeOfPosition(position);
    return createIndex(position - m_nodes[size_t(leaf)].begin, column, quintptr(leaf));
}

// For a group, or the root, this counts every dataset row below it, subgroups included.
int GroupingModel::groupRowCount(const QModelIndex &group) const
{
    if (rowKind(group) != RowKind::Group)
        return 0;
    const Node &n = m_nodes[size_t(nodeOfGroup(group))];
    return n.end - n.begin;
}

int GroupingModel::groupColumnOf(const QModelIndex &group) const
{
    // The root is rejected here, so it has no group column.
    if (!group.isValid() || rowKind(group) != RowKind::Group)
        return -1;
    return m_groups.value(m_nodes[size_t(nodeOfGroup(group))].level, -1);
}

std::vector<qint32> GroupingModel::sourceRowsBelow(const QModelIndex &parent) const
{
    if (parent.isValid() && rowKind(parent) != RowKind::Group)
        return {};
    // The rows are copied in final order, so the order is completed first.
    const_cast<GroupingModel *>(this)->finishOrdering();
    const Node &n = m_nodes[size_t(nodeOfGroup(parent))];
    return std::vector<qint32>(m_order.begin() + n.begin, m_order.begin() + n.end);
}

// Capacities, not sizes, are counted, since that is what the vectors hold.
size_t GroupingModel::memoryUsed() const
{
    return (m_order.capacity() + m_positionOf.capacity()) * sizeof(qint32) +
           m_nodes.capacity() * sizeof(Node) + m_keys.memoryUsed();
}

QString GroupingModel::groupText(int node) const
{
    const Node &n = m_nodes[size_t(node)];
    const int column = m_groups[n.level];
    // The value is read from the group's first row; all its rows share that rank. Example: "
    // Москва (строк: 12)".
    return QLatin1Char(' ') + m_source->displayText(m_order[size_t(n.begin)], column) +
           QStringLiteral(" (строк: ") + QString::number(n.end - n.begin) + QLatin1Char(')');
}

QModelIndex GroupingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // The internal id of each index is its parent's node number.
    return createIndex(row, column, quintptr(nodeOfGroup(parent)));
}

QModelIndex GroupingModel::parent(const QModelIndex &child) const
{
    // Children of the root have no parent index.
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const Node &n = m_nodes[size_t(child.internalId())];
    return createIndex(n.rowInParent, 0, quintptr(n.parent));
}

int GroupingModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source)
        return 0;
    // Only column 0 of a group has children, as the tree views expect.
    if (parent.isValid() && (parent.column() != 0 || rowKind(parent) != RowKind::Group))
        return 0;
    const int node = nodeOfGroup(parent);
    if (childrenAreData(node))
        return dataChildCount(node);
    // Child groups plus the footer row, when group footers are shown on a group other than the
    // root.
    return m_nodes[size_t(node)].childCount + (m_groupFooters && node != 0 ? 1 : 0);
}

int GroupingModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool GroupingModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupingModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (rowKind(index)) {
    case RowKind::Data:
        if (role == RowKindRole)
            return int(RowKind::Data);
        // The first read of a data row starts the steps once through the event loop, after this
        // painting.
        if (m_ordering && !std::exchange(m_stepsAsked, true))
            QMetaObject::invokeMethod(const_cast<GroupingModel *>(this), &GroupingModel::beginSteps,
                                      Qt::QueuedConnection);
        // Reading past the first screen only happens while no groups exist, so index rows are
        // plain positions.
        if (m_ordering && index.row() >= m_ordered) {
            // Painted before its place is known: empty now, the order completed next. Read
            // otherwise (a search, a copy, an export): the order is completed first.
            if (s_painting == 0) {
                const_cast<GroupingModel *>(this)->finishOrdering();
                // A fresh index is taken, since after the reorder the same row stands for a
                // different dataset row.
                return data(this->index(index.row(), index.column()), role);
            }
            if (!std::exchange(m_finishQueued, true))
                QMetaObject::invokeMethod(const_cast<GroupingModel *>(this),
                                          &GroupingModel::finishOrdering, Qt::QueuedConnection);
            // Painting gets empty cells and a SourceRowRole of -1; finishOrdering is queued once
            // and then reorders the view.
            return role == SourceRowRole ? QVariant(-1) : QVariant(); // no row's own colours
        }
        return m_source->data(m_source->index(sourceRow(index), index.column()), role);
    case RowKind::Group: {
        const int node = nodeOfGroup(index);
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(groupText(node)) : QVariant();
        case RowKindRole:
            return int(RowKind::Group);
        case SourceRowRole:
            return -1;
        case StateImageRole:
            return index.column() == 0 ? QVariant(-1) : QVariant();
        case GroupCountRole:
            // Counts every dataset row below the group, subgroups included.
            return m_nodes[size_t(node)].end - m_nodes[size_t(node)].begin;
        case GroupValueRole:
            return m_source->rawValue(m_order[size_t(m_nodes[size_t(node)].begin)],
                                      groupColumnOf(index));
        default:
            return {};
        }
    }
    case RowKind::GroupFooter:
        switch (role) {
        case Qt::DisplayRole:
            return SummaryCalc::text(nodeSummary(int(index.internalId()), index.column()));
        case Qt::TextAlignmentRole:
            // Footer texts are right aligned like numbers.
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case RowKindRole:
            return int(RowKind::GroupFooter);
        case SourceRowRole:
            return -1;
        default:
            return {};
        }
    }
    return {};
}

QVariant GroupingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Horizontal headers come from the source, so captions and other header roles follow the
    // dataset.
    if (m_source && orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags GroupingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (rowKind(index)) {
    case RowKind::Data:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    case RowKind::Group:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Footers are enabled but never selectable, so they never become the current row's selection.
    case RowKind::GroupFooter:
        break;
    }
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace widgets
