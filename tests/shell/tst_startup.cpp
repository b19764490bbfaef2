/*
 * Runs the program entry RunApplication with test hooks standing in for the splash, the connection
 * step and the user lookup. A failed connection must return 0 and make no main window. A working
 * connection must show TFormMain with the theme stored under the settings key. The window is found
 * among the top-level widgets.
 */
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/ThemeSwitcher.h"
#include "shell/f_Startup.h"
#include "shell/f_main.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {

// Gives the first TFormMain among the top-level widgets, or null if there is none.
TFormMain *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TFormMain *>(widget))
            return window;
    return nullptr;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void failedConnectionShowsNoWindow()
    {
        StartupHooks hooks;
        hooks.showSplash = false;
        bool asked = false;
        // Returning false reports no connection, after which no main window may appear.
        hooks.resolveConnection = [&](db::Connection &, const std::function<void()> &) {
            asked = true;
            return false;
        };
        QCOMPARE(RunApplication(*qApp, hooks), 0);
        QVERIFY(asked);
        QCOMPARE(mainWindow(), nullptr);
    }

    void connectionOpensTheMainWindowWithTheStoredTheme()
    {
        testsupport::TestDatabase database;
        {
            RegistryStore store;
            // The theme name is stored before startup, so RunApplication has to read it from the
            // store.
            store.openKey(QStringLiteral("\\Software\\Veltar"), true);
            store.writeString(QStringLiteral("DefaultThemeName"), QStringLiteral("Nocturne"));
        }
        StartupHooks hooks;
        hooks.showSplash = false;
        hooks.resolveConnection = [&](db::Connection &connection, const std::function<void()> &) {
            connection.setConnectionString(database.connectionString());
            connection.open();
            return true;
        };
        hooks.userId = [] { return 1; };
        bool windowShown = false;
        // RunApplication blocks in the event loop. This zero timer runs inside it, records whether
        // the window is visible, then closes it and quits so the call returns.
        QTimer::singleShot(0, qApp, [&] {
            TFormMain *window = mainWindow();
            windowShown = window && window->isVisible();
            if (window)
                window->close();
            qApp->quit();
        });
        QCOMPARE(RunApplication(*qApp, hooks), 0);
        QVERIFY(windowShown);
        QCOMPARE(tbxSwitcher().currentTheme(), QStringLiteral("Nocturne"));
        // Resets the application-wide theme and deletes the settings key, so later tests start
        // from defaults.
        tbxSwitcher().applyTheme(ThemeSwitcher::defaultThemeName());
        RegistryStore().deleteKey(QStringLiteral("\\Software\\Veltar"));
    }
};
LUMBREL_TEST(TestStartup)
#include "tst_startup.moc"
