/*
 * Draws the model's direct children of rootIndex as a grid of equal-height rows under its own
 * horizontal QHeaderView, working out each row's position from its number so nothing is stored per
 * row. The vertical scroll bar counts rows, not pixels: its value is the top row, and
 * updateGeometries sets its range from rowCount and visibleRows. The horizontal bar counts pixels
 * and is copied into the header's offset. Model signals and header changes lead to relayout or
 * updateGeometries, then a repaint. Mouse, key, context-menu, tooltip and current-cell events are
 * passed to the shared GridBehaviour, some before the base class handles them and some after.
 */
#include "FlatGridView.h"

#include "GridBehaviour.h"
#include "GridDelegate.h"
#include "GroupingModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace widgets {

FlatGridView::FlatGridView(QWidget *parent)
    : QAbstractItemView(parent), m_behaviour(new GridBehaviour(this)),
      m_header(new QHeaderView(Qt::Horizontal, this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    m_header->setSectionsMovable(true);
    m_header->setStretchLastSection(false);
    m_header->setHighlightSections(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setModel(model());
    // Column positions are read from the header at paint time, so any resize, move, count change
    // or header geometry change recomputes the scroll ranges and the header placement, then
    // repaints.
    auto changed = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, changed);
    connect(m_header, &QHeaderView::sectionMoved, this, changed);
    connect(m_header, &QHeaderView::sectionCountChanged, this, changed);
    connect(m_header, &QHeaderView::geometriesChanged, this, changed);
    // Sets the real row height before any geometry or paint runs, so neither uses the initial
    // m_height of 1.
    applyRowHeight();
}

void FlatGridView::setModel(QAbstractItemModel *model)
{
    // Setting the same model again returns at once, so its signals are not connected a second
    // time.
    if (model == this->model())
        return;
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    m_header->setModel(model);
    QAbstractItemView::setModel(model);
    // A null model still relayouts: rowCount is then 0, so the scroll range falls to zero.
    if (!model) {
        relayout();
        return;
    }
    // Inserts, removals, layout changes and resets can all change the row count, so each one
    // re-runs relayout to reset the scroll range and repaint.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this->model(), signal, this, &FlatGridView::relayout);
    connect(this->model(), &QAbstractItemModel::layoutChanged, this, &FlatGridView::relayout);
    connect(this->model(), &QAbstractItemModel::modelReset, this, &FlatGridView::relayout);
    relayout();
}

void FlatGridView::relayout()
{
    // The row height is read first because updateGeometries divides by m_height through
    // visibleRows.
    applyRowHeight();
    updateGeometries();
    viewport()->update();
}

void FlatGridView::doItemsLayout()
{
    relayout();
    QAbstractItemView::doItemsLayout();
}

int FlatGridView::rowCount() const
{
    // Counts only the direct children of rootIndex; with no model the count is 0.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int FlatGridView::topRow() const
{
    return verticalScrollBar()->value();
}

int FlatGridView::visibleRows() const
{
    // Counts whole rows only: a 100 px viewport with 22 px rows gives 4. A viewport shorter than
    // one row still reports 1, so a page move always covers at least one row.
    return qMax(1, viewport()->height() / m_height);
}

void FlatGridView::setRowHeight(int height)
{
    // A height of 0 or less falls back to DefaultRowHeight in applyRowHeight.
    m_rowHeight = height;
    relayout();
}

void FlatGridView::applyRowHeight()
{
    // One height for all rows, the same as the tree's; wrapped text stays within it.
    m_height = m_rowHeight > 0 ? m_rowHeight : DefaultRowHeight(this);
}

void FlatGridView::setWordWrap(bool on)
{
    // Only a repaint is needed: the row height does not depend on wrapping.
    m_wordWrap = on;
    viewport()->update();
}

QRect FlatGridView::visualRect(const QModelIndex &index) const
{
    // Only direct children of the root in shown columns have a rectangle; every other index gets
    // an empty one.
    if (!index.isValid() || index.parent() != rootIndex() || isIndexHidden(index))
        return {};
    // With top row 10 and 20 px rows, row 12 starts at y 40. Rows above the top row get a negative
    // y. The x value comes from the header and already includes the horizontal scroll.
    return QRect(m_header->sectionViewportPosition(index.column()),
                 (index.row() - topRow()) * m_height, m_header->sectionSize(index.column()),
                 m_height);
}

QModelIndex FlatGridView::indexAt(const QPoint &point) const
{
    // Points above the viewport map to no cell.
    if (point.y() < 0 || !model())
        return {};
    // With y 45, 20 px rows and top row 10: 10 + 45 / 20 = row 12.
    const int row = topRow() + point.y() / m_height;
    const int column = m_header->logicalIndexAt(point.x());
    // Points below the last row, or right of the last section where logicalIndexAt gives -1, hit
    // nothing.
    if (row >= rowCount() || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

void FlatGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int rows = visibleRows();
    QScrollBar *vertical = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        // Values are row numbers, and the scroll bar clamps them to the range set in
        // updateGeometries. For example, PositionAtBottom for row 2 with 10 visible rows asks for
        // -7 and gets 0.
        vertical->setValue(index.row());
        break;
    case PositionAtBottom:
        vertical->setValue(index.row() - rows + 1);
        break;
    case PositionAtCenter:
        vertical->setValue(index.row() - rows / 2);
        break;
    case EnsureVisible:
        // Scrolls only when the row lies outside top to top + rows - 1, moving just far enough to
        // show it.
        if (index.row() < topRow())
            vertical->setValue(index.row());
        else if (index.row() >= topRow() + rows)
            vertical->setValue(index.row() - rows + 1);
        break;
    }
    // A hidden column has no position to scroll to, so only the vertical move is made.
    if (isIndexHidden(index))
        return;
    QScrollBar *horizontal = horizontalScrollBar();
    const int left = m_header->sectionPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    if (left < horizontal->value())
        horizontal->setValue(left);
    else if (right > horizontal->value() + viewport()->width())
        horizontal->setValue(qMin(left, right - viewport()->width()));
}

int FlatGridView::shownColumnFrom(int visual, int step) const
{
    // Walks visual positions and returns a logical index. A start outside 0 to count - 1 returns
    // -1 at once.
    for (; visual >= 0 && visual < m_header->count(); visual += step) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

QModelIndex FlatGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = rowCount();
    // With no rows or no columns there is nowhere to move.
    if (rows == 0 || m_header->count() == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? current.column() : shownColumnFrom(0, 1);
    // With no current cell, any key lands on row 0 in the first shown visual column.
    if (!current.isValid())
        return column >= 0 ? model()->index(0, column, rootIndex()) : QModelIndex();
    // Left and right steps use visual order, so moved columns are crossed in the order they
    // appear.
    const int visual = m_header->visualIndex(column);
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MovePageUp:
        // A page moves by whole visible rows; the result is clamped at the end of the method.
        row -= visibleRows();
        break;
    case MovePageDown:
        row += visibleRows();
        break;
    case MoveHome:
        // Ctrl+Home changes only the row. Plain Home changes only the column, to the first shown
        // one.
        if (control)
            row = 0;
        else if (const int first = shownColumnFrom(0, 1); first >= 0)
            column = first;
        break;
    case MoveEnd:
        if (control)
            row = rows - 1;
        else if (const int last = shownColumnFrom(m_header->count() - 1, -1); last >= 0)
            column = last;
        break;
    case MoveLeft:
    case MovePrevious:
        // At the leftmost shown column there is no column further left, so the column stays as it
        // is.
        if (const int left = shownColumnFrom(visual - 1, -1); left >= 0)
            column = left;
        break;
    case MoveRight:
    case MoveNext:
        if (const int right = shownColumnFrom(visual + 1, 1); right >= 0)
            column = right;
        break;
    }
    // Only the row needs clamping; the column comes from the current cell or from shownColumnFrom.
    // For example, row 3 paged up by 10 becomes -7, then 0.
    return model()->index(qBound(0, row, rows - 1), column, rootIndex());
}

int FlatGridView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int FlatGridView::verticalOffset() const
{
    // The base class expects pixels, so the top row number is converted into them.
    return topRow() * m_height;
}

bool FlatGridView::isIndexHidden(const QModelIndex &index) const
{
    // Only columns can be hidden; rows never are.
    return m_header->isSectionHidden(index.column());
}

void FlatGridView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // Normalizing lets a drag up and to the left select the same cells as one down and to the
    // right.
    const QRect area = rect.normalized();
    QModelIndex from = indexAt(area.topLeft());
    QModelIndex to = indexAt(area.bottomRight());
    // If one corner is past the cells, the other corner's cell stands for both, so the selection
    // shrinks to that one cell.
    if (!from.isValid())
        from = to;
    if (!to.isValid())
        to = from;
    // With neither corner on a cell, an empty selection is still passed with the command, so a
    // clear flag in it still clears.
    if (!from.isValid()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    // The rectangle is built from logical column numbers, not visual positions.
    const QModelIndex topLeft =
        model()->index(qMin(from.row(), to.row()), qMin(from.column(), to.column()), rootIndex());
    const QModelIndex bottomRight =
        model()->index(qMax(from.row(), to.row()), qMax(from.column(), to.column()), rootIndex());
    selectionModel()->select(QItemSelection(topLeft, bottomRight), command);
}

QRegion FlatGridView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        // Ranges under any other parent are not drawn in this view.
        if (range.parent() != rootIndex())
            continue;
        const int top = (range.top() - topRow()) * m_height;
        const int height = (range.bottom() - range.top() + 1) * m_height;
        // Each logical column is placed at its own header position, so after columns are moved the
        // region can be in several pieces. Each piece is clipped to the viewport.
        for (int column = range.left(); column <= range.right(); ++column)
            if (!m_header->isSectionHidden(column))
                region += QRect(m_header->sectionViewportPosition(column), top,
                                m_header->sectionSize(column), height)
                              .intersected(shown);
    }
    return region;
}

