/*
 * Adapts two grid widgets to the IBrowseGrid interface. GroupingBrowseGrid forwards nearly every
 * call to a widgets::GroupingGrid, and TreeBrowseGrid forwards to a widgets::TreeList and its
 * view. browseGridOf picks the adapter by pointer type and hands the caller ownership of the
 * adapter, but never of the widget; every call dereferences the stored pointer, so the widget must
 * outlive the adapter. The base class implements column fitting, auto width and auto height on the
 * QTreeView behind view(). The grouping adapter overrides fitting and auto height, and the tree
 * adapter relies on the base defaults for range sums, fixed columns and group summaries.
 */
#include "BrowseGrid.h"

#include "widgets/DatasetModel.h"
#include "widgets/GridBehaviour.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QHeaderView>
#include <QTreeView>

// The tree list's view; the grouping grid overrides what needs its own view.
static QTreeView *treeOf(const IBrowseGrid &grid)
{
    // qobject_cast yields null when the view is not a QTreeView, and then the base helpers below
    // do nothing.
    return qobject_cast<QTreeView *>(grid.view());
}

void IBrowseGrid::bestFit()
{
    QTreeView *tree = treeOf(*this);
    // The loop ends at once on a null tree; hidden columns are skipped so they keep their widths.
    for (int column = 0; tree && column < tree->header()->count(); ++column)
        if (!tree->header()->isSectionHidden(column))
            tree->resizeColumnToContents(column);
}

bool IBrowseGrid::autoWidth() const
{
    const QHeaderView *columns = header();
    // Auto width is read off column 0 alone, because setAutoWidth sets every section together; a
    // header with no sections counts as off.
    return columns->count() > 0 && columns->sectionResizeMode(0) == QHeaderView::Stretch;
}

