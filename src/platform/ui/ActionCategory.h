#pragma once
#include <QString>

class QAction;

// The category of an action (for instance "DATA" for the actions that change data), kept in
// the action's dynamic property "category".
void setActionCategory(QAction *action, const QString &category);
QString actionCategory(const QAction *action);
// Categories compare upper-cased.
bool hasActionCategory(const QAction *action, const QString &category);
