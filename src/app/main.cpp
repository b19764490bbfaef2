#include "StartProbe.h"
#include "browse/RegisterDefaultJournals.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/CatalogueBackup.h"
#include "home/RegisterHomeJournals.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WidgetMessages.h"
#include "shell/ConnectInfo.h"
#include "shell/CopyCatalogueCommand.h"
#include "shell/f_Connect.h"
#include "shell/f_JournalForms.h"
#include "shell/f_Startup.h"
#include "shell/f_main.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
    // Moving a catalogue needs no window, nor a display.
    if (argc > 1 && std::strcmp(argv[1], CopyCatalogueOption) == 0) {
        QCoreApplication core(argc, argv);
        QTextStream out(stdout), err(stderr);
        return RunCopyCatalogueCommand(QCoreApplication::arguments().mid(2), out, err);
    }
#ifdef __GLIBC__
    // Rows are kept in blocks of a megabyte; each is given back to the system when freed, so
    // that memory freed by one journal's reading is not held while another reads.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumbrel"));
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    InstallQtTranslations(app, russian);
    WidgetMessages messages;
    installMessages(&messages);
    KeyringSecretStore keyring;
    installSecretStore(&keyring);
    InstallStartProbe(app);

    RegisterDefaultJournals();
    RegisterDictionaryBrowsers();
    RegisterHomeJournals();
    // Today's automatic copy of the catalogue, a little after the window is up.
    MainWindowExtensions::registerExtension(QStringLiteral("autobackup"), [](TFormMain *main) {
        if (auto *backup = main->findChild<TCatalogueBackup *>())
            QTimer::singleShot(5000, backup, &TCatalogueBackup::StartAutomaticCopy);
    });
    StartupHooks hooks;
    hooks.resolveConnection = [](db::Connection &connection,
                                 const std::function<void()> &completeStart) {
        return ResolveConnection(connection, completeStart);
    };
    hooks.userId = [] { return ConnectInfo.UserId; };
    const int result = RunApplication(app, hooks);
    installSecretStore(nullptr);
    installMessages(nullptr);
    return result;
}
