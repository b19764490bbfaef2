#pragma once
#include "ColumnKeys.h"
#include "GridRoles.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QTimer>
#include <vector>

namespace widgets {

class DatasetModel;

// A dataset grouped by one or more of its columns and sorted by one column, without a proxy
// per row: the rows are one vector of dataset rows ordered by precomputed keys, and a group
// is a range of that vector. Group rows read " " + value + " (строк: N)"; with group
// footers on, each group ends with a footer row holding its summaries. Columns are the
// dataset's.
class GroupingModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GroupingModel(QObject *parent = nullptr);

    void setSourceModel(DatasetModel *model);
    DatasetModel *sourceModel() const { return m_source; }

    // Grouping, outermost first.
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const { return m_groups; }
    void addGroupColumn(int column, int level = -1); // -1: as the last level
    void removeGroupColumn(int column);

    // Sorting by one column (-1 none) inside the groups; groups follow their own column's
    // order, descending when that column is the sort column sorted descending.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The same, with rows of equal sort values ordered by further columns ascending; the
    // next sort() drops them.
    void sortThenBy(int column, Qt::SortOrder order, const QList<int> &thenBy);
    QList<int> thenByColumns() const { return m_thenBy; }
    // The same sort for a source just set: its rows are ordered as after a reset of the
    // source, a large set in steps (see setStepwiseOrderingFrom).
    void sortNewSource(int column, Qt::SortOrder order, const QList<int> &thenBy);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void setShowGroupFooters(bool show);
    bool showGroupFooters() const { return m_groupFooters; }

    // Summaries: the footer's per column, and the group summary item's per column.
    void setFooterSummary(int column, SummaryType type);
    SummaryType footerSummary(int column) const;
    QVariant footerValue(int column) const;
    // The source holds only some of its rows for now: the footer's summaries read empty
    // until this is turned off.
    void setPartialSource(bool partial);
    QString footerText(int column) const;
    void setGroupSummary(int column, SummaryType type);
    SummaryType groupSummary(int column) const;
    QVariant groupSummaryValue(const QModelIndex &groupOrFooter, int column) const;

    // Rows.
    RowKind rowKind(const QModelIndex &index) const;
    int sourceRow(const QModelIndex &index) const; // -1 for group and footer rows
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    int groupRowCount(const QModelIndex &group) const; // data rows below it
    int groupColumnOf(const QModelIndex &group) const;
    // Dataset rows below a row (a group's, or the whole set for the root), in order.
    std::vector<qint32> sourceRowsBelow(const QModelIndex &parent) const;

    // Bytes held by the ordering, the groups and the keys.
    size_t memoryUsed() const;

    // A source of at least this many rows (-1: none), when it is reset while sorted by more
    // than one column and not grouped, gets its first screen of rows ordered at once and
    // the rest in steps from the event loop, so a large set shows before all its sort keys
    // are computed. Until then rows below the first screen paint empty, and whatever else
    // needs them (reading them, finding a row, sorting, grouping) completes the order first.
    void setStepwiseOrderingFrom(int rows) { m_stepwiseFrom = rows; }
    bool isOrdering() const { return m_ordering; }
    // Completes the order now; nothing when it is complete.
    void finishOrdering();
    // While a view paints, a row not yet in order reads empty and the order is completed
    // right after; any other reader of such a row has the order completed first.
    class PaintScope {
    public:
        PaintScope() { ++s_painting; }
        ~PaintScope() { --s_painting; }
        PaintScope(const PaintScope &) = delete;
        PaintScope &operator=(const PaintScope &) = delete;
    };

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void groupingChanged();
    void summariesChanged();
    void orderingFinished();

private:
    struct Node {
        qint32 parent = -1;
        qint32 level = -1; // -1 for the root
        qint32 rowInParent = 0;
        qint32 begin = 0, end = 0; // range of m_order
        qint32 firstChild = 0, childCount = 0;
        qint32 key = 0; // rank of its value in its grouping column
    };
    void sourceReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    struct SortKey {
        int column;
        bool descending;
    };
    static constexpr int kFirstScreen = 512;       // rows ordered at once, more than a screen holds
    static constexpr int kStepRows = 65536;        // rows whose keys one step computes
    static constexpr int kStepsBeginAfterMs = 250; // when no view reads the first screen

    void rebuild();
    void buildOrder();
    bool buildFirstScreen(const std::vector<SortKey> &keys);
    void orderStep();
    void beginSteps();
    void buildNodes();
    void ensurePositions() const;
    int nodeOfGroup(const QModelIndex &group) const;
    bool childrenAreData(int node) const;
    int dataChildCount(int node) const;
    int leafNodeOfPosition(int position) const;
    QString groupText(int node) const;
    QVariant nodeSummary(int node, int column) const;

    DatasetModel *m_source = nullptr;
    ColumnKeys m_keys;
    QList<int> m_groups;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<int> m_thenBy;
    bool m_groupFooters = false;
    std::vector<qint32> m_order;              // dataset rows in display order
    mutable std::vector<qint32> m_positionOf; // inverse of m_order, built on first use
    std::vector<Node> m_nodes;                // [0] is the root; children of a node are contiguous
    int m_firstLeaf = 1;                      // first node of the deepest grouping level
    std::vector<SummaryType> m_footer, m_groupSummary;
    mutable std::vector<QVariant> m_footerCache;
    mutable std::vector<bool> m_footerReady;
    mutable QHash<quint64, QVariant> m_groupCache;
    bool m_partial = false;
    int m_stepwiseFrom = 100000;
    bool m_stepwise = false;             // the next order may be built in steps
    bool m_ordering = false;             // positions from m_ordered on are not in order yet
    mutable bool m_finishQueued = false; // a view asked for a row not in order yet
    int m_ordered = 0;
    mutable bool m_stepsAsked = false; // a view read the first screen: the steps may begin
    std::vector<int> m_stepColumns;    // whose keys the steps compute
    static inline thread_local int s_painting = 0;
    QTimer *m_stepTimer = nullptr;
};

} // namespace widgets
