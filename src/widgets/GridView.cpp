/*
 * A tree view for grouped data: rows whose RowKindRole is Group are painted as one bold band
 * across the viewport after the expand sign, and all other rows draw normally. Key, context menu
 * and viewport events go to a GridBehaviour first, which may consume them. Mouse press, move and
 * release always reach the base class first and are then reported to the behaviour.
 */
#include "GridView.h"

#include "GridBehaviour.h"
#include "GridRoles.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace widgets {

GridView::GridView(QWidget *parent) : QTreeView(parent), m_behaviour(new GridBehaviour(this))
{
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(false);
    setMouseTracking(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
}

// Counts ancestors, so a top-level row has depth 0.
int GridView::depthOf(const QModelIndex &index) const
{
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    return depth;
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const
{
    if (index.data(RowKindRole).toInt() != int(RowKind::Group)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row is one text across the row, after the expand sign.
    const int first = header()->logicalIndex(0);
    // The band starts at the visually first column, so it follows column moves and horizontal
    // scrolling.
    const int left = columnViewportPosition(first);
    // With indentation 20, depth 1 and a decorated root, 40 pixels are kept for the branch sign
    // before the text.
    const int indent = indentation() * (depthOf(index) + (rootIsDecorated() ? 1 : 0));
    const QRect row(left, option.rect.top(), viewport()->width() - left, option.rect.height());
    // The band is highlighted when the current cell is in this row in any column; rows are
    // compared by row number and parent, not by index equality.
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row() &&
                         currentIndex().parent() == index.parent();
    painter->fillRect(row, current ? palette().highlight() : palette().button());
    drawBranches(painter, QRect(left, row.top(), indent, row.height()), index);
    painter->setPen(current ? palette().highlightedText().color() : palette().buttonText().color());
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    // The text is the column-0 display data, whichever column is shown first.
    painter->drawText(row.adjusted(indent + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.siblingAtColumn(0).data().toString());
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    QToolTip::hideText();
    // The index is taken before the base handler runs, because that handler may change the current
    // cell or scroll.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    m_behaviour->pressed(event, index);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    m_behaviour->moved(event);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    m_behaviour->released(event);
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    if (!m_behaviour->keyPressed(event))
        QTreeView::keyPressEvent(event);
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_behaviour->contextMenu(event))
        QTreeView::contextMenuEvent(event);
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // Every change of the current cell lets the behaviour move its range end.
    m_behaviour->trackRangeEnd();
}

bool GridView::viewportEvent(QEvent *event)
{
    // If the behaviour returns true, the base handler is skipped.
    return m_behaviour->viewportEvent(event) || QTreeView::viewportEvent(event);
}

} // namespace widgets
