#include "GridView.h"

#include "CellFormat.h"
#include "DatasetModel.h"
#include "GroupingModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace widgets {

GridView::GridView(QWidget *parent) : QTreeView(parent)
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

GroupingModel *GridView::groupingModel() const
{
    return qobject_cast<GroupingModel *>(model());
}

DatasetModel *GridView::dataset() const
{
    return groupingModel() ? groupingModel()->sourceModel() : nullptr;
}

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
    const int left = columnViewportPosition(first);
    const int indent = indentation() * (depthOf(index) + (rootIsDecorated() ? 1 : 0));
    const QRect row(left, option.rect.top(), viewport()->width() - left, option.rect.height());
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row() &&
                         currentIndex().parent() == index.parent();
    painter->fillRect(row, current ? palette().highlight() : palette().button());
    drawBranches(painter, QRect(left, row.top(), indent, row.height()), index);
    painter->setPen(current ? palette().highlightedText().color() : palette().buttonText().color());
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->drawText(row.adjusted(indent + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.siblingAtColumn(0).data().toString());
}

bool GridView::onStateImage(const QModelIndex &index, const QPoint &pos) const
{
    if (!index.isValid() || index.column() != 0 || !dataset() || dataset()->mode() < 2)
        return false;
    const QRect rect = visualRect(index);
    return pos.x() >= rect.left() && pos.x() < rect.left() + iconSize().width() + 6 &&
           index.data(StateImageRole).toInt() >= 0;
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    QToolTip::hideText();
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (onStateImage(index, event->position().toPoint())) {
        dataset()->toggleChecked(index.data(SourceRowRole).toInt());
    }
    m_range.clear();
    if (index.isValid()) {
        m_range.anchorRow = index.row();
        m_range.anchorColumn = header()->visualIndex(index.column());
        m_range.parent = index.parent();
        m_range.dragging = true;
    }
    viewport()->update();
    emit rangeChanged();
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    if (m_range.dragging && (event->buttons() & Qt::LeftButton)) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index.parent() == QModelIndex(m_range.parent) &&
            index != currentIndex())
            setCurrentIndex(index);
        trackRangeEnd();
    }
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    if (m_range.dragging) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index.parent() == QModelIndex(m_range.parent) &&
            index != currentIndex())
            setCurrentIndex(index);
        trackRangeEnd();
    }
    m_range.dragging = false;
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && dataset() && dataset()->mode() >= 2) {
        const int row = currentIndex().data(SourceRowRole).toInt();
        if (currentIndex().isValid() && row >= 0)
            dataset()->toggleChecked(row);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && index.data(RowKindRole).toInt() == int(RowKind::GroupFooter)) {
        emit footerMenuRequested(index, event->globalPos());
        return;
    }
    QTreeView::contextMenuEvent(event);
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    trackRangeEnd();
}

void GridView::trackRangeEnd()
{
    const QModelIndex current = currentIndex();
    if (!m_range.dragging || !current.isValid() || current.parent() != QModelIndex(m_range.parent))
        return;
    const int row = current.row();
    const int column = header()->visualIndex(current.column());
    if (row == m_range.endRow && column == m_range.endColumn)
        return;
    m_range.endRow = row;
    m_range.endColumn = column;
    viewport()->update();
    emit rangeChanged();
}

void GridView::clearRange()
{
    m_range.clear();
    viewport()->update();
    emit rangeChanged();
}

void GridView::setRange(const QModelIndex &anchor, const QModelIndex &end)
{
    m_range.clear();
    if (anchor.isValid() && end.isValid() && anchor.parent() == end.parent()) {
        m_range.anchorRow = anchor.row();
        m_range.anchorColumn = header()->visualIndex(anchor.column());
        m_range.parent = anchor.parent();
        m_range.endRow = end.row();
        m_range.endColumn = header()->visualIndex(end.column());
        setCurrentIndex(end);
    }
    viewport()->update();
    emit rangeChanged();
}

bool GridView::cellInRange(const QModelIndex &index) const
{
    return m_range.exists() && index.parent() == QModelIndex(m_range.parent) &&
           m_range.contains(index.row(), header()->visualIndex(index.column()));
}

double GridView::rangeSum() const
{
    if (!m_range.exists() || !dataset())
        return 0;
    double sum = 0;
    const QModelIndex parent = m_range.parent;
    for (int row = m_range.top(); row <= m_range.bottom(); ++row) {
        for (int visual = m_range.left(); visual <= m_range.right(); ++visual) {
            const int column = header()->logicalIndex(visual);
            const int source = model()->index(row, column, parent).data(SourceRowRole).toInt();
            if (column < 0 || source < 0 || !dataset()->isNumeric(column))
                continue;
            const QVariant value = dataset()->rawValue(source, column);
            if (value.isValid())
                sum += value.toDouble();
        }
    }
    return sum;
}

QStringList GridView::selectionLines() const
{
    if (!m_range.exists())
        return {currentIndex().isValid() ? currentIndex().data().toString() : QString()};
    QStringList lines;
    QString captions;
    for (int visual = m_range.left(); visual <= m_range.right(); ++visual)
        captions += model()->headerData(header()->logicalIndex(visual), Qt::Horizontal).toString() +
                    QLatin1Char('\t');
    lines << captions;
    const QModelIndex parent = m_range.parent;
    for (int row = m_range.top(); row <= m_range.bottom(); ++row) {
        QString line;
        for (int visual = m_range.left(); visual <= m_range.right(); ++visual)
            line += model()->index(row, header()->logicalIndex(visual), parent).data().toString() +
                    QLatin1Char('\t');
        lines << line;
    }
    return lines;
}

QString GridView::hintTextAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.data(RowKindRole).toInt() != int(RowKind::Data))
        return {};
    const QVariant raw = index.data(Qt::EditRole);
    if (!raw.isValid() || raw.typeId() == QMetaType::Bool)
        return {};
    const QString text = index.data().toString().trimmed();
    const QRect rect = visualRect(index);
    const bool withImage = index.column() == 0 && index.data(Qt::DecorationRole).isValid();
    const int extra = withImage ? 18 : 3;
    if (fontMetrics().horizontalAdvance(text) + extra < rect.width())
        return {};
    return text;
}

bool GridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = hintTextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(),
                               visualRect(indexAt(help->pos())));
        return true;
    }
    if (event->type() == QEvent::Leave)
        QToolTip::hideText();
    return QTreeView::viewportEvent(event);
}

} // namespace widgets
