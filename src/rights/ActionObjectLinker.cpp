/*
 * Ties a form's actions to rights objects. The linker holds lines naming an action, an object and
 * the object's kind. ApplyLinks parses those lines, and CheckAction asks the checker about each
 * one. An action without the right is disabled by KeepDisabled, which reverses every later enable
 * through the enabledChanged signal. A dynamic property marks handled actions so that the handler
 * is connected once.
 */
#include "ActionObjectLinker.h"
#include "RightChecker.h"

#include <QAction>

TActionObjectLinker::TActionObjectLinker(QObject *form) : QObject(form)
{
    setObjectName(QStringLiteral("AOLinker"));
}

namespace {

// Component names are matched without regard to case, as the form designer does.
QObject *findComponent(QObject *owner, const QString &name)
{
    // An exact name match comes first, searched recursively among the owner's children. Otherwise
    // the first descendant whose name matches with case ignored is returned.
    if (!owner)
        return nullptr;
    if (QObject *exact = owner->findChild<QObject *>(name))
        return exact;
    const auto all = owner->findChildren<QObject *>();
    for (QObject *object : all)
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    return nullptr;
}

const char *const keepDisabledProperty = "keepDisabled";

} // namespace

void ApplyLinks(const TRightChecker &checker, const TActionObjectLinker &linker)
{
    for (const QString &line : linker.Links) {
        // A line such as "actEdit;Orders;3" names action "actEdit", object "Orders" and kind 3. A
        // kind that is not a decimal integer becomes -1, and that line is skipped, as is a line
        // with an empty object name.
        const int first = line.indexOf(QLatin1Char(';'));
        if (first < 0)
            continue;
        auto *action = qobject_cast<QAction *>(findComponent(linker.parent(), line.left(first)));
        if (!action)
            continue;
        const QString rest = line.mid(first + 1);
        const int second = rest.indexOf(QLatin1Char(';'));
        if (second < 0)
            continue;
        const QString objectName = rest.left(second);
        bool ok = false;
        int kind = rest.mid(second + 1).toInt(&ok, 10);
        if (!ok)
            kind = -1;
        if (!objectName.isEmpty() && kind != -1)
            CheckAction(checker, action, kind, objectName, QString());
    }
}

void CheckAction(const TRightChecker &checker, QAction *action, int kind, const QString &name,
                 const QString &localName)
{
    // A null action is ignored, and for an administrator every action is left as it is.
    if (!action || checker.IsAdmin)
        return;
    if (checker.HasRight(kind, name, localName))
        return;
    KeepDisabled(action);
}

void KeepDisabled(QAction *action)
{
    action->setEnabled(false);
    // Only the first call connects the handler; later calls just disable the action again.
    if (IsKeptDisabled(action))
        return;
    action->setProperty(keepDisabledProperty, true);
    // The action itself is the connection's context, so the handler goes away with the action.
    QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
        if (enabled)
            action->setEnabled(false);
    });
}

bool IsKeptDisabled(const QAction *action)
{
    return action->property(keepDisabledProperty).toBool();
}
