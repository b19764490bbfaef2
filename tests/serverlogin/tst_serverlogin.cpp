// Start-up on a server catalogue: the server checks the login, the catalogue's user is found
// by it, and the server password is kept in the keyring only, never in the settings file.
#include "PgCluster.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "home/Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/secrets/SecretStore.h"
#include "shell/ConnectInfo.h"
#include "shell/StoredConnection.h"
#include "shell/f_Connect.h"
#include "tst_connect_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace connecttest;
using testsupport::PgDatabase;

namespace {

// An in-memory keyring for the span of a test.
struct KeptSecrets : MemorySecretStore {
    // Installs itself as the program's secret store for its lifetime and uninstalls itself at
    // destruction. A KeptSecrets must therefore outlive every ResolveConnection that should see
    // it.
    KeptSecrets() { installSecretStore(this); }
    ~KeptSecrets() override { installSecretStore(nullptr); }
    // Counts writes before passing them on, so a test can tell whether an unchanged password was
    // written again.
    bool write(const QString &key, const QString &secret) override
    {
        ++writes;
        return MemorySecretStore::write(key, secret);
    }
    int writes = 0;
};

// Files of the settings folder and the program folder that hold the text, as written.
QStringList filesHolding(const QString &text, const QStringList &folders)
{
    // Walks every file, hidden ones and subfolders included, and compares raw bytes with the UTF-8
    // form of the text. A password stored in another encoding or escaped form would not be found.
    QStringList found;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (fileBytes(path).contains(text.toUtf8()))
                found << path;
        }
    }
    return found;
}

} // namespace

// Each test gives ResolveConnection a command line, or none, and answers its dialogs through
// Answerer. It then checks ConnectInfo, the stored connection text and the keyring. init and
// cleanup reset the shared state on both sides of every test.
class TestServerLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Options for one start: the command line, the temporary folder as program folder, and whether
    // Shift reads as held, fixed when the options are made.
    ConnectOptions options(const QStringList &arguments, bool shift = false) const
    {
        ConnectOptions o;
        o.arguments = arguments;
        o.programFolder = m_dir.path(); // no Data.db there
        o.shiftHeld = [shift] { return shift; };
        return o;
    }

