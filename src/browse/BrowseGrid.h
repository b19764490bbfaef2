#pragma once
#include "widgets/GridRoles.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QAbstractItemView;
class QHeaderView;
class QModelIndex;
class QPoint;
class QWidget;

namespace widgets {
class DatasetModel;
class GroupingGrid;
class TreeList;
} // namespace widgets

// What a browser asks of the grid a descendant puts into it: the grouping data grid or the
// tree list, seen through one set of operations.
class IBrowseGrid {
public:
    virtual ~IBrowseGrid() = default;
    virtual QWidget *widget() const = 0;
    virtual QAbstractItemView *view() const = 0; // the view shown now
    virtual QHeaderView *header() const = 0;     // its column header
    // Runs setup on every view the grid shows, now and later (a grid may make a new view).
    virtual void setUpViews(const std::function<void(QAbstractItemView *)> &setup)
    {
        setup(view());
    }
    // The row shown below / above index (invalid at the ends).
    virtual QModelIndex indexBelow(const QModelIndex &index) const = 0;
    virtual QModelIndex indexAbove(const QModelIndex &index) const = 0;
    virtual void sortByColumn(int column, Qt::SortOrder order) = 0;
    virtual bool isTreeList() const = 0;

    virtual void setDataset(widgets::DatasetModel *dataset) = 0;
    // Re-reads the reopened dataset and goes to the row of id, else to the first row.
    virtual void refresh(qint64 id) = 0;
    virtual int currentRow() const = 0; // dataset row, -1 for none or a group row
    virtual qint64 currentId() const = 0;
    virtual bool locateId(qint64 id) = 0;
    virtual bool hasRows() const = 0;
    virtual void focusFirstRow() = 0;
    virtual void expandAll() = 0;
    virtual void collapseAll() = 0;
    // Flips the check of a dataset row; a tree carries it to the row's subtree unless
    // onlyThisRow. Group rows have no dataset row and are never checked.
    virtual void toggleCheck(int sourceRow, bool onlyThisRow) = 0;

    virtual bool find(const QString &text, bool byColumn, bool upward, bool fromStart) = 0;
    virtual double rangeSum() const { return 0; }
    virtual void clearRange() {}
    virtual void copySelection() {}
    virtual void bestFit();
    // Columns the grid keeps for itself: never designed nor shown on the card.
    virtual QList<int> fixedColumns() const { return {}; }
    bool autoWidth() const;
    void setAutoWidth(bool on);
    virtual bool autoHeight() const;
    virtual void setAutoHeight(bool on);

    // Footer summary of a dataset column.
    virtual widgets::SummaryType footerSummary(int column) const = 0;
    virtual void setFooterSummary(int column, widgets::SummaryType type) = 0;
    virtual QString footerText(int column) const = 0;
    virtual bool footerVisible() const = 0;
    virtual void setFooterVisible(bool on) = 0;
    // Group summary of a dataset column (grids that group; others have none).
    virtual widgets::SummaryType groupSummary(int) const { return widgets::SummaryType::None; }
    virtual void setGroupSummary(int, widgets::SummaryType) {}
    // Who answers a right click on the footer or a group footer (the column is focused first).
    virtual void setSummaryMenuHandler(
        std::function<void(int column, bool forGroup, const QPoint &globalPos)> handler) = 0;
};

std::unique_ptr<IBrowseGrid> browseGridOf(widgets::GroupingGrid *grid);
std::unique_ptr<IBrowseGrid> browseGridOf(widgets::TreeList *tree);