void FlatGridView::updateGeometries()
{
    // Setting margins and placing the header can lead back here through resizes and the header's
    // geometriesChanged connection; the flag stops that loop.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    // The top margin makes room for the header; a hidden header takes none.
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    const int rows = visibleRows();
    // The maximum is the top row that still shows the last row. For example, 100 rows with 20
    // visible gives a range of 0 to 80.
    verticalScrollBar()->setRange(0, qMax(0, rowCount() - rows));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, qMax(0, m_header->length() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setSingleStep(20);
    // The value may have just been clamped by the new range, so the header offset is copied only
    // afterwards.
    m_header->setOffset(horizontalScrollBar()->value());
    m_inGeometries = false;
    QAbstractItemView::updateGeometries();
}

void FlatGridView::scrollContentsBy(int dx, int dy)
{
    // Rows are placed from topRow at paint time, so a vertical scroll needs only the repaint
    // below.
    Q_UNUSED(dy);
    // Cells take their x from sectionViewportPosition, which follows the header offset, so the
    // header has to match the scroll bar.
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void FlatGridView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    const GroupingModel::PaintScope painting; // rows not yet in order paint empty meanwhile
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    if (m_wordWrap)
        base.features |= QStyleOptionViewItem::WrapText;
    const QRect dirty = event->rect();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const int top = topRow();
    // One row past the whole visible rows is painted to cover a partly shown bottom row. For
    // example, a 100 px viewport, 20 px rows and top row 10 give last row 16, capped at the
    // model's last row.
    const int last = qMin(rowCount() - 1, top + viewport()->height() / m_height + 1);
    for (int row = top; row <= last; ++row) {
        const int y = (row - top) * m_height;
        // Rows outside the dirty area are skipped; the same test is applied to columns below.
        if (y + m_height <= dirty.top() || y > dirty.bottom())
            continue;
        // Columns are walked in visual order, and each one's x comes from the header.
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const int x = m_header->sectionViewportPosition(column);
            const int width = m_header->sectionSize(column);
            if (x + width <= dirty.left() || x > dirty.right())
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option = base;
            option.rect = QRect(x, y, width, m_height);
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            // The focus mark is drawn only while the view or its viewport has keyboard focus.
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

int FlatGridView::sizeHintForColumn(int column) const
{
    // Only the rows on screen: a million rows would take seconds.
    if (!model() || column < 0)
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = 0;
    // With no rows, last becomes -1, the loop never runs and the width is 0.
    const int last = qMin(rowCount() - 1, topRow() + visibleRows());
    for (int row = topRow(); row <= last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        width = qMax(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width;
}

void FlatGridView::resizeColumnToContents(int column)
{
    // A column is never made narrower than the header's own size hint for its caption.
    m_header->resizeSection(column,
                            qMax(sizeHintForColumn(column), m_header->sectionSizeHint(column)));
}

void FlatGridView::mousePressEvent(QMouseEvent *event)
{
    // Any tooltip showing is hidden when the mouse is pressed.
    QToolTip::hideText();
    // Taken before the base handling, so the behaviour gets the cell that was under the press,
    // whatever that handling changes afterwards.
    const QModelIndex index = indexAt(event->position().toPoint());
    QAbstractItemView::mousePressEvent(event);
    m_behaviour->pressed(event, index);
}

void FlatGridView::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseMoveEvent(event);
    m_behaviour->moved(event);
}

void FlatGridView::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    m_behaviour->released(event);
}

void FlatGridView::keyPressEvent(QKeyEvent *event)
{
    // The behaviour gets the key first. The base class sees only the keys it turns down.
    if (!m_behaviour->keyPressed(event))
        QAbstractItemView::keyPressEvent(event);
}

void FlatGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_behaviour->contextMenu(event))
        QAbstractItemView::contextMenuEvent(event);
}

void FlatGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Runs after the base class, so the range end follows the new current cell whether the
    // keyboard or a drag moved it.
    m_behaviour->trackRangeEnd();
}

bool FlatGridView::viewportEvent(QEvent *event)
{
    // Events the behaviour takes, such as tooltips, never reach the base class.
    return m_behaviour->viewportEvent(event) || QAbstractItemView::viewportEvent(event);
}

} // namespace widgets
