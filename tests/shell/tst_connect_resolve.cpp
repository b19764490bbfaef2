// The order of the connection sources at start-up, each present or absent.
#include "FileOnly.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "Unprivileged.h"
#include "platform/db/Connection.h"
#include "shell/ConnectInfo.h"
#include "shell/Des.h"
#include "shell/dm_main.h"
#include "shell/f_Connect.h"
#include "tst_connect_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace connecttest;

namespace {

// Expected message texts: every failed source reports NoConnection, then a newline and the reason.
const QString NoConnection = QStringLiteral("Нет соединения с базой данных");
const QString WrongLogin = QStringLiteral("Неверное имя пользователя или пароль");

// Builds a string whose items are, in order, Provider, User ID, an empty Password and Data Source,
// each ending in ";". Passing withPassword false leaves out the Password item.
QString sqliteString(const QString &path, const QString &user = QStringLiteral("Admin"),
                     bool withPassword = true)
{
    return QStringLiteral("Provider=SQLite;User ID=%1;%2Data Source=%3;")
        .arg(user, withPassword ? QStringLiteral("Password=;") : QString(), path);
}

// Clicks the named button and returns the result it left on the dialog, which the Answerer hands
// back as the dialog's outcome.
int cancel(QDialog &dialog)
{
    dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    return dialog.result();
}

int clickOK(QDialog &dialog)
{
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    return dialog.result();
}

} // namespace

class TestConnectResolve : public QObject {
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // Records the message boxes and queues the file names the file chooser will return, in place
    // of the real dialogs.
    std::unique_ptr<testsupport::RecordingMessages> m_messages;

    // Data.db and ConnectInfo.ini in this folder are the local sources; other.db lies outside it.
    QString folder() const { return m_dir->path() + QStringLiteral("/program"); }
    QString localDb() const { return folder() + QStringLiteral("/Data.db"); }
    QString otherDb() const { return m_dir->path() + QStringLiteral("/other.db"); }

    // shift is captured by value, so shiftHeld stays valid after this call returns.
    ConnectOptions options(const QStringList &arguments = {}, bool shift = false) const
    {
        ConnectOptions o;
        o.arguments = arguments;
        o.programFolder = folder();
        o.shiftHeld = [shift] { return shift; };
        return o;
    }

private slots:
    // Each test gets a new temporary folder with an empty program folder, a default other.db and
    // no stored value.
    void init()
    {
        m_dir = new QTemporaryDir;
        QDir().mkpath(folder());
        createCatalogue(otherDb(), defaultUsers());
        m_messages = std::make_unique<testsupport::RecordingMessages>();
        resetState();
    }

    void cleanup()
    {
        // The recorder is dropped and the state reset before the folder and its files are deleted.
        m_messages.reset();
        resetState();
        delete m_dir;
        m_dir = nullptr;
    }

    void localDatabaseStartsSilently()
    {
        createCatalogue(localDb(), defaultUsers());
        Answerer answers;
        db::Connection connection;
        // Data.db beside the program is used with no dialog and no message. ConnectInfo points at
        // this connection and the string that worked is stored.
        QVERIFY(ResolveConnection(connection, options()));
        QVERIFY(connection.isOpen());
        QVERIFY(answers.seen.isEmpty());
        QVERIFY(m_messages->messages.isEmpty());
        QCOMPARE(ConnectInfo.Connection, &connection);
        QCOMPARE(ConnectInfo.UserId, 1);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Admin"));
        QCOMPARE(ConnectInfo.StaffId, 1);
        // Exactly four items in this order, each followed by ";", padded to whole blocks.
        const QString expected =
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;")
                .arg(localDb());
        QCOMPARE(storedText(), expected);
        // The stored bytes are the UTF-8 length rounded up to whole 8-byte blocks, e.g. 53 bytes
        // give (53 + 7) / 8 * 8 = 56.
        QCOMPARE(storedRaw().size(), int((expected.toUtf8().size() + 7) / 8 * 8));
    }

