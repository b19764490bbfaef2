// The login dialog on its own: layouts, focus, authentication controls, the OK button and the
// choice of user.
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/db/Connection.h"
#include "shell/ConnectInfo.h"
#include "shell/f_Connect.h"
#include "tst_connect_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace connecttest;

namespace {

// Finds a control by its object name in the dialog. qFatal stops the whole run when the name is
// missing, so a renamed control fails at once instead of through a null pointer later.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class TestConnectDialog : public QObject {
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // Collects every message the dialog shows during one test. It is created anew in init and
    // destroyed in cleanup, so each test starts with no messages.
    std::unique_ptr<testsupport::RecordingMessages> m_messages;

    // The catalogue file lives in the per-test temporary directory, so tests never share a file.
    QString dbPath() const { return m_dir->path() + QStringLiteral("/catalogue.db"); }

    // A dialog set up to log in to the test file with the given login and password.
    void fillFileLogin(TFConnect &dialog, const QString &login, const QString &password)
    {
        // The string carries only the provider and the file. Login and password therefore come
        // from the file layout's two edits, which is what these tests exercise.
        dialog.params().ParseConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1;").arg(dbPath()));
        child<QLineEdit>(dialog, "edLogin1")->setText(login);
        child<QLineEdit>(dialog, "edSQLPassword1")->setText(password);
    }

private slots:
    void init()
    {
        // Each test gets a fresh directory and a catalogue with the default users. In these tests
        // that means Admin as user 1 with an empty password, Reader as 2, and a deleted user 3.
        m_dir = new QTemporaryDir;
        createCatalogue(dbPath(), defaultUsers());
        m_messages = std::make_unique<testsupport::RecordingMessages>();
        // ConnectInfo is reset so no user or connection from an earlier test carries over.
        resetState();
    }

    void cleanup()
    {
        // The recorder is released and ConnectInfo reset before the directory is deleted, which
        // also removes the catalogue file.
        m_messages.reset();
        resetState();
        delete m_dir;
        m_dir = nullptr;
    }

