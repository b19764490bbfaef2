#pragma once
#include <functional>

class QApplication;

namespace db {
class Connection;
}

// The program's run: the data modules, the start-up (splash, connection and login, rights,
// theme) and, when a connection was made, the main window and the message loop.
struct StartupHooks {
    // Calls the given step (the rights) on every connection it makes before it keeps it.
    std::function<bool(db::Connection &, const std::function<void()> &)> resolveConnection;
    std::function<int()> userId;
    bool showSplash = true;
};

int RunApplication(QApplication &app, const StartupHooks &hooks);
