#include "FlatGridView.h"

#include "GridBehaviour.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QToolTip>

namespace widgets {

FlatGridView::FlatGridView(QWidget *parent)
    : QTableView(parent), m_behaviour(new GridBehaviour(this))
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setMouseTracking(true);
    setVerticalHeader(makeRowHeader());
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QHeaderView *FlatGridView::makeRowHeader()
{
    auto *rows = new QHeaderView(Qt::Vertical, this);
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    return rows;
}

void FlatGridView::releaseRowSections()
{
    const int height = verticalHeader()->defaultSectionSize();
    setVerticalHeader(makeRowHeader());
    verticalHeader()->setDefaultSectionSize(height);
}

void FlatGridView::setRowHeight(int height)
{
    m_rowHeight = height;
    applyRowHeight();
}

void FlatGridView::applyRowHeight()
{
    // One height for all rows, as a tree with uniform row heights takes from its first row.
    int height = m_rowHeight;
    if (height <= 0 && model() && model()->rowCount() > 0 && model()->columnCount() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        height = itemDelegateForIndex(model()->index(0, 0))
                     ->sizeHint(option, model()->index(0, 0))
                     .height();
    }
    if (height <= 0)
        height = fontMetrics().height() + 4;
    if (verticalHeader()->defaultSectionSize() != height)
        verticalHeader()->setDefaultSectionSize(height);
}

void FlatGridView::doItemsLayout()
{
    applyRowHeight();
    QTableView::doItemsLayout();
}

void FlatGridView::mousePressEvent(QMouseEvent *event)
{
    QToolTip::hideText();
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    m_behaviour->pressed(event, index);
}

void FlatGridView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    m_behaviour->moved(event);
}

void FlatGridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    m_behaviour->released(event);
}

void FlatGridView::keyPressEvent(QKeyEvent *event)
{
    if (!m_behaviour->keyPressed(event))
        QTableView::keyPressEvent(event);
}

void FlatGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_behaviour->contextMenu(event))
        QTableView::contextMenuEvent(event);
}

void FlatGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_behaviour->trackRangeEnd();
}

bool FlatGridView::viewportEvent(QEvent *event)
{
    return m_behaviour->viewportEvent(event) || QTableView::viewportEvent(event);
}

} // namespace widgets
