/*
 * Searches a model's nodes in depth-first order, forward or backward, until a visible data cell's
 * raw text contains the search text, then makes that cell current and scrolls to it. nextNode and
 * previousNode step through the whole tree whatever the view has expanded, and lastBelow gives the
 * deepest last node, where a backward walk starts. find keeps the row as its column-0 index and
 * the column as a separate number, so moving across cells never changes the node.
 */
#include "GridFinder.h"

#include "GridRoles.h"

#include <QHeaderView>
#include <QTreeView>

namespace widgets::GridFinder {

namespace {

// Pre-order successor: the first child, else the next sibling of the node or of its nearest
// ancestor that has one; past the last node it climbs to the root and returns an invalid index,
// which ends the walk.
QModelIndex nextNode(const QAbstractItemModel *model, QModelIndex node)
{
    if (model->rowCount(node) > 0)
        return model->index(0, 0, node);
    while (node.isValid()) {
        const QModelIndex parent = node.parent();
        if (node.row() + 1 < model->rowCount(parent))
            return model->index(node.row() + 1, 0, parent);
        node = parent;
    }
    return {};
}

// On the invalid root index this yields the last node of the whole tree.
QModelIndex lastBelow(const QAbstractItemModel *model, QModelIndex node)
{
    while (model->rowCount(node) > 0)
        node = model->index(model->rowCount(node) - 1, 0, node);
    return node;
}

// Pre-order predecessor: the deepest last node under the previous sibling, or the parent for a
// first child; the first top-level node yields the invalid root.
QModelIndex previousNode(const QAbstractItemModel *model, const QModelIndex &node)
{
    if (node.row() > 0)
        return lastBelow(model, model->index(node.row() - 1, 0, node.parent()));
    return node.parent();
}

// Hidden columns, group rows and footer rows never match, and the test runs on RawTextRole rather
// than on the displayed text.
bool matches(const QHeaderView *header, const QModelIndex &node, int column, const QString &text)
{
    if (header->isSectionHidden(column))
        return false;
    const QModelIndex cell = node.siblingAtColumn(column);
    if (cell.data(RowKindRole).toInt() != int(RowKind::Data))
        return false;
    return cell.data(RawTextRole).toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

bool find(QAbstractItemView *view, const QHeaderView *header, const QString &text, bool byColumn,
          bool upward, bool fromStart)
{
    const QAbstractItemModel *model = view->model();
    if (!model || text.isEmpty() || model->rowCount() == 0)
        return false;
    const int columns = model->columnCount();
    QModelIndex node = view->currentIndex().siblingAtColumn(0);
    int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    // When set, the start cell itself is tested before any step; otherwise the search begins after
    // the current cell, so repeated calls move on.
    bool testFirst = false;
    if (fromStart || !node.isValid()) {
        node = upward ? lastBelow(model, QModelIndex()) : model->index(0, 0);
        if (!byColumn)
            column = upward ? columns - 1 : 0;
        testFirst = true;
    }
    while (node.isValid()) {
        if (!testFirst) {
            if (byColumn) {
                node = upward ? previousNode(model, node) : nextNode(model, node);
            } else if (upward ? column > 0 : column < columns - 1) {
                column += upward ? -1 : 1;
            } else {
                node = upward ? previousNode(model, node) : nextNode(model, node);
                column = upward ? columns - 1 : 0;
            }
            if (!node.isValid())
                break;
        }
        testFirst = false;
        if (matches(header, node, column, text)) {
            // Every ancestor is expanded first, because the walk also visits nodes inside
            // collapsed groups.
            if (auto *tree = qobject_cast<QTreeView *>(view))
                for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
                    tree->expand(p);
            const QModelIndex cell = node.siblingAtColumn(column);
            view->setCurrentIndex(cell);
            view->scrollTo(cell);
            return true;
        }
    }
    return false;
}

} // namespace widgets::GridFinder
