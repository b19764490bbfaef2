#pragma once
#include "GridFooter.h"
#include "GridLayoutRecord.h"
#include "GridRoles.h"
#include "shell/f_Layout.h"

#include <QWidget>
#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QLineEdit;
class QMenu;
class QToolBar;
class QAction;

namespace widgets {

class DatasetModel;
class FlatGridView;
class GridBehaviour;
class GridFooter;
class GridView;
class GroupPanel;
class GroupingModel;

// The data grid of the journals: a group panel ("Перетащите колонку для группировки" when
// empty) that a header is dragged into to group and out of to ungroup, the grouped rows,
// a summary footer and group footers (menu: "Сумма", "Среднее", "Максимум", "Минимум",
// "Количество", "Нет"), the cell range with its sum, Ctrl+C, the search bar (Ctrl+F, F3,
// Shift+F3, Alt+F) and the layout record kept under the grid's object name.
// Rows are shown in a flat table while nothing is grouped and in a tree once grouped; both
// views share the model, the current cell and the column layout, so the switch is unseen.
class GroupingGrid : public QWidget, public ILayoutPersistent, private ILayoutTarget {
    Q_OBJECT
public:
    explicit GroupingGrid(QWidget *parent = nullptr);
    ~GroupingGrid() override;

    void setDataset(DatasetModel *dataset); // the dataset stays the caller's
    DatasetModel *dataset() const { return m_dataset; }
    GroupingModel *model() const { return m_model; }
    QAbstractItemView *view() const { return m_view; } // the view shown now
    QHeaderView *header() const;                       // the column header of view()
    GridBehaviour *cells() const;                      // range and hints of view()
    bool isFlat() const;
    QList<QAbstractItemView *> views() const; // the flat view, and the tree while grouped
    // Run on every view the grid has and will make (the tree is made on grouping).
    void setViewSetup(std::function<void(QAbstractItemView *)> setup);
    // The row shown below / above index in the shown view (invalid at the ends).
    QModelIndex indexBelow(const QModelIndex &index) const;
    QModelIndex indexAbove(const QModelIndex &index) const;
    void sortByColumn(int column, Qt::SortOrder order);

    // Re-reads the dataset after its query was reopened and goes to the row of that id (the
    // caller takes currentId() before closing the query), else to the first row.
    void refresh(qint64 id);
    int currentSourceRow() const;
    qint64 currentId() const;
    bool locateId(qint64 id);
    void setCurrentSourceRow(int row, int column = -1);

    // Grouping and summaries.
    void groupByColumn(int column, int level = -1);
    void ungroupColumn(int column);
    QList<int> groupColumns() const override;
    void setGroupColumns(const QList<int> &columns) override;
    void setGroupPanelVisible(bool on) override;
    bool groupPanelVisible() const override;
    QString groupPanelText() const;
    void setFooterVisible(bool on) override;
    bool footerVisible() const override;
    void setGroupFootersVisible(bool on) override;
    bool groupFootersVisible() const override;
    SummaryType footerSummary(int column) const override;
    void setFooterSummary(int column, SummaryType type) override;
    SummaryType groupSummary(int column) const override;
    void setGroupSummary(int column, SummaryType type) override;
    QString footerText(int column) const;
    // The footer menu for a column (forGroup: the group summary item); its actions are
    // checked and enabled as for the column, choosing one sets the summary.
    QMenu *footerMenu(int column, bool forGroup);
    // A right click on the footer or a group footer focuses that column and calls handler;
    // without one the grid shows footerMenu.
    void setSummaryMenuHandler(SummaryMenuHandler handler);
    void summaryMenuRequested(int column, bool forGroup, const QPoint &globalPos);
    void expandAll();
    void collapseAll();

    // Columns.
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    void moveColumn(int column, int position);
    int columnPosition(int column) const;
    void bestFit();
    bool autoHeight() const override { return m_autoHeight; }
    void setAutoHeight(bool on) override;
    void setFixedColumns(const QList<int> &columns); // never stored, kept last and hidden
    QList<int> fixedColumns() const { return m_fixed; }

    // The cell range and the clipboard.
    double rangeSum() const;
    QString statusText() const; // "Сумма: …" or empty
    QString selectionText() const;
    void copySelection();

    // Search.
    bool find(const QString &text, bool byColumn, bool upward, bool fromStart);
    void showSearchBar();
    void hideSearchBar();
    bool findNext(bool upward);
    QLineEdit *searchEdit() const { return m_searchEdit; }
    QAction *byColumnAction() const { return m_byColumn; }
    QAction *upwardAction() const { return m_upward; }

    // The layout record under parentKey + "\" + objectName().
    void saveLayout(RegistryStore &store, const QString &parentKey) override;
    void loadLayout(RegistryStore &store, const QString &parentKey) override;

signals:
    void currentRowChanged(int sourceRow);
    void rangeSumChanged(double sum);
    void statusTextChanged(const QString &text);
    void groupingChanged();
    void rowActivated(int sourceRow); // double click or Enter on a data row

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ILayoutTarget
    bool isTreeList() const override { return false; }
    QHeaderView *layoutHeader() const override;
    QString columnCaption(int column) const override;
    bool isFixedColumn(int column) const override { return m_fixed.contains(column); }
    int columnAlignment(int column) const override;
    void setColumnAlignment(int column, int alignment) override;
    bool autoWidth() const override;
    void setAutoWidth(bool on) override;
    int rowHeight() const override;
    void setRowHeight(int height) override;
    int sortColumn() const override;
    Qt::SortOrder sortOrder() const override;
    void setSort(int column, Qt::SortOrder order) override;

    void buildSearchBar();
    void setUpView(QAbstractItemView *view, GridBehaviour *behaviour);
    void showView(bool grouped);
    GridView *makeTree();
    void dropTree();
    void showFlatBeforeUngrouping();
    void relocate(qint64 id, int column); // the row of id, in that column
    void attachModel(QAbstractItemView *view);
    void detachModel(QAbstractItemView *view);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    void updateGroupPanel();
    void onRangeChanged();
    void applyDefaultWidths();

    DatasetModel *m_dataset = nullptr;
    GroupingModel *m_model;
    QItemSelectionModel *m_selection; // shared by both views: one current cell
    GridView *m_tree = nullptr;       // only while grouped
    FlatGridView *m_flat;
    QAbstractItemView *m_view; // m_tree or m_flat, the one holding the model
    GroupPanel *m_panel;
    GridFooter *m_footer;
    QToolBar *m_searchBar;
    QLineEdit *m_searchEdit;
    QAction *m_byColumn;
    QAction *m_upward;
    QList<int> m_fixed;
    bool m_autoHeight = false;
    int m_rowHeight = 0;
    bool m_switching = false;
    bool m_inHeaderEvent = false;
    std::function<void(QAbstractItemView *)> m_viewSetup;
    SummaryMenuHandler m_summaryMenuHandler;
    int m_dragColumn = -1;
    QPoint m_dragStart;
};

} // namespace widgets
