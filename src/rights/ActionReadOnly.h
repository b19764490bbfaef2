#pragma once

class QObject;

// Enables or disables the data-changing actions (category "DATA", any letter case) among the
// direct children of owner, and among the actions of its action groups.
void SetDataActionsReadOnly(QObject *owner, bool readOnly);
