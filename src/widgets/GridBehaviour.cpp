/*
 * Keeps a rectangular cell range under one parent, stored as row numbers and visual column
 * positions. It is started by a left press, grows as the current cell follows a drag, and is read
 * back for painting, summing and clipboard lines. Check marks are toggled through the dataset
 * behind a GroupingModel, by clicking column 0's state image or pressing Space, only while the
 * dataset's mode is 2 or more. It raises footerMenuRequested for group footer rows and answers
 * tooltip events with the full text of cells too narrow to show it. Every change to the range
 * repaints the viewport and emits rangeChanged.
 */
#include "GridBehaviour.h"

#include "DatasetModel.h"
#include "FlatGridView.h"
#include "GridRoles.h"
#include "GroupingModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

namespace widgets {

// Gives null for any other kind of view. header(), visualColumn and logicalColumn use the result
// unchecked, so the view must be one of these three.
QHeaderView *columnHeaderOf(const QAbstractItemView *view)
{
    if (auto *flat = qobject_cast<const FlatGridView *>(view))
        return flat->horizontalHeader();
    if (auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->header();
    if (auto *table = qobject_cast<const QTableView *>(view))
        return table->horizontalHeader();
    return nullptr;
}

// Parented to the view, so it is destroyed along with it.
GridBehaviour::GridBehaviour(QAbstractItemView *view) : QObject(view), m_view(view) {}

QHeaderView *GridBehaviour::header() const
{
    return columnHeaderOf(m_view);
}

GroupingModel *GridBehaviour::groupingModel() const
{
    // Null when the view's model is not a GroupingModel; dataset() is then null as well, which
    // turns off check marks and the sum.
    return qobject_cast<GroupingModel *>(m_view->model());
}

DatasetModel *GridBehaviour::dataset() const
{
    return groupingModel() ? groupingModel()->sourceModel() : nullptr;
}

int GridBehaviour::visualColumn(int column) const
{
    // The range keeps visual positions, so a drag across moved columns covers the rectangle as it
    // appears on screen.
    return header()->visualIndex(column);
}

int GridBehaviour::logicalColumn(int visual) const
{
    return header()->logicalIndex(visual);
}

bool GridBehaviour::onStateImage(const QModelIndex &index, const QPoint &pos) const
{
    if (!index.isValid() || index.column() != 0 || !dataset() || dataset()->mode() < 2)
        return false;
    const QRect rect = m_view->visualRect(index);
    // The hit zone runs from the cell's left edge across the icon width plus 6 px; with 16 px
    // icons that is x from left to left + 21. The cell must also report a state image value of 0
    // or more.
    return pos.x() >= rect.left() && pos.x() < rect.left() + m_view->iconSize().width() + 6 &&
           index.data(StateImageRole).toInt() >= 0;
}

void GridBehaviour::pressed(QMouseEvent *event, const QModelIndex &index)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The toggle uses the cell's SourceRowRole, the dataset row, not the view row.
    if (onStateImage(index, event->position().toPoint()))
        dataset()->toggleChecked(index.data(SourceRowRole).toInt());
    // Every left press drops the old range; a press on a cell then anchors a new one there and
    // starts dragging.
    m_range.clear();
    if (index.isValid()) {
        m_range.anchorRow = index.row();
        m_range.anchorColumn = visualColumn(index.column());
        m_range.parent = index.parent();
        m_range.dragging = true;
    }
    // Repaints and signals even for a press outside the cells, so the old range disappears from
    // the screen.
    m_view->viewport()->update();
    emit rangeChanged();
}

void GridBehaviour::followPointer(QMouseEvent *event)
{
    const QModelIndex index = m_view->indexAt(event->position().toPoint());
    // The current cell moves only within the range's parent, so a drag never leaves the group
    // where it started.
    if (index.isValid() && index.parent() == QModelIndex(m_range.parent) &&
        index != m_view->currentIndex())
        m_view->setCurrentIndex(index);
    // Called here as well; if the end is unchanged, the call returns without repainting or
    // signalling.
    trackRangeEnd();
}

void GridBehaviour::moved(QMouseEvent *event)
{
    if (m_range.dragging && (event->buttons() & Qt::LeftButton))
        followPointer(event);
}

void GridBehaviour::released(QMouseEvent *event)
{
    if (m_range.dragging)
        followPointer(event);
    // Dragging ends on any release, but the range itself stays.
    m_range.dragging = false;
}

bool GridBehaviour::keyPressed(QKeyEvent *event)
{
    // Only Space, and only while the dataset's mode is 2 or more; every other key goes back to the
    // view.
    if (event->key() != Qt::Key_Space || !dataset() || dataset()->mode() < 2)
        return false;
    const QModelIndex current = m_view->currentIndex();
    const int row = current.data(SourceRowRole).toInt();
    // Space is taken even when there is no current cell or the cell has no source row, so it still
    // never reaches the view.
    if (current.isValid() && row >= 0)
        dataset()->toggleChecked(row);
    return true;
}

bool GridBehaviour::contextMenu(QContextMenuEvent *event)
{
    const QModelIndex index = m_view->indexAt(event->pos());
    // Only group footer rows get this menu; other cells fall through to the view's own handling.
    if (!index.isValid() || index.data(RowKindRole).toInt() != int(RowKind::GroupFooter))
        return false;
    emit footerMenuRequested(index, event->globalPos());
    return true;
}

void GridBehaviour::trackRangeEnd()
{
    const QModelIndex current = m_view->currentIndex();
    // Ignored when not dragging, and for a current cell under a different parent.
    if (!m_range.dragging || !current.isValid() || current.parent() != QModelIndex(m_range.parent))
        return;
    const int row = current.row();
    const int column = visualColumn(current.column());
    // An unchanged end causes no repaint and no signal.
    if (row == m_range.endRow && column == m_range.endColumn)
        return;
    m_range.endRow = row;
    m_range.endColumn = column;
    m_view->viewport()->update();
    emit rangeChanged();
}

void GridBehaviour::clearRange()
{
    m_range.clear();
    m_view->viewport()->update();
    emit rangeChanged();
}

void GridBehaviour::setRange(const QModelIndex &anchor, const QModelIndex &end)
{
    m_range.clear();
    // Invalid cells or cells with different parents leave the range cleared, but it still repaints
    // and signals.
    if (anchor.isValid() && end.isValid() && anchor.parent() == end.parent()) {
        m_range.anchorRow = anchor.row();
        m_range.anchorColumn = visualColumn(anchor.column());
        m_range.parent = anchor.parent();
        m_range.endRow = end.row();
        m_range.endColumn = visualColumn(end.column());
        m_view->setCurrentIndex(end);
    }
    m_view->viewport()->update();
    emit rangeChanged();
}

bool GridBehaviour::cellInRange(const QModelIndex &index) const
{
    // Compares the visual position, the same way the range stores its columns.
    return m_range.exists() && index.parent() == QModelIndex(m_range.parent) &&
           m_range.contains(index.row(), visualColumn(index.column()));
}

double GridBehaviour::rangeSum() const
{
    if (!m_range.exists() || !dataset())
        return 0;
    double sum = 0;
    const QModelIndex parent = m_range.parent;
    const QAbstractItemModel *model = m_view->model();
    // Walks visual positions and maps each to its logical column. Only numeric columns and rows
    // with a source row add to the sum, using the dataset's raw values rather than the displayed
    // text; invalid values are skipped.
    for (int row = m_range.top(); row <= m_range.bottom(); ++row) {
        for (int visual = m_range.left(); visual <= m_range.right(); ++visual) {
            const int column = logicalColumn(visual);
            const int source = model->index(row, column, parent).data(SourceRowRole).toInt();
            if (column < 0 || source < 0 || !dataset()->isNumeric(column))
                continue;
            const QVariant value = dataset()->rawValue(source, column);
            if (value.isValid())
                sum += value.toDouble();
        }
    }
    return sum;
}

QStringList GridBehaviour::selectionLines() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_range.exists())
        return {current.isValid() ? current.data().toString() : QString()};
    const QAbstractItemModel *model = m_view->model();
    QStringList lines;
    QString captions;
    // The captions line comes first, in visual order, with a tab after every column including the
    // last: columns A and B give "A\tB\t".
    for (int visual = m_range.left(); visual <= m_range.right(); ++visual)
        captions +=
            model->headerData(logicalColumn(visual), Qt::Horizontal).toString() + QLatin1Char('\t');
    lines << captions;
    const QModelIndex parent = m_range.parent;
    for (int row = m_range.top(); row <= m_range.bottom(); ++row) {
        QString line;
        for (int visual = m_range.left(); visual <= m_range.right(); ++visual)
            line += model->index(row, logicalColumn(visual), parent).data().toString() +
                    QLatin1Char('\t');
        lines << line;
    }
    return lines;
}