    void layoutsAndHeights()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Идентификация"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(child<QPushButton>(dialog, "btnOK")->text(), QStringLiteral("ОК"));
        QVERIFY(child<QPushButton>(dialog, "btnOK")->isDefault());
        QCOMPARE(child<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("Отмена"));
        // Layout 1 is the server panel and layout 2 the file panel. Each switch changes which
        // panel is visible and the dialog's height, 260 or 120.
        dialog.SetLayout(1);
        dialog.show();
        QCOMPARE(dialog.height(), 260);
        QVERIFY(child<QWidget>(dialog, "Panel2")->isVisible());
        QVERIFY(!child<QWidget>(dialog, "Panel3")->isVisible());
        dialog.SetLayout(2);
        QCOMPARE(dialog.height(), 120);
        QVERIFY(!child<QWidget>(dialog, "Panel2")->isVisible());
        QVERIFY(child<QWidget>(dialog, "Panel3")->isVisible());
        QCOMPARE(child<QLineEdit>(dialog, "edSQLPassword1")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(dialog, "edSQLPassword")->echoMode(), QLineEdit::Password);
    }

    void authenticationControlsFollowTheRadioButtons()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        auto *windows = child<QRadioButton>(dialog, "rbWindows");
        auto *server = child<QRadioButton>(dialog, "rbSQLServer");
        auto *login = child<QLineEdit>(dialog, "edLogin");
        auto *password = child<QLineEdit>(dialog, "edSQLPassword");
        // A disabled login or password edit is painted in the button colour. An enabled one is
        // painted in the base colour.
        const QColor face = QPalette().color(QPalette::Button);
        const QColor window = QPalette().color(QPalette::Base);
        QVERIFY(windows->isChecked());
        QVERIFY(!login->isEnabled());
        QVERIFY(!password->isEnabled());
        QCOMPARE(login->palette().color(QPalette::Base), face);
        // Checking a radio button alone updates the enabled state and the colour, without showing
        // the dialog.
        server->setChecked(true);
        QVERIFY(login->isEnabled());
        QVERIFY(password->isEnabled());
        QCOMPARE(password->palette().color(QPalette::Base), window);
        windows->setChecked(true);
        QVERIFY(!password->isEnabled());
        QCOMPARE(password->palette().color(QPalette::Base), face);
    }

    void focusWhenShown_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("serverLogin");
        QTest::addColumn<QString>("focused");
        // A login of only blanks counts as no login, so focus goes to the login edit instead of
        // the password.
        QTest::newRow("file, no login")
            << 2 << QStringLiteral("  ") << false << QStringLiteral("edLogin1");
        QTest::newRow("file, login")
            << 2 << QStringLiteral("Admin") << false << QStringLiteral("edSQLPassword1");
        // On the server layout with server authentication, focus starts in the server password
        // edit.
        QTest::newRow("server login") << 1 << QString() << true << QStringLiteral("edSQLPassword");
    }

    void focusWhenShown()
    {
        QFETCH(int, layout);
        QFETCH(QString, login);
        QFETCH(bool, serverLogin);
        QFETCH(QString, focused);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.SetLayout(layout);
        child<QLineEdit>(dialog, "edLogin1")->setText(login);
        child<QRadioButton>(dialog, "rbSQLServer")->setChecked(serverLogin);
        dialog.show();
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focused);
    }

    void serverLayoutIsPrefilled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("login");
        QTest::newRow("operating-system user")
            << QStringLiteral("Provider=PostgreSQL;Data Source=srv;Initial Catalog=things;"
                              "Integrated Security=SSPI;User ID=ignored;")
            << true << QString();
        QTest::newRow("server user")
            << QStringLiteral("Provider=PostgreSQL;Data Source=srv;Initial Catalog=things;"
                              "User ID=anna;")
            << false << QStringLiteral("anna");
    }

    void serverLayoutIsPrefilled()
    {
        QFETCH(QString, text);
        QFETCH(bool, windows);
        QFETCH(QString, login);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.SetLayout(1);
        dialog.params().ParseConnectionString(text);
        Answerer answers;
        // The callback answers the modal login window. Rejecting it makes PromptLogin return
        // false, but only after the controls have been filled from the parsed string, which the
        // checks below read.
        answers.then([](QDialog &d) {
            d.reject();
            return d.result();
        });
        QVERIFY(!dialog.PromptLogin());
        QCOMPARE(child<QComboBox>(dialog, "cbServerName")->currentText(), QStringLiteral("srv"));
        QCOMPARE(child<QComboBox>(dialog, "cbBases")->currentText(), QStringLiteral("things"));
        QCOMPARE(child<QRadioButton>(dialog, "rbWindows")->isChecked(), windows);
        QCOMPARE(child<QRadioButton>(dialog, "rbSQLServer")->isChecked(), !windows);
        QCOMPARE(child<QLineEdit>(dialog, "edLogin")->text(), login);
    }

    void emptyTextPromptsNothing()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        // A string of blanks gives nothing to prompt for. PromptLogin returns false without
        // opening any window, as the empty answers.seen shows.
        dialog.params().ParseConnectionString(QStringLiteral("  "));
        Answerer answers;
        QVERIFY(!dialog.PromptLogin());
        QVERIFY(answers.seen.isEmpty());
    }

    void wrongPasswordKeepsTheDialogOpen()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        fillFileLogin(dialog, QStringLiteral("Admin"), QStringLiteral("wrong"));
        // The click is called directly, without exec. A refused login leaves the result Rejected,
        // closes the connection and stores no connection string.
        dialog.btnOKClick();
        QCOMPARE(int(m_messages->messages.size()), 1);
        QCOMPARE(m_messages->messages[0].icon, MessageIcon::Warning);
        QCOMPARE(m_messages->messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(m_messages->messages[0].text,
                 QStringLiteral("Неверное имя пользователя или пароль"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!connection.isOpen());
        QVERIFY(storedRaw().isEmpty());
        // A second try with the right password goes through.
        child<QLineEdit>(dialog, "edSQLPassword1")->clear();
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ConnectInfo.UserId, 1);
    }

    // A chosen file that is no catalogue is told with its reason, not as a wrong password,
    // and is left as it was.
    void fileThatIsNoCatalogueIsToldWhy()
    {
        const QString foreign = m_dir->path() + QStringLiteral("/foreign.db");
        // The bare database lacks the catalogue tables. Its bytes are kept so the last check can
        // show the failed open wrote nothing into it.
        createBareDatabase(foreign);
        const QByteArray before = fileBytes(foreign);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.params().ParseConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1;").arg(foreign));
        child<QLineEdit>(dialog, "edLogin1")->setText(QStringLiteral("Admin"));
        dialog.btnOKClick();
        QCOMPARE(int(m_messages->messages.size()), 1);
        QCOMPARE(m_messages->messages[0].icon, MessageIcon::Error);
        // The message is the general failure line, a newline, then the reason with the file path
        // appended.
        QCOMPARE(m_messages->messages[0].text,
                 QStringLiteral("Нет соединения с базой данных\nfile is not a catalogue (no "
                                "table _objects, _users): ") +
                     foreign);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(storedRaw().isEmpty());
        QCOMPARE(fileBytes(foreign), before);
    }

    void storedPasswordHashIsChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << QStringLiteral("secret") << true;
        // Blanks around the typed password are trimmed. The case of the password's letters still
        // matters, as the "wrong" row shows.
        QTest::newRow("right, blanks trimmed") << QStringLiteral("  secret ") << true;
        QTest::newRow("wrong") << QStringLiteral("Secret") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void storedPasswordHashIsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFile::remove(dbPath());
        // The catalogue is rebuilt with a single user, 4, whose password is "secret".
        createCatalogue(dbPath(),
                        {{4, QStringLiteral("Keeper"), 0, false, QStringLiteral("secret")}});
        db::Connection connection;
        TFConnect dialog(&connection);
        fillFileLogin(dialog, QStringLiteral("Keeper"), typed);
        Answerer answers;
        dialog.btnOKClick();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(m_messages->texts(),
                 accepted ? QStringList()
                          : QStringList{QStringLiteral("Неверное имя пользователя или пароль")});
        // -1 means no user was identified after a refused login.
        QCOMPARE(ConnectInfo.UserId, accepted ? 4 : -1);
        // The stored string keeps the password item that worked.
        QCOMPARE(storedText().contains(QStringLiteral("Password=secret;")), accepted);
    }

    // A login without a users row is refused, also with the empty password; the login text
    // reaches the engine as a value, so quotes and wildcards are just characters.
    void unknownLoginIsRefused_data()
    {
        QTest::addColumn<QString>("login");
        QTest::newRow("no users row") << QStringLiteral("Guest");
        QTest::newRow("quote") << QStringLiteral("x' or '1'='1");
        QTest::newRow("wildcard") << QStringLiteral("Adm%");
        QTest::newRow("letters differ, not only their case") << QStringLiteral("Admim");
    }

    void unknownLoginIsRefused()
    {
        QFETCH(QString, login);
        db::Connection connection;
        TFConnect dialog(&connection);
        // The password is empty, which Admin in the default catalogue would pass with. So each
        // refusal here comes from the login having no users row.
        fillFileLogin(dialog, login, QString());
        Answerer answers; // no user list either
        dialog.btnOKClick();
        QCOMPARE(m_messages->texts(),
                 QStringList{QStringLiteral("Неверное имя пользователя или пароль")});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!connection.isOpen());
        QCOMPARE(ConnectInfo.UserId, -1);
        QCOMPARE(ConnectInfo.Connection, nullptr);
        QVERIFY(storedRaw().isEmpty());
    }

    // The user is identified by the login whose password the provider checked, even when the
    // string names another under a key that differs in case.
    void identityIsTheLoginTheProviderChecked()
    {
        QFile::remove(dbPath());
        std::vector<User> users = defaultUsers();
        // Admin now needs a password that is not typed, so only Reader's empty password can pass.
        // Acceptance as user 2 with login Reader shows the identity follows the login that was
        // actually checked.
        users[0].password = QStringLiteral("secret");
        createCatalogue(dbPath(), users);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.params().ParseConnectionString(
            QStringLiteral("Provider=SQLite;user id=Reader;Data Source=%1;").arg(dbPath()));
        child<QLineEdit>(dialog, "edLogin1")->setText(QStringLiteral("Admin"));
        Answerer answers;
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ConnectInfo.UserId, 2);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Reader"));
    }

    // One rule for logins: the password check and the identification both ignore letter
    // case, for Cyrillic as for Latin.
    void loginsCompareWithoutLetterCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("login");
        QTest::newRow("same case")
            << QStringLiteral("Reader") << QString() << 2 << QStringLiteral("Reader");
        QTest::newRow("lower case")
            << QStringLiteral("reader") << QString() << 2 << QStringLiteral("Reader");
        QTest::newRow("Cyrillic, upper case, with a hash")
            << QStringLiteral("МАРИЯ") << QStringLiteral("ключ") << 5 << QStringLiteral("Мария");
        QTest::newRow("Cyrillic, wrong password")
            << QStringLiteral("мария") << QStringLiteral("Ключ") << -1 << QString();
    }

    void loginsCompareWithoutLetterCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(int, userId);
        QFETCH(QString, login);
        std::vector<User> users = defaultUsers();
        // Мария, user 5, has a password, so the Cyrillic rows check case folding on both the
        // identification and the password check. A password differing only in case is refused with
        // user -1 and an empty login.
        users.push_back({5, QStringLiteral("Мария"), 0, false, QStringLiteral("ключ")});
        QFile::remove(dbPath());
        createCatalogue(dbPath(), users);
        db::Connection connection;
        TFConnect dialog(&connection);
        fillFileLogin(dialog, typed, password);
        Answerer answers; // a known login is offered no user list
        dialog.btnOKClick();
        QCOMPARE(dialog.result() == QDialog::Accepted, userId > 0);
        QCOMPARE(ConnectInfo.UserId, userId);
        QCOMPARE(ConnectInfo.Login, login);
    }

    void userListIsOffered_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("selected");
        QTest::newRow("known login") << QStringLiteral("Admin") << false << false << QString();
        QTest::newRow("known login with Shift") << QStringLiteral("Admin") << true << true
                                                << QStringLiteral("Иванов Иван Иванович (Admin)");
        QTest::newRow("other case with Shift") << QStringLiteral("ADMIN") << true << true
                                               << QStringLiteral("Иванов Иван Иванович (Admin)");
    }

    void userListIsOffered()
    {
        QFETCH(QString, login);
        QFETCH(bool, shift);
        QFETCH(bool, offered);
        QFETCH(QString, selected);
        db::Connection connection;
        TFConnect dialog(&connection);
        // The injected Shift check replaces the keyboard. When it returns true, the user list is
        // offered even for a known login.
        dialog.setShiftCheck([shift] { return shift; });
        fillFileLogin(dialog, login, QString());
        Answerer answers;
        QStringList entries;
        QString preselected, caption;
        QSize size;
        if (offered) {
            // The callback records the list window's title, size, entries and preselection, then
            // selects Reader. ConnectInfo ending as user 2 shows that the selection counts even
            // though the window returns Rejected.
            answers.then([&](QDialog &window) {
                caption = window.windowTitle();
                size = window.size();
                auto *users = child<QComboBox>(window, "cbUsers");
                for (int i = 0; i < users->count(); ++i)
                    entries << users->itemText(i);
                preselected = users->currentText();
                users->setCurrentIndex(
                    users->findText(QStringLiteral("Петров Пётр Петрович (Reader)")));
                return int(QDialog::Rejected); // closed by its border icon
            });
        }
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answers.seen.size(), offered ? 1 : 0);
        // Any wait indication started during the click has been ended. A wait happened only when
        // the user list was shown.
        QCOMPARE(m_messages->waitDepth, 0);
        QCOMPARE(m_messages->waitCount > 0, offered);
        if (!offered) {
            QCOMPARE(ConnectInfo.UserId, 1);
            return;
        }
        QCOMPARE(caption, QStringLiteral("Выберете пользователя"));
        QCOMPARE(size, QSize(450, 70));
        // Deleted users are left out; sorted by the shown text.
        QCOMPARE(entries, (QStringList{QStringLiteral("Иванов Иван Иванович (Admin)"),
                                       QStringLiteral("Петров Пётр Петрович (Reader)")}));
        // The preselected entry is the login's own user, also when the login was typed in another
        // case.
        QCOMPARE(preselected, selected);
        QCOMPARE(ConnectInfo.UserId, 2);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Reader"));
        // The staff id comes out as 2 here, equal to the chosen user's id.
        QCOMPARE(ConnectInfo.StaffId, 2);
    }

    // The list holds whom the login may act as: an administrator anyone who is not deleted,
    // another user only themselves.
    void userListHoldsWhomTheLoginMayActAs_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("entries");
        const QString admin = QStringLiteral("Иванов Иван Иванович (Admin)");
        const QString reader = QStringLiteral("Петров Пётр Петрович (Reader)");
        QTest::newRow("administrator")
            << QStringLiteral("Admin") << true << QStringList{admin, reader};
        // The admin column sets only Admin's flag. Reader, never an administrator, sees only
        // Reader whatever the row says.
        QTest::newRow("plain user") << QStringLiteral("Reader") << true << QStringList{reader};
        QTest::newRow("plain user, other case")
            << QStringLiteral("rEADER") << true << QStringList{reader};
        // With Admin's flag off, Admin may act only as Admin.
        QTest::newRow("administrator flag off")
            << QStringLiteral("Admin") << false << QStringList{admin};
    }

    void userListHoldsWhomTheLoginMayActAs()
    {
        QFETCH(QString, login);
        QFETCH(bool, admin);
        QFETCH(QStringList, entries);
        std::vector<User> users = defaultUsers();
        // users[0] is Admin in the default list.
        users[0].admin = admin;
        QFile::remove(dbPath());
        createCatalogue(dbPath(), users);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.setShiftCheck([] { return true; });
        fillFileLogin(dialog, login, QString());
        Answerer answers;
        QStringList offered;
        answers.then([&](QDialog &window) {
            auto *list = child<QComboBox>(window, "cbUsers");
            for (int i = 0; i < list->count(); ++i)
                offered << list->itemText(i);
            return int(QDialog::Rejected);
        });
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(offered, entries);
    }

    // The chosen id is checked again: one the login may not act as gives the login's own row.
    void forgedChoiceGivesTheLoginsOwnUser_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("forged");
        QTest::addColumn<int>("userId");
        QTest::newRow("plain user as the administrator") << QStringLiteral("Reader") << 1 << 2;
        QTest::newRow("plain user as nobody") << QStringLiteral("Reader") << 99 << 2;
        QTest::newRow("administrator as a deleted user") << QStringLiteral("Admin") << 3 << 1;
        QTest::newRow("administrator as another user") << QStringLiteral("Admin") << 2 << 2;
    }

    void forgedChoiceGivesTheLoginsOwnUser()
    {
        QFETCH(QString, login);
        QFETCH(int, forged);
        QFETCH(int, userId);
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.setShiftCheck([] { return true; });
        fillFileLogin(dialog, login, QString());
        Answerer answers;
        answers.then([&](QDialog &window) {
            auto *list = child<QComboBox>(window, "cbUsers");
            // An entry carrying an arbitrary id is appended as item data and selected, so the
            // dialog must check the id again. Reader picking 1 or 99 gets user 2, Admin picking
            // deleted user 3 gets 1, and Admin picking 2 gets 2.
            list->addItem(QStringLiteral("forged"), qint64(forged));
            list->setCurrentIndex(list->count() - 1);
            return int(QDialog::Rejected);
        });
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ConnectInfo.UserId, userId);
        QCOMPARE(ConnectInfo.Login,
                 userId == 1 ? QStringLiteral("Admin") : QStringLiteral("Reader"));
    }

    // A start that fails after the connection opened keeps the dialog open with the reason and
    // leaves neither the connection, nor the user, nor the stored string behind.
    void failedStartKeepsTheDialogOpen()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        int attempts = 0;
        // The injected start step throws only on the first attempt. The first click fails after
        // the connection opened, and the second click passes with the same fields.
        dialog.setCompleteStart([&] {
            if (++attempts == 1)
                throw std::runtime_error("no such table: _objects");
        });
        fillFileLogin(dialog, QStringLiteral("Reader"), QString());
        dialog.btnOKClick();
        QCOMPARE(int(m_messages->messages.size()), 1);
        QCOMPARE(m_messages->messages[0].icon, MessageIcon::Error);
        QCOMPARE(m_messages->messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(m_messages->messages[0].text,
                 QStringLiteral("Нет соединения с базой данных\nno such table: _objects"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!connection.isOpen());
        QCOMPARE(ConnectInfo.UserId, -1);
        QCOMPARE(ConnectInfo.Connection, nullptr);
        QVERIFY(storedRaw().isEmpty());
        // Nothing from the failed attempt blocks a retry.
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ConnectInfo.UserId, 2);
        // After the retry the stored string names Reader, the login that succeeded.
        QVERIFY(storedText().contains(QStringLiteral("User ID=Reader;")));
    }

    void noChoiceFallsBackToTheConnectionsLogin()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.setShiftCheck([] { return true; });
        fillFileLogin(dialog, QStringLiteral("Reader"), QString());
        Answerer answers;
        // Index -1 leaves no entry chosen, so the connection's own login, Reader, decides the
        // user.
        answers.then([](QDialog &window) {
            child<QComboBox>(window, "cbUsers")->setCurrentIndex(-1);
            return int(QDialog::Rejected);
        });
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ConnectInfo.UserId, 2);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Reader"));
    }

    void chooseUserWithoutStaffTable()
    {
        QFile::remove(dbPath());
        createCatalogue(dbPath(), defaultUsers());
        db::Connection connection;
        // The connection is opened directly with Admin, so ChooseUser runs against an already open
        // file without the login step.
        connection.setConnectionString(
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
                .arg(dbPath()));
        connection.open();
        // Without the staff table, the list shows bare logins instead of full names.
        connection.execute(QStringLiteral("DROP TABLE OK_Staff"));
        TFConnect dialog(&connection);
        Answerer answers;
        QStringList entries;
        answers.then([&](QDialog &window) {
            auto *users = child<QComboBox>(window, "cbUsers");
            for (int i = 0; i < users->count(); ++i)
                entries << users->itemText(i);
            return int(QDialog::Rejected);
        });
        // The list window is rejected untouched, and ChooseUser returns the id it was given, 2.
        QCOMPARE(dialog.ChooseUser(2), 2);
        QCOMPARE(entries, (QStringList{QStringLiteral("Admin"), QStringLiteral("Reader")}));
    }

    void unreachableServerLeavesTheListEmpty()
    {
        db::Connection connection;
        TFConnect dialog(&connection);
        dialog.SetLayout(1);
        // The path names no reachable server. The stale entry is there to show that the list is
        // cleared.
        child<QComboBox>(dialog, "cbServerName")->setCurrentText(QStringLiteral("/nonexistent"));
        child<QComboBox>(dialog, "cbBases")->addItem(QStringLiteral("stale"));
        dialog.ListServerDatabases();
        // An unreachable server leaves the list empty, shows no message and leaves the connection
        // closed.
        QCOMPARE(child<QComboBox>(dialog, "cbBases")->count(), 0);
        QVERIFY(m_messages->messages.isEmpty());
        QVERIFY(!connection.isOpen());
        // After the listing attempt, the parameters hold PostgreSQL with operating-system
        // authentication and no User ID. These follow from the dialog's default radio choice.
        QCOMPARE(dialog.params().GetParam(QStringLiteral("Provider")),
                 QStringLiteral("PostgreSQL"));
        QCOMPARE(dialog.params().GetParam(QStringLiteral("Integrated Security")),
                 QStringLiteral("SSPI"));
        QVERIFY(!dialog.params().HasParam(QStringLiteral("User ID")));
    }
};
LUMBREL_TEST(TestConnectDialog)
#include "tst_connect_dialog.moc"
