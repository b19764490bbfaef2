/*
 * Runs the program: TdmMain's start-up takes its splash, connection, user and theme steps from the
 * hooks, and the window and message loop follow only after a connection.
 */
#include "f_Startup.h"
#include "dm_main.h"
#include "f_Splash.h"
#include "f_dm_home.h"
#include "f_main.h"
#include "f_switch_theme.h"
#include "platform/ui/ThemeSwitcher.h"

#include <QApplication>

int RunApplication(QApplication &app, const StartupHooks &hooks)
{
    TdmMain main;
    TdmMain::StartupSteps steps;
    if (hooks.showSplash) {
        steps.showSplash = [] {
            auto *splash = new TFormSplash;
            splash->show();
            QCoreApplication::processEvents(); // paint it before the connection work starts
        };
    }
    steps.resolveConnection = hooks.resolveConnection;
    steps.userId = hooks.userId;
    steps.applyTheme = [] { ApplyDefaultTheme(tbxSwitcher()); };
    main.Startup(steps);

    TdmHome home;
    if (!main.Connected)
        return 0;
    // The window is declared last and so destroyed first, which keeps the raw rights-checker
    // pointer valid for its life.
    TFormMain window;
    window.setRightChecker(main.RightChecker.get());
    window.show();
    return app.exec();
}
