#pragma once
#include <QAbstractItemView>

class QHeaderView;

namespace widgets {

class GridBehaviour;

// The view of a grid that is not grouped: top-level rows of one height under a column
// header. Row positions are computed, never stored, so the view keeps nothing per row
// (a tree keeps an item, a table's row header a section, for each of a million rows).
class FlatGridView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit FlatGridView(QWidget *parent = nullptr);
    GridBehaviour *behaviour() const { return m_behaviour; }
    QHeaderView *horizontalHeader() const { return m_header; }

    void setRowHeight(int height); // 0: the height the delegate asks for the first row
    int rowHeight() const { return m_height; }
    void setWordWrap(bool on);
    bool wordWrap() const { return m_wordWrap; }
    void resizeColumnToContents(int column);

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    int sizeHintForColumn(int column) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int rowCount() const;
    int topRow() const;
    int visibleRows() const; // rows that fit whole in the viewport, at least 1
    // The first shown column from a visual position on in a direction; -1 when none.
    int shownColumnFrom(int visual, int step) const;
    void applyRowHeight();
    void relayout();

    GridBehaviour *m_behaviour;
    QHeaderView *m_header;
    int m_rowHeight = 0; // asked for; 0: the delegate's
    int m_height = 1;    // in use
    bool m_wordWrap = false;
    bool m_inGeometries = false;
};

} // namespace widgets