    void catalogueTemplateAsLocalDatabase()
    {
        LUMBREL_FILE_ONLY("the local catalogue is a file beside the program");
        QVERIFY(QFile::copy(testsupport::TestDatabase().path(), localDb()));
        Answerer answers;
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(ConnectInfo.UserId, 1);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Admin"));
        // The template catalogue's user has no staff record, so StaffId reads as 0.
        QCOMPARE(ConnectInfo.StaffId, 0); // no staff record: Null reads as 0
    }

    void commandLineOverridesEverySource()
    {
        createCatalogue(localDb(), defaultUsers());
        // The stored value and ConnectInfo.ini both point at Data.db; the command line has to win
        // over both of them and over Data.db itself.
        storeRaw(Encipher(sqliteString(localDb())));
        writeFile(folder() + QStringLiteral("/ConnectInfo.ini"), Encipher(sqliteString(localDb())));
        Answerer answers;
        db::Connection connection;
        const QString argument = sqliteString(otherDb(), QStringLiteral("Reader"));
        // Only the first argument is used. The stored text afterwards is that argument exactly as
        // it was given.
        QVERIFY(ResolveConnection(connection, options({argument, QStringLiteral("ignored")})));
        QVERIFY(answers.seen.isEmpty());
        QVERIFY(m_messages->messages.isEmpty());
        QCOMPARE(ConnectInfo.UserId, 2);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Reader"));
        QCOMPARE(storedText(), argument);
    }

