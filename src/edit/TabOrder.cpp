/*
 * Builds a focus chain for a widget tree from screen positions. sortedChildren orders a widget's
 * direct children with PositionOrder, collect walks them depth first and keeps those that take tab
 * focus, and AssignTabOrder links each kept widget to the next with QWidget::setTabOrder.
 */
#include "TabOrder.h"

#include "TabOrderCompare.h"

#include <QWidget>

namespace {

QList<QWidget *> sortedChildren(QWidget *control)
{
    const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QWidget *> own;
    QList<QRect> bounds;
    for (QWidget *child : children) {
        // Child windows are skipped; they are not placed on this widget.
        if (child->isWindow())
            continue;
        own << child;
        bounds << child->geometry();
    }
    QList<QWidget *> sorted;
    for (int index : PositionOrder(bounds))
        sorted << own[index];
    return sorted;
}

// Appends control's descendants in tab order to chain.
void collect(QWidget *control, QList<QWidget *> &chain)
{
    for (QWidget *child : sortedChildren(control)) {
        // A widget with a focus proxy is left out of the chain, but its children are still
        // visited.
        if (child->focusPolicy() & Qt::TabFocus && !child->focusProxy())
            chain << child;
        collect(child, chain);
    }
}

} // namespace

void AssignTabOrder(QWidget *control)
{
    if (!control)
        return;
    QList<QWidget *> chain;
    collect(control, chain);
    // With fewer than two widgets nothing is linked.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
