#pragma once
#include "GridRoles.h"

#include <QAbstractItemModel>
#include <vector>

namespace widgets {

class DatasetModel;

// A dataset as a tree over its "Parent_ID" field: a row's children are the rows whose
// Parent_ID is its id. Roots are the rows whose Parent_ID is Null, 0, their own id or an id
// that no row has, and the rows of a Parent_ID cycle (so a cycle in the data never loops).
// Without a Parent_ID field the rows are a flat list. Columns are the dataset's.
class TreeListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TreeListModel(QObject *parent = nullptr);

    void setSourceModel(DatasetModel *model);
    DatasetModel *sourceModel() const { return m_source; }

    int sourceRow(const QModelIndex &index) const; // -1 for the root
    QModelIndex indexOfSourceRow(int row, int column = 0) const;
    int parentRow(int sourceRow) const; // -1 for a root
    // The dataset rows of a node's subtree, the node first.
    std::vector<qint32> subtree(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Siblings ordered by a column's values (Null first when ascending), equal values in
    // dataset order; column -1 restores the dataset order. Kept across resets.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sourceReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void build();
    const qint32 *childrenOf(int row, int &count) const; // row -1: the roots
    void orderSiblings();

    DatasetModel *m_source = nullptr;
    std::vector<qint32> m_parent;     // parent row per row, -1 for roots
    std::vector<qint32> m_position;   // row among its siblings
    std::vector<qint32> m_childStart; // per row, into m_children; size rows + 1
    std::vector<qint32> m_children;
    std::vector<qint32> m_roots;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace widgets