private slots:
    // Every test starts and ends from what resetState leaves, whatever the previous test did.
    void init() { resetState(); }
    void cleanup() { resetState(); }

    void commandLineLogsIntoTheServerAndForgetsThePassword_data()
    {
        // integrated false logs in as the new role with its password over TCP. True logs in as the
        // cluster's own user over the socket, with no password.
        QTest::addColumn<bool>("integrated");
        QTest::newRow("server login and password") << false;
        QTest::newRow("operating-system user") << true;
    }
    void commandLineLogsIntoTheServerAndForgetsThePassword()
    {
        QFETCH(bool, integrated);
        LUMBREL_REQUIRE_PG(cluster);
        KeptSecrets keyring;
        // A new role name each run, from the first eight characters of a fresh UUID, because roles
        // belong to the whole cluster and outlive a test's database.
        const QString role =
            QStringLiteral("anna_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // The password holds a semicolon, the separator between connection-string pairs, and
        // non-ASCII letters. The keyring check below requires it to arrive unchanged.
        cluster->admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'секрет;1' IN ROLE "
                                      "lumbrel_users")
                           .arg(role));
        {
            PgDatabase database(cluster, true);
            const QString login = integrated ? cluster->user() : role;
            auto owner = database.connect();
            // The login is stored upper-case while the role name is lower-case, so finding user 7
            // shows that the lookup ignores case.
            owner->execute(QStringLiteral("insert into _users (id, Login, Staff_ID, IsAdmin, Del) "
                                          "values (7, '%1', NULL, 0, 0)")
                               .arg(login.toUpper()));
            const QString text = integrated
                                     ? cluster->socketConnectionString(database.name())
                                     : cluster->tcpConnectionString(database.name(), role,
                                                                    QStringLiteral("секрет;1"));
            testsupport::RecordingMessages messages;
            Answerer answers;
            db::Connection connection;
            // The command line alone must open the connection; no dialog may appear.
            QVERIFY(ResolveConnection(connection, options({text})));
            QVERIFY(answers.seen.isEmpty());
            QCOMPARE(connection.provider(), QStringLiteral("PostgreSQL"));
            QCOMPARE(ConnectInfo.UserId, 7);
            QCOMPARE(ConnectInfo.Login, login.toUpper());
            // The stored connection text keeps the provider but no password, under any spelling of
            // the key.
            const QString stored = storedText();
            QVERIFY2(stored.contains(QStringLiteral("Provider=PostgreSQL")), qPrintable(stored));
            QVERIFY2(!stored.contains(QStringLiteral("Password"), Qt::CaseInsensitive),
                     qPrintable(stored));
            QVERIFY(!stored.contains(QStringLiteral("секрет")));
            // The password is in the keyring, under the server, database and login; the
            // operating-system user has none to keep.
            QHash<QString, QString> kept;
            if (!integrated)
                kept.insert(serverPasswordKey(QStringLiteral("127.0.0.1:") + cluster->port(),
                                              database.name(), role),
                            QStringLiteral("секрет;1"));
            QCOMPARE(keyring.secrets, kept);
            // No file in the settings folder (XDG_CONFIG_HOME) or the program folder may hold the
            // password.
            const QStringList holding = filesHolding(
                QStringLiteral("секрет"), {qEnvironmentVariable("XDG_CONFIG_HOME"), m_dir.path()});
            QVERIFY2(holding.isEmpty(), qPrintable(holding.join(' ')));
            // The connection is closed and ConnectInfo cleared before the connection goes out of
            // scope at the end of the block.
            connection.close();
            ConnectInfo.Connection = nullptr;
        }
        // The role is dropped only after the block that used it has ended.
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }

    void wrongServerPasswordIsAFailedConnection()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        testsupport::RecordingMessages messages;
        Answerer answers;
        // The dialog after the failed command line shows what it was given (no password), then
        // the empty one of the last source.
        QStringList shown;
        // Two dialogs are expected. Each handler records the server, database, login and password
        // fields in that order, then rejects.
        for (int i = 0; i < 2; ++i)
            answers.then([&](QDialog &dialog) {
                shown
                    << dialog.findChild<QComboBox *>(QStringLiteral("cbServerName"))->currentText()
                    << dialog.findChild<QComboBox *>(QStringLiteral("cbBases"))->currentText()
                    << dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->text()
                    << dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"))->text();
                dialog.reject();
                return dialog.result();
            });
        db::Connection connection;
        const QString text = cluster->tcpConnectionString(database.name(), cluster->user(),
                                                          QStringLiteral("not-the-password"));
        // The wrong password on the command line makes the start fail once both dialogs are
        // rejected.
        QVERIFY(!ResolveConnection(connection, options({text})));
        QVERIFY(!connection.isOpen());
        QCOMPARE(answers.seen,
                 QStringList({QStringLiteral("FConnect"), QStringLiteral("FConnect")}));
        QVERIFY(!messages.messages.isEmpty());
        // A connection that never opened is not stored.
        QVERIFY(storedText().isEmpty());
        QCOMPARE(shown.mid(0, 4), QStringList({QStringLiteral("127.0.0.1:") + cluster->port(),
                                               database.name(), cluster->user(), QString()}));
    }

    // The next start finds the server string without its password and asks for it in the
    // server layout, prefilled.
    void nextStartAsksForTheServerPassword()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        database.connect()->execute(
            QStringLiteral("insert into _users (id, Login, IsAdmin, Del) values (9, '%1', 0, 0)")
                .arg(cluster->user()));
        // The first start uses the right password, and its connection is ended within the block.
        const QString text =
            cluster->tcpConnectionString(database.name(), cluster->user(), cluster->password());
        {
            testsupport::RecordingMessages messages;
            db::Connection first;
            QVERIFY(ResolveConnection(first, options({text})));
            first.close();
            ConnectInfo.Connection = nullptr;
        }
        // The second start has no arguments, so it only has the stored text, which lacks the
        // password.
        testsupport::RecordingMessages messages;
        Answerer answers;
        QString shownLogin, shownBase;
        bool serverLayout = false;
        // The handler records whether Panel2, the server layout, is visible and what it was
        // prefilled with, then types the password and presses OK.
        answers.then([&](QDialog &dialog) {
            serverLayout =
                dialog.findChild<QWidget *>(QStringLiteral("Panel2"))->isVisibleTo(&dialog);
            shownLogin = dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->text();
            shownBase = dialog.findChild<QComboBox *>(QStringLiteral("cbBases"))->currentText();
            dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"))
                ->setText(cluster->password());
            dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return dialog.result();
        });
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options({})));
        QVERIFY(serverLayout);
        QCOMPARE(shownLogin, cluster->user());
        QCOMPARE(shownBase, database.name());
        QCOMPARE(connection.provider(), QStringLiteral("PostgreSQL"));
        QCOMPARE(ConnectInfo.UserId, 9);
        connection.close();
        ConnectInfo.Connection = nullptr;
    }

    // With a keyring the next start takes the kept password and shows no dialog; once the
    // server refuses it, it is forgotten, the dialog asks, and the new one is kept.
    void keptPasswordOpensTheNextStart()
    {
        LUMBREL_REQUIRE_PG(cluster);
        const QString role =
            QStringLiteral("ivan_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        cluster->admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'first' IN ROLE "
                                      "lumbrel_users")
                           .arg(role));
        {
            PgDatabase database(cluster, true);
            database.connect()->execute(
                QStringLiteral(
                    "insert into _users (id, Login, IsAdmin, Del) values (12, '%1', 0, 0)")
                    .arg(role));
            const QString key = serverPasswordKey(QStringLiteral("127.0.0.1:") + cluster->port(),
                                                  database.name(), role);
            // The keyring is installed before the first start so that it receives the password.
            KeptSecrets keyring;
            {
                testsupport::RecordingMessages messages;
                db::Connection first;
                QVERIFY(ResolveConnection(
                    first, options({cluster->tcpConnectionString(database.name(), role,
                                                                 QStringLiteral("first"))})));
                first.close();
                ConnectInfo.Connection = nullptr;
            }
            QCOMPARE(keyring.secrets.value(key), QStringLiteral("first"));
            {
                testsupport::RecordingMessages messages;
                Answerer answers;
                db::Connection second;
                // With no arguments, the kept password opens the connection: no dialog and no
                // message.
                QVERIFY(ResolveConnection(second, options({})));
                QVERIFY(answers.seen.isEmpty());
                QVERIFY(messages.messages.isEmpty());
                QCOMPARE(ConnectInfo.UserId, 12);
                // The only write is the first start's.
                QCOMPARE(keyring.writes, 1); // not written again unchanged
                second.close();
                ConnectInfo.Connection = nullptr;
            }

            // Changing the server password makes the kept one refused at the next start.
            cluster->admin(QStringLiteral("ALTER ROLE %1 PASSWORD 'second'").arg(role));
            testsupport::RecordingMessages messages;
            Answerer answers;
            bool forgottenWhenAsked = false;
            QString shownLogin;
            answers.then([&](QDialog &dialog) {
                // Recorded when the dialog opens: the refused password must already be gone from
                // the keyring by then.
                forgottenWhenAsked = !keyring.secrets.contains(key);
                shownLogin = dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->text();
                dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"))
                    ->setText(QStringLiteral("second"));
                dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                return dialog.result();
            });
            db::Connection third;
            QVERIFY(ResolveConnection(third, options({})));
            // Exactly one dialog is shown, prefilled with the role as login.
            QCOMPARE(answers.seen, QStringList{QStringLiteral("FConnect")});
            QVERIFY(forgottenWhenAsked);
            QCOMPARE(shownLogin, role);
            QVERIFY(messages.messages.isEmpty()); // a refused kept password is no failure
            QCOMPARE(ConnectInfo.UserId, 12);
            // The new password replaces the old one under the same key.
            QCOMPARE(keyring.secrets.value(key), QStringLiteral("second"));
            QVERIFY(filesHolding(QStringLiteral("second"),
                                 {qEnvironmentVariable("XDG_CONFIG_HOME"), m_dir.path()})
                        .isEmpty());
            third.close();
            ConnectInfo.Connection = nullptr;
        }
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }

    // A server that cannot be reached has refused nothing: the kept password stays.
    void unreachableServerKeepsThePassword()
    {
        // A path in the test's temporary folder where nothing listens, stored as Data Source so
        // that the next start tries it.
        const QString server = m_dir.filePath(QStringLiteral("no-server-here"));
        QVERIFY(storedconnection::storeValue(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=cat;User ID=anna;")
                .arg(server)));
        KeptSecrets keyring;
        const QString key =
            serverPasswordKey(server, QStringLiteral("cat"), QStringLiteral("anna"));
        // A password is already kept for that server, database and login.
        keyring.secrets.insert(key, QStringLiteral("kept"));
        testsupport::RecordingMessages messages;
        Answerer answers;
        // Rejecting the dialog makes the start fail.
        answers.then([](QDialog &dialog) {
            dialog.reject();
            return dialog.result();
        });
        db::Connection connection;
        QVERIFY(!ResolveConnection(connection, options({})));
        QCOMPARE(answers.seen, QStringList{QStringLiteral("FConnect")});
        // One message, whose text starts with the no-connection line.
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.messages.first().text.startsWith(
            QStringLiteral("Нет соединения с базой данных\n")));
        // Failing to reach the server is not a refusal, so the kept password is not removed.
        QCOMPARE(keyring.secrets.value(key), QStringLiteral("kept"));
    }

    // The dialog's server layout: no password typed takes the one kept for the server,
    // database and login; a connection string that required encryption still does.
    void dialogKeepsWhatItDoesNotShow_data()
    {
        // typed says whether the password is typed in the dialog or left empty for the keyring.
        // required says whether the failing command line asks for encryption.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("required");
        QTest::newRow("kept password") << false << false;
        QTest::newRow("typed password, encryption required") << true << true;
    }
    void dialogKeepsWhatItDoesNotShow()
    {
        QFETCH(bool, typed);
        QFETCH(bool, required);
        LUMBREL_REQUIRE_PG(cluster);
        const QString role =
            QStringLiteral("petr_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        cluster->admin(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw' IN ROLE lumbrel_users").arg(role));
        {
            PgDatabase database(cluster, true);
            database.connect()->execute(
                QStringLiteral(
                    "insert into _users (id, Login, IsAdmin, Del) values (14, '%1', 0, 0)")
                    .arg(role));
            // Encryption can only be checked on a cluster that has TLS switched on.
            if (required &&
                testsupport::scalar(*database.connect(), QStringLiteral("show ssl")).toString() !=
                    QLatin1String("on"))
                QSKIP("the test cluster offers no TLS (no openssl to make its certificate)");
            const QString server = QStringLiteral("127.0.0.1:") + cluster->port();
            KeptSecrets keyring;
            // When nothing is typed, only the keyring holds the password the dialog's login needs.
            if (!typed)
                keyring.secrets.insert(serverPasswordKey(server, database.name(), role),
                                       QStringLiteral("pw"));
            testsupport::RecordingMessages messages;
            Answerer answers;
            answers.then([&](QDialog &dialog) {
                dialog.findChild<QComboBox *>(QStringLiteral("cbServerName"))
                    ->setCurrentText(server);
                dialog.findChild<QComboBox *>(QStringLiteral("cbBases"))
                    ->setCurrentText(database.name());
                dialog.findChild<QRadioButton *>(QStringLiteral("rbSQLServer"))->setChecked(true);
                dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(role);
                dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"))
                    ->setText(typed ? QStringLiteral("pw") : QString());
                dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                return dialog.result();
            });
            // A command line another login cannot open brings the server layout.
            QString failing = cluster->tcpConnectionString(
                database.name(), QStringLiteral("nobody"), QStringLiteral("x"));
            if (required)
                failing += QStringLiteral("Use Encryption for Data=True;");
            db::Connection connection;
            QVERIFY(ResolveConnection(connection, options({failing})));
            QCOMPARE(ConnectInfo.UserId, 14);
            // The pg_stat_ssl row of this backend tells whether the session is encrypted.
            const bool encrypted =
                testsupport::scalar(connection, QStringLiteral("select ssl from pg_stat_ssl where "
                                                               "pid = pg_backend_pid()"))
                    .toInt() != 0;
            // The encryption demand carries over from the failed command line into the dialog's
            // connection and the stored text, though the dialog does not show it.
            QCOMPARE(encrypted, required);
            QCOMPARE(storedText().contains(QStringLiteral("Use Encryption for Data=True")),
                     required);
            connection.close();
            ConnectInfo.Connection = nullptr;
        }
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }

    // Shift with OK offers the users the server's _GetUsers() gives the login: everyone to an
    // administrator, only themselves to anyone else.
    void chooserListsWhomTheLoginMayActAs_data()
    {
        // admin selects IsAdmin -1 or 0 for the login's user. listed holds the ids the chooser
        // should offer, and becomes holds the user the start should end as.
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("becomes");
        QTest::newRow("administrator") << true << QStringList{"1", "10", "11"} << 11;
        QTest::newRow("anyone else") << false << QStringList{"10"} << 10;
    }
    void chooserListsWhomTheLoginMayActAs()
    {
        QFETCH(bool, admin);
        QFETCH(QStringList, listed);
        QFETCH(int, becomes);
        LUMBREL_REQUIRE_PG(cluster);
        const QString role =
            QStringLiteral("vera_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        cluster->admin(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw' IN ROLE lumbrel_users").arg(role));
        {
            PgDatabase database(cluster, true);
            // Users 10, the role, and 11 are added. The administrator's list also expects 1, a
            // user the catalogue already has.
            database.connect()->execute(
                QStringLiteral("insert into _users (id, Login, IsAdmin, Del) values (10, '%1', "
                               "%2, 0), (11, 'other', 0, 0)")
                    .arg(role, admin ? QStringLiteral("-1") : QStringLiteral("0")));
            testsupport::RecordingMessages messages;
            Answerer answers;
            QStringList offered;
            answers.then([&](QDialog &dialog) {
                dialog.findChild<QComboBox *>(QStringLiteral("cbServerName"))
                    ->setCurrentText(QStringLiteral("127.0.0.1:") + cluster->port());
                dialog.findChild<QComboBox *>(QStringLiteral("cbBases"))
                    ->setCurrentText(database.name());
                dialog.findChild<QRadioButton *>(QStringLiteral("rbSQLServer"))->setChecked(true);
                dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(role);
                dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"))
                    ->setText(QStringLiteral("pw"));
                dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                return dialog.result();
            });
            // The second dialog is the chooser that Shift brings after OK. The handler records the
            // ids it offers, selects 11 when offered, and closes it by reject.
            answers.then([&](QDialog &chooser) {
                auto *users = chooser.findChild<QComboBox *>(QStringLiteral("cbUsers"));
                for (int i = 0; i < users->count(); ++i)
                    offered << users->itemData(i).toString();
                const int other = users->findData(qint64(11));
                if (other >= 0)
                    users->setCurrentIndex(other);
                chooser.reject();
                return chooser.result();
            });
            db::Connection connection;
            const QString failing =
                cluster->tcpConnectionString(database.name(), role, QStringLiteral("x"));
            // Shift counts as held for this start.
            QVERIFY(ResolveConnection(connection, options({failing}, true)));
            // The ids are sorted as strings, so "1" < "10" < "11", matching the data rows whatever
            // the chooser's order.
            offered.sort();
            QCOMPARE(offered, listed); // the chooser orders them by name
            // An administrator ends as 11, the user picked in the chooser. Anyone else ends as 10,
            // the only user offered.
            QCOMPARE(ConnectInfo.UserId, becomes);
            connection.close();
            ConnectInfo.Connection = nullptr;
        }
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }

    // The login dialog's server layout: the database list comes from the server, OK logs in
    // with the server login, and a book can be given and taken back there.
    void serverLayoutLogsIn()
    {
        LUMBREL_REQUIRE_PG(cluster);
        const QString role =
            QStringLiteral("olga_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        cluster->admin(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw' IN ROLE lumbrel_users").arg(role));
        {
            PgDatabase database(cluster, true);
            auto owner = database.connect();
            // User 8 for the role, plus one book and one person for the lending checks at the end.
            owner->execute(QStringLiteral("insert into _users (id, Login, IsAdmin, Del) values "
                                          "(8, '%1', 0, 0); insert into hl_Books (id, Name) "
                                          "values (1, 'Книга'); insert into hl_People (id, FIO) "
                                          "values (1, 'Читатель')")
                               .arg(role));
            testsupport::RecordingMessages messages;
            Answerer answers;
            QStringList listed;
            bool wrongPasswordKeptTheDialog = false;
            answers.then([&](QDialog &dialog) {
                auto *server = dialog.findChild<QComboBox *>(QStringLiteral("cbServerName"));
                auto *bases = dialog.findChild<QComboBox *>(QStringLiteral("cbBases"));
                dialog.findChild<QRadioButton *>(QStringLiteral("rbSQLServer"))->setChecked(true);
                dialog.findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(role);
                auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("edSQLPassword"));
                server->setCurrentText(QStringLiteral("127.0.0.1:") + cluster->port());
                // The password is typed before the list opens, so the list can be read from the
                // server with this login.
                password->setText(QStringLiteral("pw"));
                // The database names are read while the popup is open, as the user would see them.
                bases->showPopup();
                for (int i = 0; i < bases->count(); ++i)
                    listed << bases->itemText(i);
                bases->hidePopup();
                bases->setCurrentText(database.name());
                // The first OK uses a wrong password, which must keep the dialog open; the second
                // uses the right one.
                password->setText(QStringLiteral("wrong"));
                dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                wrongPasswordKeptTheDialog = dialog.result() != QDialog::Accepted;
                password->setText(QStringLiteral("pw"));
                dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                return dialog.result();
            });
            db::Connection connection;
            const QString failing = cluster->tcpConnectionString(
                database.name(), role, QStringLiteral("not-the-password"));
            QVERIFY(ResolveConnection(connection, options({failing})));
            QVERIFY2(listed.contains(database.name()), qPrintable(listed.join(' ')));
            // template0 must not be offered as a database.
            QVERIFY(!listed.contains(QStringLiteral("template0")));
            QVERIFY(wrongPasswordKeptTheDialog);
            QCOMPARE(connection.provider(), QStringLiteral("PostgreSQL"));
            QCOMPARE(ConnectInfo.UserId, 8);
            QVERIFY(!storedText().contains(QStringLiteral("Password")));
            QStringList texts;
            for (const auto &m : messages.messages)
                texts << m.text;
            // The wrong password must have produced the wrong-login-or-password message.
            QVERIFY2(texts.contains(QStringLiteral("Неверное имя пользователя или пароль")),
                     qPrintable(texts.join('|')));

            // The first lending of book 1 passes. A second lending of the same book while it is
            // out is refused, and the book is then taken back.
            QVERIFY(home::LendItem(connection, home::KindBooks, 1, 1, QDate(2024, 3, 1)));
            QVERIFY(!home::LendItem(connection, home::KindBooks, 1, 1, QDate(2024, 3, 2)));
            QVERIFY(home::CloseLending(connection, home::KindBooks, 1, QDate(2024, 3, 9)));
            // A no-op update returns how many rows it touched: one closed lending whose Creator is
            // 8, the catalogue user found for the server login.
            QCOMPARE(owner->execute(QStringLiteral("update hl_Out set Del = Del where "
                                                   "DateFact is not null and Creator = 8")),
                     1);
            connection.close();
            ConnectInfo.Connection = nullptr;
        }
        cluster->admin(QStringLiteral("DROP ROLE ") + role);
    }
};
LUMBREL_TEST(TestServerLogin)
#include "tst_serverlogin.moc"
