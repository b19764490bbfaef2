/*
 * Stores a category name as the dynamic "category" property of a QAction and compares categories
 * without regard to letter case.
 */
#include "ActionCategory.h"

#include <QAction>

void setActionCategory(QAction *action, const QString &category)
{
    action->setProperty("category", category);
}

QString actionCategory(const QAction *action)
{
    return action->property("category").toString();
}

bool hasActionCategory(const QAction *action, const QString &category)
{
    // Both sides are upper-cased, so "File" matches "FILE"; an action without the property reads
    // as empty text.
    return actionCategory(action).toUpper() == category.toUpper();
}
