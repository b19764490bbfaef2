#pragma once
#include "CellRange.h"

#include <QObject>

class QAbstractItemView;
class QContextMenuEvent;
class QEvent;
class QHeaderView;
class QKeyEvent;
class QMouseEvent;

namespace widgets {

class DatasetModel;
class GroupingModel;

// The column header of a grid view: a tree's header or a table's horizontal header.
QHeaderView *columnHeaderOf(const QAbstractItemView *view);

// What the flat and the grouped view of a grid do alike: the cell range dragged with the
// mouse (its sum and clipboard lines), check marks toggled on the state image or with Space,
// the footer menu of a group footer row, and the hint with the full text of a cell that does
// not fit. The view forwards its events here around its own handling.
class GridBehaviour : public QObject {
    Q_OBJECT
public:
    explicit GridBehaviour(QAbstractItemView *view);

    QAbstractItemView *view() const { return m_view; }
    QHeaderView *header() const;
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

    // Event hooks. pressed() gets the cell under the press taken before the view handled it.
    void pressed(QMouseEvent *event, const QModelIndex &index);
    void moved(QMouseEvent *event);
    void released(QMouseEvent *event);
    bool keyPressed(QKeyEvent *event);          // true when handled
    bool contextMenu(QContextMenuEvent *event); // true when handled
    bool viewportEvent(QEvent *event);          // true when handled
    void trackRangeEnd();                       // after every change of the current cell

signals:
    void rangeChanged();
    void footerMenuRequested(const QModelIndex &groupFooterCell, const QPoint &globalPos);

private:
    bool onStateImage(const QModelIndex &index, const QPoint &pos) const;
    void followPointer(QMouseEvent *event);
    int visualColumn(int column) const;
    int logicalColumn(int visual) const;

    QAbstractItemView *m_view;
    CellRange m_range;
};

} // namespace widgets
