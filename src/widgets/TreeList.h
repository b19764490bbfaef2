#pragma once
#include "GridFooter.h"
#include "GridLayoutRecord.h"
#include "GridRoles.h"
#include "shell/f_Layout.h"

#include <QVariant>
#include <QWidget>
#include <vector>

class QMenu;
class QTreeView;

namespace widgets {

class DatasetModel;
class GridFooter;
class TreeListModel;

// The tree list of dictionaries and tree journals: rows under their Parent_ID, a footer
// with a summary per column, expand and collapse, check marks in modes 2 and 3 (a check
// carries to the subtree unless Ctrl is held), search and the layout record.
class TreeList : public QWidget, public ILayoutPersistent, private ILayoutTarget {
    Q_OBJECT
public:
    explicit TreeList(QWidget *parent = nullptr);
    ~TreeList() override;

    void setDataset(DatasetModel *dataset);
    DatasetModel *dataset() const { return m_dataset; }
    TreeListModel *model() const { return m_model; }
    QTreeView *view() const { return m_view; }

    void refresh(qint64 id); // as GroupingGrid::refresh
    int currentSourceRow() const;
    qint64 currentId() const;
    bool locateId(qint64 id);
    void expandAll();
    void collapseAll();

    // Checks a row, with its subtree unless onlyThisRow; modes 2 and 3.
    void toggleCheck(int sourceRow, bool onlyThisRow);

    void setFooterVisible(bool on) override;
    bool footerVisible() const override;
    SummaryType footerSummary(int column) const override;
    void setFooterSummary(int column, SummaryType type) override;
    QString footerText(int column) const;
    // The footer function menu of a column; choosing sets its footer summary.
    QMenu *footerMenu(int column);
    // A right click on the footer focuses that column and calls handler (forGroup false);
    // without one the list shows footerMenu.
    void setSummaryMenuHandler(SummaryMenuHandler handler);

    bool find(const QString &text, bool byColumn, bool upward, bool fromStart);
    // Every visible column gets (client width) / (number of visible columns).
    void evenColumnWidths();

    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;

signals:
    void currentRowChanged(int sourceRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isTreeList() const override { return true; }
    QHeaderView *layoutHeader() const override;
    QString columnCaption(int column) const override;
    int columnAlignment(int column) const override;
    void setColumnAlignment(int column, int alignment) override;
    bool autoWidth() const override;
    void setAutoWidth(bool on) override;
    bool autoHeight() const override { return m_autoHeight; }
    void setAutoHeight(bool on) override;
    int rowHeight() const override;
    void setRowHeight(int) override {}
    int sortColumn() const override { return -1; }
    Qt::SortOrder sortOrder() const override { return Qt::AscendingOrder; }
    void setSort(int, Qt::SortOrder) override {}

    DatasetModel *m_dataset = nullptr;
    QMetaObject::Connection m_datasetReset;
    TreeListModel *m_model;
    QTreeView *m_view;
    GridFooter *m_footer;
    std::vector<SummaryType> m_summary;
    mutable std::vector<QVariant> m_cache;
    mutable std::vector<bool> m_ready;
    bool m_autoHeight = false;
    SummaryMenuHandler m_summaryMenuHandler;
};

} // namespace widgets
