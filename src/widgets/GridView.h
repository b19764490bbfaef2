#pragma once
#include "CellRange.h"

#include <QTreeView>

namespace widgets {

class DatasetModel;
class GroupingModel;

// The tree view of a grouping grid: uniform row heights, group rows drawn across the whole
// width, the cell range dragged with the mouse, check marks toggled on the state image, and
// a hint with the full text of a cell that does not fit.
class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    GroupingModel *groupingModel() const;
    DatasetModel *dataset() const;

    const CellRange &range() const { return m_range; }
    void clearRange();
    // Sets the range from two cells with the same parent (for the owner and tests).
    void setRange(const QModelIndex &anchor, const QModelIndex &end);
    double rangeSum() const;
    // Lines as put on the clipboard: the focused cell, or the range with its captions.
    QStringList selectionLines() const;
    bool cellInRange(const QModelIndex &index) const;

    // The text the hint shows over a point of the viewport; empty when the cell fits.
    QString hintTextAt(const QPoint &pos) const;

signals:
    void rangeChanged();
    void footerMenuRequested(const QModelIndex &groupFooterCell, const QPoint &globalPos);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void trackRangeEnd();
    bool onStateImage(const QModelIndex &index, const QPoint &pos) const;
    int depthOf(const QModelIndex &index) const;

    CellRange m_range;
};

} // namespace widgets
