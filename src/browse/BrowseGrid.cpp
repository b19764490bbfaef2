#include "BrowseGrid.h"

#include "widgets/DatasetModel.h"
#include "widgets/GridView.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"
#include "widgets/TreeList.h"
#include "widgets/TreeListModel.h"

#include <QHeaderView>
#include <QTreeView>

void IBrowseGrid::bestFit()
{
    QTreeView *tree = view();
    for (int column = 0; column < tree->header()->count(); ++column)
        if (!tree->header()->isSectionHidden(column))
            tree->resizeColumnToContents(column);
}

bool IBrowseGrid::autoWidth() const
{
    const QHeaderView *header = view()->header();
    return header->count() > 0 && header->sectionResizeMode(0) == QHeaderView::Stretch;
}

void IBrowseGrid::setAutoWidth(bool on)
{
    view()->header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

bool IBrowseGrid::autoHeight() const
{
    return view()->wordWrap();
}

void IBrowseGrid::setAutoHeight(bool on)
{
    view()->setWordWrap(on);
    view()->doItemsLayout();
}

namespace {

class GroupingBrowseGrid : public IBrowseGrid {
public:
    explicit GroupingBrowseGrid(widgets::GroupingGrid *grid) : m_grid(grid) {}
    QWidget *widget() const override { return m_grid; }
    QTreeView *view() const override { return m_grid->view(); }
    bool isTreeList() const override { return false; }
    void setDataset(widgets::DatasetModel *dataset) override { m_grid->setDataset(dataset); }
    void refresh(qint64 id) override { m_grid->refresh(id); }
    int currentRow() const override { return m_grid->currentSourceRow(); }
    qint64 currentId() const override { return m_grid->currentId(); }
    bool locateId(qint64 id) override { return m_grid->locateId(id); }
    bool hasRows() const override { return m_grid->model()->rowCount() > 0; }
    void focusFirstRow() override
    {
        if (hasRows())
            m_grid->view()->setCurrentIndex(m_grid->model()->index(0, 0));
    }
    void expandAll() override { m_grid->expandAll(); }
    void collapseAll() override { m_grid->collapseAll(); }
    bool find(const QString &text, bool byColumn, bool upward, bool fromStart) override
    {
        return m_grid->find(text, byColumn, upward, fromStart);
    }
    double rangeSum() const override { return m_grid->rangeSum(); }
    void clearRange() override { m_grid->view()->clearRange(); }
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

private:
    widgets::GroupingGrid *m_grid;
};

class TreeBrowseGrid : public IBrowseGrid {
public:
    explicit TreeBrowseGrid(widgets::TreeList *tree) : m_tree(tree) {}
    QWidget *widget() const override { return m_tree; }
    QTreeView *view() const override { return m_tree->view(); }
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

private:
    widgets::TreeList *m_tree;
};

} // namespace

std::unique_ptr<IBrowseGrid> browseGridOf(widgets::GroupingGrid *grid)
{
    return std::make_unique<GroupingBrowseGrid>(grid);
}

std::unique_ptr<IBrowseGrid> browseGridOf(widgets::TreeList *tree)
{
    return std::make_unique<TreeBrowseGrid>(tree);
}