void IBrowseGrid::setAutoWidth(bool on)
{
    // Without a section index this sets the mode of every section: Stretch shares the width among
    // the columns, while Interactive leaves the widths to the user.
    header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool IBrowseGrid::autoHeight() const
{
    // Word wrap stands for auto height; without a tree view it reads as off.
    return treeOf(*this) && treeOf(*this)->wordWrap();
}

void IBrowseGrid::setAutoHeight(bool on)
{
    if (QTreeView *tree = treeOf(*this)) {
        tree->setWordWrap(on);
        // Lays the rows out again so their heights follow the new wrap setting at once.
        tree->doItemsLayout();
    }
}

namespace {

class GroupingBrowseGrid : public IBrowseGrid {
public:
    explicit GroupingBrowseGrid(widgets::GroupingGrid *grid) : m_grid(grid) {}
    QWidget *widget() const override { return m_grid; }
    QAbstractItemView *view() const override { return m_grid->view(); }
    QHeaderView *header() const override { return m_grid->header(); }
    void setUpViews(const std::function<void(QAbstractItemView *)> &setup) override
    {
        // The grouping grid keeps setup and applies it to views it makes later, unlike the base
        // version, which runs it on the current view only.
        m_grid->setViewSetup(setup);
    }
    QModelIndex indexBelow(const QModelIndex &index) const override
    {
        return m_grid->indexBelow(index);
    }
    QModelIndex indexAbove(const QModelIndex &index) const override
    {
        return m_grid->indexAbove(index);
    }
    void sortByColumn(int column, Qt::SortOrder order) override
    {
        m_grid->sortByColumn(column, order);
    }
    bool autoHeight() const override { return m_grid->autoHeight(); }
    void setAutoHeight(bool on) override { m_grid->setAutoHeight(on); }
    bool isTreeList() const override { return false; }
    void setDataset(widgets::DatasetModel *dataset) override { m_grid->setDataset(dataset); }
    void refresh(qint64 id) override { m_grid->refresh(id); }
    // A dataset row, not a view row, so it stays -1 on a group row, as the interface requires.
    int currentRow() const override { return m_grid->currentSourceRow(); }
    qint64 currentId() const override { return m_grid->currentId(); }
    bool locateId(qint64 id) override { return m_grid->locateId(id); }
    bool hasRows() const override { return m_grid->model()->rowCount() > 0; }
    void focusFirstRow() override
    {
        // Focuses the top row of the grid's own model, if the model has any rows.
        if (hasRows())
            m_grid->view()->setCurrentIndex(m_grid->model()->index(0, 0));
    }
    void expandAll() override { m_grid->expandAll(); }
    void collapseAll() override { m_grid->collapseAll(); }
    // onlyThisRow has no effect here, since grouping has no subtrees; a negative sourceRow, as on
    // a group row, is ignored.
    void toggleCheck(int sourceRow, bool) override
    {
        if (sourceRow >= 0)
            m_grid->dataset()->toggleChecked(sourceRow);
    }
    bool find(const QString &text, bool byColumn, bool upward, bool fromStart) override
    {
        return m_grid->find(text, byColumn, upward, fromStart);
    }
    double rangeSum() const override { return m_grid->rangeSum(); }
    // The selected cell range lives in the grid's cells object, not in the grid itself.
    void clearRange() override { m_grid->cells()->clearRange(); }
    void copySelection() override { m_grid->copySelection(); }
    void bestFit() override { m_grid->bestFit(); }
    QList<int> fixedColumns() const override { return m_grid->fixedColumns(); }
    widgets::SummaryType footerSummary(int column) const override
    {
        return m_grid->footerSummary(column);
    }
    void setFooterSummary(int column, widgets::SummaryType type) override
    {
        m_grid->setFooterSummary(column, type);
    }
    QString footerText(int column) const override { return m_grid->footerText(column); }
    bool footerVisible() const override { return m_grid->footerVisible(); }
    void setFooterVisible(bool on) override { m_grid->setFooterVisible(on); }
    widgets::SummaryType groupSummary(int column) const override
    {
        return m_grid->groupSummary(column);
    }
    void setGroupSummary(int column, widgets::SummaryType type) override
    {
        m_grid->setGroupSummary(column, type);
    }
    void setSummaryMenuHandler(std::function<void(int, bool, const QPoint &)> handler) override
    {
        m_grid->setSummaryMenuHandler(std::move(handler));
    }

private:
    widgets::GroupingGrid *m_grid;
};

class TreeBrowseGrid : public IBrowseGrid {
public:
    explicit TreeBrowseGrid(widgets::TreeList *tree) : m_tree(tree) {}
    QWidget *widget() const override { return m_tree; }
    QAbstractItemView *view() const override { return m_tree->view(); }
    // The column header is taken from the tree's view.
    QHeaderView *header() const override { return m_tree->view()->header(); }
    QModelIndex indexBelow(const QModelIndex &index) const override
    {
        return m_tree->view()->indexBelow(index);
    }
    QModelIndex indexAbove(const QModelIndex &index) const override
    {
        return m_tree->view()->indexAbove(index);
    }
    void sortByColumn(int column, Qt::SortOrder order) override
    {
        m_tree->view()->sortByColumn(column, order);
    }
    // No overrides for bestFit or auto height here: the base versions act on this view when it is
    // a QTreeView.
    bool isTreeList() const override { return true; }
    void setDataset(widgets::DatasetModel *dataset) override { m_tree->setDataset(dataset); }
    void refresh(qint64 id) override { m_tree->refresh(id); }
    int currentRow() const override { return m_tree->currentSourceRow(); }
    qint64 currentId() const override { return m_tree->currentId(); }
    bool locateId(qint64 id) override { return m_tree->locateId(id); }
    bool hasRows() const override { return m_tree->model()->rowCount() > 0; }
    void focusFirstRow() override
    {
        if (hasRows())
            m_tree->view()->setCurrentIndex(m_tree->model()->index(0, 0));
    }
    void expandAll() override { m_tree->expandAll(); }
    void collapseAll() override { m_tree->collapseAll(); }
    void toggleCheck(int sourceRow, bool onlyThisRow) override
    {
        // onlyThisRow is passed on, so the tree can carry the check to the row's subtree.
        m_tree->toggleCheck(sourceRow, onlyThisRow);
    }
    bool find(const QString &text, bool byColumn, bool upward, bool fromStart) override
    {
        return m_tree->find(text, byColumn, upward, fromStart);
    }
    widgets::SummaryType footerSummary(int column) const override
    {
        return m_tree->footerSummary(column);
    }
    void setFooterSummary(int column, widgets::SummaryType type) override
    {
        m_tree->setFooterSummary(column, type);
    }
    QString footerText(int column) const override { return m_tree->footerText(column); }
    bool footerVisible() const override { return m_tree->footerVisible(); }
    void setFooterVisible(bool on) override { m_tree->setFooterVisible(on); }
    void setSummaryMenuHandler(std::function<void(int, bool, const QPoint &)> handler) override
    {
        m_tree->setSummaryMenuHandler(std::move(handler));
    }

private:
    widgets::TreeList *m_tree;
};

} // namespace

// Each call makes a new adapter; the grid stays owned by its parent widget.
std::unique_ptr<IBrowseGrid> browseGridOf(widgets::GroupingGrid *grid)
{
    return std::make_unique<GroupingBrowseGrid>(grid);
}

std::unique_ptr<IBrowseGrid> browseGridOf(widgets::TreeList *tree)
{
    return std::make_unique<TreeBrowseGrid>(tree);
}
