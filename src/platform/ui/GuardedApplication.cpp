/*
 * Wraps the delivery of every event in a catch, so an exception from a handler is shown through
 * ShowError and passed to the observer instead of ending the event loop.
 */
#include "GuardedApplication.h"

#include "platform/messages/Messages.h"

#include <exception>

namespace {

GuardedApplication::Observer &observer()
{
    static GuardedApplication::Observer current;
    return current;
}

void report(const QString &reason)
{
    ShowError(reason);
    if (observer())
        observer()(reason);
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        report(QString::fromUtf8(error.what()));
    } catch (...) {
        report(QStringLiteral("Неизвестная ошибка"));
    }
    // Reached only after a catch; the event then counts as not handled.
    return false;
}

GuardedApplication::Observer GuardedApplication::setObserver(Observer next)
{
    Observer previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}
