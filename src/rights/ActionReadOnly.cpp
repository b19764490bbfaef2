/*
 * Enables or disables the data-category actions of an owner. This covers the owner's direct child
 * actions and the actions of its direct child action groups; actions of any other category keep
 * their state.
 */
#include "ActionReadOnly.h"

#include "platform/ui/ActionCategory.h"

#include <QAction>
#include <QActionGroup>

namespace {

void apply(QAction *action, bool readOnly)
{
    if (hasActionCategory(action, QStringLiteral("DATA")))
        action->setEnabled(!readOnly);
}

} // namespace

void SetDataActionsReadOnly(QObject *owner, bool readOnly)
{
    for (QObject *child : owner->children()) {
        if (auto *action = qobject_cast<QAction *>(child)) {
            apply(action, readOnly);
        } else if (auto *group = qobject_cast<QActionGroup *>(child)) {
            for (QAction *action : group->actions())
                apply(action, readOnly);
        }
    }
}
