// "Копировать каталог..." in the main window, as the administrator meets it.
#include "../home/MainWindowForms.h"
#include "CatalogueSession.h"
#include "CopyFixture.h"
#include "TestRunner.h"
#include "dictionary/f_BrowserRegistration.h"
#include "home/RegisterHomeJournals.h"
#include "home/f_CopyCatalogue.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/f_dm_home.h"
#include "shell/f_main.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace copytest;

namespace {

// Answers the target dialog: fills it through `fill` and presses its OK button.
DialogHandler answer(const std::function<void(TFormCopyCatalogue &)> &fill, int *shown = nullptr)
{
    // The returned handler answers only the copy form. Any other dialog passed to it gets Rejected
    // without being touched, and `shown` counts only appearances of the copy form.
    return [fill, shown](QDialog &dialog) {
        auto *form = qobject_cast<TFormCopyCatalogue *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        if (shown)
            ++*shown;
        fill(*form);
        // Clicking the real OK button runs the form's own checks. result() is read after the
        // click, so a form that refused OK and stayed open reports its own result instead of an
        // assumed acceptance.
        form->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return form->result();
    };
}

// Guard that passes an empty handler to setDialogHandler on scope exit. It also runs when a failed
// QVERIFY returns early, so a handler that captures test locals is not left installed.
struct HandlerReset {
    ~HandlerReset() { setDialogHandler({}); }
};

} // namespace

class TestCopyAction : public QObject {
    Q_OBJECT
private slots:
    // The window lives in the inner block, so it is destroyed before unregisterMainWindowForms
    // runs at the end, while module is still alive.
    void copiesToTheServerAndToANewFile()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::CatalogueSession f("");
        fillDemo(f.file.path());
        testsupport::PgDatabase server(cluster, true);
        HandlerReset reset;
        // The saved layout key is removed before the window is built, so a layout stored by an
        // earlier run does not carry into this one.
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            window.show();
            auto *action = window.findChild<QAction *>(QStringLiteral("actCopyCatalogue"));
            QVERIFY(action);
            QCOMPARE(action->text(), QStringLiteral("Копировать каталог..."));
            QVERIFY(action->isEnabled());
            // The action must also sit on the tbiActions toolbar, not only among the window's
            // actions.
            QVERIFY(window.tbiActions->actions().contains(action));

            // Cancelling the dialog does nothing.
            setDialogHandler([](QDialog &) { return int(QDialog::Rejected); });
            // With the dialog rejected, nothing may be recorded in f.messages.
            action->trigger();
            QVERIFY(f.messages.messages.isEmpty());

            // OK without a server is refused in the dialog, which stays open.
            int shown = 0;
            setDialogHandler(
                answer([](TFormCopyCatalogue &form) { form.rbServer->setChecked(true); }, &shown));
            // shown equal to 1, together with the refusal text, means OK was pressed once and the
            // form's own validation produced the message rather than a copy attempt.
            action->trigger();
            QCOMPARE(shown, 1);
            QCOMPARE(f.messages.texts(),
                     QStringList{QStringLiteral("Укажите сервер и базу данных.")});

            // To the server as the operating-system user.
            f.messages.clear();
            // The server text is the socket folder and the port joined by a colon. For example,
            // folder /tmp/pg and port 5433 give "/tmp/pg:5433".
            const QString dataSource = cluster->socketFolder() + QLatin1Char(':') + cluster->port();
            const auto toServer = [&](TFormCopyCatalogue &form) {
                form.rbServer->setChecked(true);
                form.edServer->setText(dataSource);
                form.edDatabase->setText(server.name());
                form.cbIntegrated->setChecked(true);
                // Checking integrated login must disable the password field. The check runs inside
                // the handler while the form is still open.
                QVERIFY(!form.edPassword->isEnabled());
            };
            setDialogHandler(answer(toServer));
            action->trigger();
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY2(f.messages.messages[0].text.startsWith(
                         QStringLiteral("Каталог скопирован: таблиц ")),
                     qPrintable(f.messages.messages[0].text));
            QCOMPARE(f.messages.messages[0].caption, QStringLiteral("Информация"));
            // waitCount above zero with waitDepth back at 0 means wait indications were raised
            // during the copy and all of them were released.
            QVERIFY(f.messages.waitCount > 0);
            QCOMPARE(f.messages.waitDepth, 0);
            auto onServer = server.connect();
            // The source dump is kept and reused below as the expectation for the file copy.
            const auto expected = dump(f.connection);
            compareDumps(dump(*onServer), expected);

