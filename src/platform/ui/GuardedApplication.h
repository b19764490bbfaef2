#pragma once
#include <QApplication>
#include <functional>

// The application object of the program: an error that leaves an event handler (a slot, a
// timer, a key or mouse handler) ends in the error box with its reason instead of ending the
// program, and the event loop goes on. Handlers that expect an error catch it themselves and
// keep their window's state; this is the last line for everything else.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Told of every error the guard caught, after the user was; returns the previous
    // observer. The test runner fails the running test with it.
    using Observer = std::function<void(const QString &reason)>;
    static Observer setObserver(Observer observer);
};
