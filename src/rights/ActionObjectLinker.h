#pragma once
#include <QObject>
#include <QStringList>

class QAction;
class TRightChecker;

namespace db {
class Connection;
}

// Placed on a form (its parent) to list which of the form's actions depend on which rights
// object: one line per action, "action name;object name;object kind".
class TActionObjectLinker : public QObject {
    Q_OBJECT
public:
    explicit TActionObjectLinker(QObject *form);

    QStringList Links;
    db::Connection *Connection = nullptr; // kept for forms that name one; the checker ignores it
};

// Checks every well-formed line of the linker against the checker; malformed lines, unknown
// names and components that are not actions are skipped.
void ApplyLinks(const TRightChecker &checker, const TActionObjectLinker &linker);

// Disables the action for good unless the user holds a right on the object.
void CheckAction(const TRightChecker &checker, QAction *action, int kind, const QString &name,
                 const QString &localName);

// Makes the action stay disabled: any later attempt to enable it is undone at once.
void KeepDisabled(QAction *action);
bool IsKeptDisabled(const QAction *action);