QString GridBehaviour::hintTextAt(const QPoint &pos) const
{
    const QModelIndex index = m_view->indexAt(pos);
    // Only data rows get a hint.
    if (!index.isValid() || index.data(RowKindRole).toInt() != int(RowKind::Data))
        return {};
    const QVariant raw = index.data(Qt::EditRole);
    // Cells with no edit value, or with a boolean one, get no hint.
    if (!raw.isValid() || raw.typeId() == QMetaType::Bool)
        return {};
    const QString text = index.data().toString().trimmed();
    const QRect rect = m_view->visualRect(index);
    const bool withImage = index.column() == 0 && index.data(Qt::DecorationRole).isValid();
    // Room kept beside the text: 18 px when column 0 shows a decoration, otherwise 3. For example,
    // text 90 px wide in a 100 px cell needs 93 px, fits, and gets no hint; text 98 px wide needs
    // 101 px and does.
    const int extra = withImage ? 18 : 3;
    if (m_view->fontMetrics().horizontalAdvance(text) + extra < rect.width())
        return {};
    return text;
}

bool GridBehaviour::viewportEvent(QEvent *event)
{
    // Every tooltip event is taken; when the cell's text fits, any old tip is hidden instead of
    // shown.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = hintTextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_view->viewport(),
                               m_view->visualRect(m_view->indexAt(help->pos())));
        return true;
    }
    // Leave hides the tip but returns false, so the view still handles the event.
    if (event->type() == QEvent::Leave)
        QToolTip::hideText();
    return false;
}

} // namespace widgets
