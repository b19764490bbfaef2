// Runner shared by every test executable: a private settings folder, then every
// registered class; `-class Name` runs one class, other arguments go to Qt Test.
#include "PgCluster.h"
#include "TestRunner.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#ifdef LUMBREL_TEST_GUI
#include "platform/ui/GuardedApplication.h"
using App = GuardedApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    App::setApplicationName(QStringLiteral("Lumbrel"));
#ifdef LUMBREL_TEST_GUI
    // Events reach the windows through the program's own guard; an error it catches that no
    // test asked for fails the running test instead of going by as a message.
    GuardedApplication::setObserver([](const QString &reason) {
        const QByteArray text = "an error left an event handler: " + reason.toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    });
#endif

    // The suites' server run: without the server programs there is nothing to run on.
    if (testsupport::testEngineIsServer() && !testsupport::PgCluster::instance()) {
        const QString skip = testsupport::PgCluster::skipReason();
        qWarning("%s", qPrintable(skip.isEmpty() ? testsupport::PgCluster::failure() : skip));
        return skip.isEmpty() ? 1 : testsupport::SkipExitCode;
    }

    QString only;
    std::vector<char *> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-class" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    int failed = 0;
    for (auto &[name, factory] : testsupport::registry()) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        std::unique_ptr<QObject> test(factory());
        failed += QTest::qExec(test.get(), int(args.size()), args.data()) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