            // Again into the now full catalogue: refused with the reason, the window goes on.
            f.messages.clear();
            // The toServer handler is still installed, so this run targets the same database,
            // which now holds the first copy.
            action->trigger();
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY2(f.messages.messages[0].text.startsWith(
                         QStringLiteral("Каталог не скопирован:\nКаталог-получатель не пуст")),
                     qPrintable(f.messages.messages[0].text));
            QVERIFY(window.isVisible());

            // Cancel in the progress window: told so, nothing written.
            f.messages.clear();
            const QString cancelled = f.file.folder() + QStringLiteral("/отменённый.db");
            setDialogHandler(answer([&](TFormCopyCatalogue &form) {
                form.edFile->setText(cancelled);
                // Pressed once the copy shows its progress.
                QTimer::singleShot(0, &window, [&window] {
                    if (auto *progress =
                            window.findChild<QProgressDialog *>(QStringLiteral("CopyProgress")))
                        progress->cancel();
                });
            }));
            action->trigger();
            QCOMPARE(
                f.messages.texts(),
                QStringList{QStringLiteral("Копирование каталога отменено, ничего не записано.")});
            // A cancelled copy must leave no file at the path named in the dialog.
            QVERIFY(!QFileInfo::exists(cancelled));

            // To a new file chosen with the "..." button.
            f.messages.clear();
            const QString path = f.file.folder() + QStringLiteral("/перенос.db");
            // The queued path is the file name the "..." button's choice is expected to take. The
            // copy is then checked at that path.
            f.messages.fileNames.enqueue(path);
            setDialogHandler(answer([](TFormCopyCatalogue &form) {
                form.rbFile->setChecked(true);
                form.findChild<QPushButton *>(QStringLiteral("btnFile"))->click();
            }));
            action->trigger();
            QCOMPARE(f.messages.messages.size(), 1);
            QVERIFY(f.messages.messages[0].text.startsWith(
                QStringLiteral("Каталог скопирован: таблиц ")));
            // The new file is opened through db::Connection and must dump the same as the source
            // catalogue.
            db::Connection copy;
            copy.setConnectionString(fileConnection(path));
            copy.open();
            compareDumps(dump(copy), expected);
        }
        hometest::unregisterMainWindowForms();
    }

    void onlyTheAdministratorMayCopy()
    {
        // The extra user has IsAdmin 0.
        testsupport::CatalogueSession f(
            "insert into _users (id, Login, IsAdmin, Del) values (2, 'Маша', 0, 0);");
        // Set before the window is built, so the window is created for the non-administrator.
        ConnectInfo.UserId = 2;
        RegistryStore().deleteKey(TFormMainTemplate::layoutKey());
        RegisterDictionaryBrowsers();
        RegisterHomeJournals();
        TdmHome module;
        {
            TFormMain window;
            auto *action = window.findChild<QAction *>(QStringLiteral("actCopyCatalogue"));
            QVERIFY(action);
            QVERIFY(!action->isEnabled());
            int shown = 0;
            HandlerReset reset;
            // The comma expression counts the call, then rejects.
            setDialogHandler([&](QDialog &) { return ++shown, int(QDialog::Rejected); });
            // Both the action and a direct call to Copy() on the TCatalogueCopyAction child are
            // tried. shown staying 0 means neither route opens the copy dialog for this user.
            action->activate(QAction::Trigger);
            window.findChild<TCatalogueCopyAction *>()->Copy();
            QCOMPARE(shown, 0);
        }
        hometest::unregisterMainWindowForms();
    }
};

LUMBREL_TEST(TestCopyAction)

#include "tst_copy_action.moc"
