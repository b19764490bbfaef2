#include "platform/ui/WidgetMessages.h"
#include "shell/f_Startup.h"

#include <QApplication>
#include <QLocale>

// The login lives in its own unit; until it is part of the tree the program cannot connect
// and ends without a window.
#if __has_include("shell/f_Connect.h")
#include "shell/ConnectInfo.h"
#include "shell/f_Connect.h"
#define LUMBREL_HAS_LOGIN 1
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumbrel"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    WidgetMessages messages;
    installMessages(&messages);

    StartupHooks hooks;
#ifdef LUMBREL_HAS_LOGIN
    hooks.resolveConnection = [](db::Connection &connection) {
        return ResolveConnection(connection);
    };
    hooks.userId = [] { return ConnectInfo.UserId; };
#else
    hooks.resolveConnection = [](db::Connection &) { return false; };
#endif
    const int result = RunApplication(app, hooks);
    installMessages(nullptr);
    return result;
}
