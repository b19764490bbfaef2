#pragma once
#include <QTableView>

namespace widgets {

class GridBehaviour;

// The view of a grid that is not grouped. A table keeps no bookkeeping per row (a tree
// keeps an item for every shown row), which matters on a million rows. Rows share one
// height; the vertical header is hidden and never sized to its contents.
class FlatGridView : public QTableView {
    Q_OBJECT
public:
    explicit FlatGridView(QWidget *parent = nullptr);
    GridBehaviour *behaviour() const { return m_behaviour; }

    void setRowHeight(int height); // 0: the height the delegate asks for
    void doItemsLayout() override;
    // Lets go of the rows' sections once the view holds no model (a header keeps the
    // capacity of its section list, and would grow it past twice the rows on the next reset).
    void releaseRowSections();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyRowHeight();
    QHeaderView *makeRowHeader();

    GridBehaviour *m_behaviour;
    int m_rowHeight = 0;
};

} // namespace widgets