    // Each row pairs a bad argument with the reason expected after the NoConnection line.
    void failedCommandLineShowsErrorThenServerDialog_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file")
            << sqliteString(QStringLiteral("/nonexistent/folder/none.db"))
            << QStringLiteral("Файл базы данных не найден: /nonexistent/folder/none.db");
        QTest::newRow("no equals sign")
            << QStringLiteral("garbage")
            << QStringLiteral("Не указан файл базы данных (Data Source)");
        QTest::newRow("unknown provider")
            << QStringLiteral("Provider=Nothing;Data Source=x;")
            << QStringLiteral("Поставщик данных не поддерживается: Nothing");
    }

    // A failed argument gives one error box, then the login dialog in layout 1 at a height of 260.
    // Cancelling it falls through to Data.db, which logs in as Admin.
    void failedCommandLineShowsErrorThenServerDialog()
    {
        QFETCH(QString, argument);
        QFETCH(QString, reason);
        createCatalogue(localDb(), defaultUsers());
        Answerer answers;
        int layout = 0, height = 0;
        answers.then([&](QDialog &dialog) {
            layout = static_cast<TFConnect &>(dialog).Layout();
            height = dialog.height();
            return cancel(dialog);
        });
        db::Connection connection;
        // Cancelling goes on with the next source: Data.db.
        QVERIFY(ResolveConnection(connection, options({argument})));
        QCOMPARE(answers.seen, QStringList{QStringLiteral("FConnect")});
        QCOMPARE(layout, 1);
        QCOMPARE(height, 260);
        QCOMPARE(int(m_messages->messages.size()), 1);
        QCOMPARE(m_messages->messages[0].icon, MessageIcon::Error);
        QCOMPARE(m_messages->messages[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(m_messages->messages[0].text, NoConnection + QLatin1Char('\n') + reason);
        QCOMPARE(ConnectInfo.Login, QStringLiteral("Admin"));
        // Trying a missing file must not create it.
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/folder/none.db")));
    }

    void failedCommandLineAnsweredInTheDialog()
    {
        Answerer answers;
        answers.then([&](QDialog &dialog) {
            // Queues other.db as the file the chooser returns when OK asks for one.
            m_messages->fileNames.enqueue(otherDb());
            // The server layout's OK still logs in to a file; Data Source was the argument's.
            dialog.findChild<QLineEdit *>(QStringLiteral("edLogin1"))
                ->setText(QStringLiteral("Reader"));
            return clickOK(dialog);
        });
        db::Connection connection;
        // This argument names a provider but no Data Source.
        QVERIFY(ResolveConnection(connection, options({QStringLiteral("Provider=SQLite;")})));
        QCOMPARE(ConnectInfo.UserId, 2);
        // A string built by the dialog puts its items in its own order, including Persist Security
        // Info=False, which differs from sqliteString.
        QCOMPARE(storedText(), QStringLiteral("Provider=SQLite;Data Source=%1;Persist Security "
                                              "Info=False;User ID=Reader;Password=;")
                                   .arg(otherDb()));
    }

    void storedStringWithPasswordConnectsSilently()
    {
        // A stored string with a Password item logs in without any dialog.
        storeRaw(Encipher(sqliteString(otherDb(), QStringLiteral("Reader"))));
        Answerer answers;
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(ConnectInfo.UserId, 2);
    }

    // Without a Password item the stored string opens the dialog, filled in with its login and
    // with the focus on the password field.
    void storedStringWithoutPasswordShowsPrefilledDialog()
    {
        storeRaw(Encipher(sqliteString(otherDb(), QStringLiteral("Reader"), false)));
        Answerer answers;
        QString prefilled;
        QWidget *focused = nullptr;
        answers.then([&](QDialog &dialog) {
            dialog.show();
            prefilled = dialog.findChild<QLineEdit *>(QStringLiteral("edLogin1"))->text();
            focused = dialog.focusWidget();
            return clickOK(dialog);
        });
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        QCOMPARE(answers.seen, QStringList{QStringLiteral("FConnect")});
        QCOMPARE(prefilled, QStringLiteral("Reader"));
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("edSQLPassword1"));
        QCOMPARE(ConnectInfo.UserId, 2);
        // No file chooser is asked for, because Data Source comes from the stored string.
        QVERIFY(m_messages->filters.isEmpty());
        // The string that worked is stored again, now with its password item.
        QVERIFY(storedText().contains(QStringLiteral("Password=;")));
    }

    void connectInfoFileIsReadWhenNothingIsStored()
    {
        const QString ini = folder() + QStringLiteral("/ConnectInfo.ini");
        writeFile(ini, Encipher(sqliteString(otherDb(), QStringLiteral("Reader"))));
        const QByteArray before = fileBytes(ini);
        Answerer answers;
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(ConnectInfo.UserId, 2);
        // Reading ConnectInfo.ini leaves the file byte for byte as it was.
        QCOMPARE(fileBytes(ini), before);
    }

    void storedValueWinsOverConnectInfoFile()
    {
        writeFile(folder() + QStringLiteral("/ConnectInfo.ini"),
                  Encipher(sqliteString(otherDb(), QStringLiteral("Admin"))));
        storeRaw(Encipher(sqliteString(otherDb(), QStringLiteral("Reader"))));
        Answerer answers;
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        // The ini names Admin (user 1) and the stored value names Reader (user 2), so UserId 2
        // shows that the stored value was used.
        QCOMPARE(ConnectInfo.UserId, 2);
    }

    // With no source at all, the empty dialog comes last in layout 2 at a height of 120.
    // Cancelling it returns false, and no message is shown and nothing is stored.
    void emptyDialogAtTheEnd()
    {
        Answerer answers;
        int layout = 0, height = 0;
        answers.then([&](QDialog &dialog) {
            layout = static_cast<TFConnect &>(dialog).Layout();
            height = dialog.height();
            return cancel(dialog);
        });
        db::Connection connection;
        QVERIFY(!ResolveConnection(connection, options()));
        QVERIFY(!connection.isOpen());
        QCOMPARE(layout, 2);
        QCOMPARE(height, 120);
        QVERIFY(m_messages->messages.isEmpty());
        QVERIFY(storedRaw().isEmpty());
    }

    void emptyDialogChoosesAFile()
    {
        Answerer answers;
        answers.then([&](QDialog &dialog) {
            m_messages->fileNames.enqueue(otherDb());
            dialog.findChild<QLineEdit *>(QStringLiteral("edLogin1"))
                ->setText(QStringLiteral("  Admin "));
            return clickOK(dialog);
        });
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        // The chooser is asked for once, with a single filter.
        QCOMPARE(m_messages->filters, QStringList{QStringLiteral("Файл базы данных|*.db")});
        QCOMPARE(ConnectInfo.UserId, 1);
        QCOMPARE(storedText(), QStringLiteral("Provider=SQLite;Data Source=%1;Persist Security "
                                              "Info=False;User ID=Admin;Password=;")
                                   .arg(otherDb()));
    }

    // A connection that is already open makes resolution fail at once: no dialog appears and
    // nothing is stored, even though Data.db exists.
    void alreadyOpenConnectionFails()
    {
        createCatalogue(localDb(), defaultUsers());
        db::Connection connection;
        connection.setConnectionString(sqliteString(otherDb()));
        connection.open();
        Answerer answers;
        QVERIFY(!ResolveConnection(connection, options()));
        QVERIFY(answers.seen.isEmpty());
        QVERIFY(storedRaw().isEmpty());
    }

    // Data that is not ours ends in the empty dialog without a message.
    void foreignStoredValue_data()
    {
        // These rows are bytes not made by Encipher, text without any key=value item, bytes made
        // with a different key, and items that are only blanks.
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not whole blocks") << QByteArray("0123456789");
        QTest::newRow("random blocks") << QByteArray::fromHex("8f3a11d0e2b7c4590a6e5d3c2b1f0e9d");
        QTest::newRow("no equals sign") << Encipher(QStringLiteral("just some text;more"));
        QTest::newRow("another key") << des::encrypt("12345678", sqliteString("/x.db").toUtf8());
        QTest::newRow("only blanks") << Encipher(QStringLiteral("   ;  "));
    }

    void foreignStoredValue()
    {
        QFETCH(QByteArray, data);
        storeRaw(data);
        Answerer answers;
        QString login;
        answers.then([&](QDialog &dialog) {
            login = dialog.findChild<QLineEdit *>(QStringLiteral("edLogin1"))->text();
            return cancel(dialog);
        });
        db::Connection connection;
        QVERIFY(!ResolveConnection(connection, options()));
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(login.isEmpty());
        QVERIFY(m_messages->messages.isEmpty());
        // Foreign data in CSAccess is left byte for byte as it was.
        QCOMPARE(storedRaw(), data);
    }

    void foreignConnectInfoFile_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not whole blocks") << QByteArray("[Section]\nkey=value\n");
        QTest::newRow("random blocks") << QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QTest::newRow("no equals sign") << Encipher(QStringLiteral("alpha;beta"));
    }

    void foreignConnectInfoFile()
    {
        QFETCH(QByteArray, data);
        const QString ini = folder() + QStringLiteral("/ConnectInfo.ini");
        writeFile(ini, data);
        Answerer answers;
        // A plain function serves as a Step.
        answers.then(cancel);
        db::Connection connection;
        QVERIFY(!ResolveConnection(connection, options()));
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(m_messages->messages.isEmpty());
        QCOMPARE(fileBytes(ini), data);
    }

    void unusableLocalDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("this is not a database\n");
        QTest::newRow("empty file") << QByteArray();
        // This row is a marker: the test builds a database with one unrelated table instead of
        // writing these bytes.
        QTest::newRow("sqlite without users") << QByteArray("sqlite");
    }

    // Data.db that does not open continues silently with the stored sources; one that opens
    // but is no catalogue says why first.
    void unusableLocalDatabase()
    {
        QFETCH(QByteArray, content);
        if (content == "sqlite") {
            createBareDatabase(localDb());
        } else {
            writeFile(localDb(), content);
        }
        const QByteArray before = fileBytes(localDb());
        // The stored string, as Reader on other.db, is the fallback after Data.db.
        storeRaw(Encipher(sqliteString(otherDb(), QStringLiteral("Reader"))));
        Answerer answers;
        db::Connection connection;
        QVERIFY(ResolveConnection(connection, options()));
        QVERIFY(answers.seen.isEmpty());
        if (content == "sqlite") {
            QCOMPARE(int(m_messages->messages.size()), 1);
            QVERIFY(m_messages->messages[0].text.startsWith(NoConnection + QLatin1Char('\n')));
            QVERIFY(m_messages->messages[0].text.contains(
                QLatin1String("file is not a catalogue (no table _objects, _users)")));
        } else {
            QVERIFY(m_messages->messages.isEmpty());
        }
        QCOMPARE(ConnectInfo.UserId, 2);
        // Data.db is never rewritten, whether or not it opens.
        QCOMPARE(fileBytes(localDb()), before);
        QVERIFY(storedText().contains(otherDb()));
    }

    // The driver refuses a local database it may not write; the start says why, asks for a
    // connection instead, and the file stays as it was. Run as an ordinary user even under
    // root.
    void readOnlyLocalDatabaseIsLeftUnchanged()
    {
        createCatalogue(localDb(), defaultUsers());
        // Data.db is made read-only for everyone before it is tried.
        QFile::setPermissions(localDb(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QByteArray before = fileBytes(localDb());
        // The answers are collected into one UTF-8 summary string, which is returned from
        // runUnprivileged and compared afterwards; false prints as 0.
        const QByteArray outcome =
            testsupport::runUnprivileged({m_dir->path(), folder(), localDb()}, [&] {
                Answerer answers;
                answers.then(cancel);
                db::Connection connection;
                const bool connected = ResolveConnection(connection, options());
                return QStringLiteral("connected %1; asked %2; told %3")
                    .arg(connected)
                    .arg(answers.seen.join(QLatin1Char(',')))
                    .arg(m_messages->texts().join(QLatin1Char('|')))
                    .toUtf8();
            });
        // One dialog, cancelled, and one message giving the read-only reason and the path.
        QCOMPARE(QString::fromUtf8(outcome),
                 QStringLiteral("connected 0; asked FConnect; told ") + NoConnection +
                     QStringLiteral("\nФайл базы данных доступен только для чтения: ") + localDb());
        QCOMPARE(fileBytes(localDb()), before);
    }

    // A start that fails after connecting (rights or users unreadable) stores nothing, says
    // why and goes on as for a connection that failed; later starts are not stuck on it.
    void failedStartStoresNothing_data()
    {
        // Three sources times two kinds of damage give six rows. A failing command line gets two
        // dialogs, one after it and one at the end, while the other sources get only the final
        // one.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("dialogs");
        const QStringList two = {QStringLiteral("FConnect"), QStringLiteral("FConnect")};
        const QStringList one = {QStringLiteral("FConnect")};
        for (const QString &damage :
             {QStringLiteral("no rights objects"), QStringLiteral("no users table")}) {
            // A file without the catalogue tables is refused when it opens; one whose rights
            // objects cannot be read fails when the rights load.
            const QString reason =
                damage == QStringLiteral("no users table")
                    ? QStringLiteral("file is not a catalogue (no table _objects, _users)")
                    : QStringLiteral("ObjectsTypes_id");
            QTest::addRow("command line, %s", qPrintable(damage))
                << QStringLiteral("command line") << damage << reason << two;
            QTest::addRow("Data.db, %s", qPrintable(damage))
                << QStringLiteral("Data.db") << damage << reason << one;
            QTest::addRow("stored string, %s", qPrintable(damage))
                << QStringLiteral("stored string") << damage << reason << one;
        }
    }

    void failedStartStoresNothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QFETCH(QStringList, dialogs);
        // The test catalogue has users but no rights objects.
        const QString damaged = source == QStringLiteral("Data.db")
                                    ? localDb()
                                    : m_dir->path() + QStringLiteral("/damaged.db");
        if (damage == QStringLiteral("no users table"))
            createBareDatabase(damaged);
        else
            createCatalogue(damaged, defaultUsers());
        // What was stored before points at a file that is gone.
        QByteArray stored = Encipher(sqliteString(m_dir->path() + QStringLiteral("/gone.db")));
        QStringList arguments;
        // The command line or the stored value is pointed at the damaged file; the Data.db row
        // relies on its location instead.
        if (source == QStringLiteral("command line"))
            arguments << sqliteString(damaged);
        else if (source == QStringLiteral("stored string"))
            stored = Encipher(sqliteString(damaged));
        storeRaw(stored);

        Answerer answers;
        for (int i = 0; i < dialogs.size(); ++i)
            answers.then(cancel);
        TdmMain module;
        TdmMain::StartupSteps steps;
        // The module's completeStart is passed on, so ResolveConnection can finish the start on a
        // connection it opened and go on to the next source when that fails.
        steps.resolveConnection = [&](db::Connection &connection,
                                      const TdmMain::CompleteStart &completeStart) {
            ConnectOptions o = options(arguments);
            o.completeStart = completeStart;
            return ResolveConnection(connection, o);
        };
        // Startup reads the user through this step, from ConnectInfo.
        steps.userId = [] { return ConnectInfo.UserId; };
        QVERIFY(!module.Startup(steps));
        QVERIFY(!module.Connection.isOpen());
        QVERIFY(!module.RightChecker);
        QCOMPARE(answers.seen, dialogs);
        // Where the earlier stored string was tried too, its missing file is told after.
        const QString gone = NoConnection + QStringLiteral("\nФайл базы данных не найден: ") +
                             m_dir->path() + QStringLiteral("/gone.db");
        // When the stored value still points at gone.db it is tried after the damaged source,
        // adding a second message. In the stored string row it is the damaged source itself, so
        // only one message is shown.
        const bool storedTried = source != QStringLiteral("stored string");
        QCOMPARE(int(m_messages->messages.size()), storedTried ? 2 : 1);
        if (storedTried)
            QCOMPARE(m_messages->messages[1].text, gone);
        const auto &message = m_messages->messages[0];
        QCOMPARE(message.icon, MessageIcon::Error);
        QCOMPARE(message.caption, QStringLiteral("Внимание"));
        QVERIFY2(message.text.startsWith(NoConnection + QLatin1Char('\n')),
                 qPrintable(message.text));
        QVERIFY2(message.text.contains(reason), qPrintable(message.text));
        // The stored value is unchanged and ConnectInfo is back to no user and no connection.
        QCOMPARE(storedRaw(), stored);
        QCOMPARE(ConnectInfo.UserId, -1);
        QCOMPARE(ConnectInfo.Connection, nullptr);
    }

    // After a Data.db that fails at start the stored string is tried and completes the start.
    void failedStartFallsBackToTheNextSource()
    {
        LUMBREL_FILE_ONLY("a stored server catalogue is confirmed in the login dialog, its "
                          "password never being stored");
        // Data.db opens but fails when the rights load, so the stored string is tried next.
        createCatalogue(localDb(), defaultUsers()); // no rights objects
        testsupport::TestDatabase good;
        storeRaw(Encipher(good.connectionString()));
        Answerer answers;
        TdmMain module;
        TdmMain::StartupSteps steps;
        steps.resolveConnection = [&](db::Connection &connection,
                                      const TdmMain::CompleteStart &completeStart) {
            ConnectOptions o = options();
            o.completeStart = completeStart;
            return ResolveConnection(connection, o);
        };
        steps.userId = [] { return ConnectInfo.UserId; };
        // The start succeeds with no dialog and only the Data.db message. The admin's rights are
        // loaded and the good string is stored.
        QVERIFY(module.Startup(steps));
        QVERIFY(answers.seen.isEmpty());
        QCOMPARE(int(m_messages->messages.size()), 1);
        QVERIFY(m_messages->messages[0].text.contains(QLatin1String("ObjectsTypes_id")));
        QVERIFY(module.RightChecker);
        QVERIFY(module.RightChecker->IsAdmin);
        QCOMPARE(ConnectInfo.Connection, &module.Connection);
        QCOMPARE(ConnectInfo.UserId, 1);
        QCOMPARE(storedText(), good.connectionString());
    }

    void missingLocalDatabaseIsNotCreated()
    {
        Answerer answers;
        answers.then(cancel);
        db::Connection connection;
        QVERIFY(!ResolveConnection(connection, options()));
        // Cancelling the final dialog must not leave a new Data.db behind.
        QVERIFY(!QFile::exists(localDb()));
    }
};

LUMBREL_TEST(TestConnectResolve)
#include "tst_connect_resolve.moc"
