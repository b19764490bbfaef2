/*
 * Tests how the driver opens an embedded SQLite catalogue: reading connection strings, the journal
 * mode and busy timeout set at open, the errors for missing, foreign, read-only or non-database
 * files, password logins against _users, and a second writer waiting on a first one's lock. Most
 * tests build their file through ScratchDb, or write it by hand, and open it through openError,
 * which turns an open into a single string to compare. The login cases share one password hash
 * made in initTestCase, because hashing is slow.
 */
#include "DbFixture.h"
#include "LockWait.h"
#include "TestRunner.h"
#include "Unprivileged.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace db;

namespace {

// Returns an empty string when open succeeds and the DbError message when open throws. A
// connection still open after throwing gives its own fixed text, so message comparisons fail on
// it. Only DbError is caught; any other exception leaves the test.
QString openError(const QString &connectionString)
{
    Connection connection;
    connection.setConnectionString(connectionString);
    try {
        connection.open();
    } catch (const DbError &e) {
        if (connection.isOpen())
            return QStringLiteral("open after an error");
        return e.message();
    }
    return {};
}

// The open's error as an ordinary user meets it, also when the suite runs as root.
QString openErrorUnprivileged(const QString &connectionString, const QStringList &paths)
{
    // The message comes back from runUnprivileged as UTF-8 bytes and is decoded into a string
    // here.
    return QString::fromUtf8(
        testsupport::runUnprivileged(paths, [&] { return openError(connectionString).toUtf8(); }));
}

// Admin has a null hash, the guest has an empty hash, and a third user is marked deleted with Del
// -1. logins adds one more user with a real hash.
const char *usersSchema = R"(
create table _users (id INTEGER PRIMARY KEY, Login VARCHAR(50), PasswordHash TEXT,
  Del BOOLEAN DEFAULT 0);
insert into _users (Login, PasswordHash) values ('Admin', NULL), ('Гость', '');
insert into _users (Login, PasswordHash, Del) values ('Ушедший', NULL, -1);
)";

// If the file cannot be opened, returns a marker instead of failing, so the before and after
// comparison always has bytes to compare.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
    QString m_hash; // made once: hashing is slow on purpose

private slots:
    // Hashed once for the whole class. logins stores it for the hashed user in every data row.
    void initTestCase() { m_hash = Connection::hashPassword(QStringLiteral("секрет 1")); }
    void init()
    {
        LUMBREL_EMBEDDED_ONLY("opening a catalogue file, its journal, locks and logins");
    }

    void connectionStringItems()
    {
        // The string mixes key case, spaces around keys and values, a quoted value holding ';' and
        // a doubled quote, and a trailing item with no '='. Lookups ignore key case and values are
        // trimmed. The quotes come off with "" turned into one quote, and the item without '=' is
        // dropped.
        const ConnectionParams params = ConnectionParams::parse(
            QStringLiteral("provider=SQLite; User ID = Иван ;Password=\"a;b\"\"c\";"
                           "Data Source=/tmp/x y.db;Persist Security Info=true;junk"));
        QCOMPARE(params.value(QStringLiteral("Provider")), QStringLiteral("SQLite"));
        QCOMPARE(params.value(QStringLiteral("user id")), QStringLiteral("Иван"));
        QCOMPARE(params.value(QStringLiteral("PASSWORD")), QStringLiteral("a;b\"c"));
        QCOMPARE(params.value(QStringLiteral("Data Source")), QStringLiteral("/tmp/x y.db"));
        QVERIFY(!params.contains(QStringLiteral("junk")));
    }

    void opensInWalModeWithABusyTimeout()
    {
        // wal is false, so the fixture leaves the default journal. The 'wal' read below is
        // therefore set by the driver's open.
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY);", false);
        auto connection = file.connect();
        QVERIFY(connection->isOpen());
        QCOMPARE(connection->provider(), QStringLiteral("SQLite"));
        Query q(connection.get());
        q.setSql(QStringLiteral("PRAGMA journal_mode"));
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("wal"));
        q.setSql(QStringLiteral("PRAGMA busy_timeout"));
        q.open();
        QCOMPARE(q.field(0).asInteger(), 10000);
        connection->close();
        QVERIFY(!connection->isOpen());
        // Once the connection is closed, opening a query on it throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    }

    void emptyProviderMeansSqlite()
    {
        dbtest::ScratchDb file;
        Connection connection;
        // A connection string with nothing but Data Source opens as SQLite. An unknown provider is
        // refused, and its name appears in the message.
        connection.setConnectionString(QStringLiteral("Data Source=") + file.path());
        connection.open();
        QVERIFY(connection.isOpen());
        QVERIFY(openError(QStringLiteral("Provider=Nonesuch;Data Source=") + file.path())
                    .contains(QLatin1String("Nonesuch")));
    }

    void missingFileIsAnErrorAndIsNotCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent.db"));
        // The message is the missing-file text followed by the path. The open must not create the
        // file, and an empty Data Source is an error as well.
        const QString message = openError(QStringLiteral("Provider=SQLite;Data Source=") + path);
        QVERIFY2(message.startsWith(QStringLiteral("Файл базы данных не найден: ")),
                 qPrintable(message));
        QVERIFY(message.contains(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!openError(QStringLiteral("Provider=SQLite;Data Source=")).isEmpty());
    }

    void notADatabaseIsAnError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        const QString message = openError(QStringLiteral("Provider=SQLite;Data Source=") + path);
        QVERIFY2(message.contains(QLatin1String("not a database")), qPrintable(message));
    }

    void fileThatIsNoCatalogueIsLeftAsItWas_data()
    {
        QTest::addColumn<QByteArray>("schema"); // "" for the raw bytes below
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("wal");
        QTest::addColumn<QString>("reason");
        // Rows with an empty schema write their bytes by hand and expect the not-a-database text.
        // Rows with a schema make a real SQLite file without the catalogue tables, and the message
        // lists which of _objects and _users is missing. The table names are matched whatever case
        // the schema gives them.
        QTest::newRow("empty file")
            << QByteArray() << QByteArray() << false << "file is not a database: ";
        QTest::newRow("text") << QByteArray() << QByteArray("Lumbrel\n") << false
                              << "file is not a database: ";
        QTest::newRow("foreign database")
            << QByteArray("create table t (id INTEGER PRIMARY KEY); insert into t values (7);")
            << QByteArray() << false << "file is not a catalogue (no table _objects, _users): ";
        QTest::newRow("foreign database in WAL mode")
            << QByteArray("create table t (id INTEGER PRIMARY KEY);") << QByteArray() << true
            << "file is not a catalogue (no table _objects, _users): ";
        QTest::newRow("users only")
            << QByteArray("create table _Users (id INTEGER PRIMARY KEY);") << QByteArray() << false
            << "file is not a catalogue (no table _objects): ";
        QTest::newRow("objects only")
            << QByteArray("create table _OBJECTS (id INTEGER PRIMARY KEY);") << QByteArray()
            << false << "file is not a catalogue (no table _users): ";
    }
    // The engine would make an empty file a database and switch a foreign one to WAL: the
    // driver looks before it writes, and the message says why the file was refused.
    void fileThatIsNoCatalogueIsLeftAsItWas()
    {
        QFETCH(QByteArray, schema);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, wal);
        QFETCH(QString, reason);
        // Held in an optional so that a fixture exists only for schema rows, and its folder lives
        // until the test ends.
        std::optional<dbtest::ScratchDb> made;
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("foreign.db"));
        if (schema.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        } else {
            // catalogue is false, so the fixture adds no _objects or _users table.
            made.emplace(schema.constData(), wal, false);
            path = made->path();
        }
        // The bytes and the list of files in the folder, taken before the open. Comparing them
        // afterwards shows the refused open wrote nothing and left no journal or other file.
        const QByteArray before = readAll(path);
        const QStringList beside = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
        const QString message = openError(QStringLiteral("Provider=SQLite;Data Source=") + path);
        QCOMPARE(readAll(path), before);
        if (!wal) // a read-only look at a WAL file leaves its empty side files
            QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), beside);
        QCOMPARE(message, reason + path);
    }

    void readOnlyFileOrFolderIsRefused()
    {
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY);");
        const QStringList owned{file.folder(), file.path()};
        // Owner read only. The unprivileged open must give the read-only message followed by the
        // file's path.
        QFile::setPermissions(file.path(), QFile::ReadOwner);
        QString message = openErrorUnprivileged(file.connectionString(), owned);
        QCOMPARE(message,
                 QStringLiteral("Файл базы данных доступен только для чтения: ") + file.path());
        QFile::setPermissions(file.path(), QFile::ReadOwner | QFile::WriteOwner);
        // The file is writable again, but the folder loses its write bit. The message then names
        // the folder, which is the file's absolute path without the file name.
        QFile::setPermissions(file.folder(), QFile::ReadOwner | QFile::ExeOwner);
        message = openErrorUnprivileged(file.connectionString(), owned);
        // Write access comes back before the comparison, so a failing QCOMPARE does not leave a
        // folder the temporary directory cannot clean up.
        QFile::setPermissions(file.folder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(message, QStringLiteral("Папка базы данных недоступна для записи: ") +
                              QFileInfo(file.path()).absolutePath());
    }

    // Logins match whatever their case, in Cyrillic and in Latin letters. A user with a null or
    // empty hash gets in only with the empty password. Unknown, empty, deleted and pattern-like
    // logins such as "М%" all get the same message as a wrong password.
    void logins_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no hash, empty password") << "Admin"
                                                 << "" << true;
        QTest::newRow("no hash, a password") << "Admin"
                                             << "x" << false;
        QTest::newRow("empty hash, empty password") << "гость"
                                                    << "" << true;
        QTest::newRow("hash, right password") << "Мария"
                                              << "секрет 1" << true;
        QTest::newRow("hash, login in other case") << "МАРИЯ"
                                                   << "секрет 1" << true;
        QTest::newRow("hash, wrong password") << "Мария"
                                              << "секрет 2" << false;
        QTest::newRow("hash, empty password") << "Мария"
                                              << "" << false;
        QTest::newRow("no hash, login in other case") << "aDMIN"
                                                      << "" << true;
        QTest::newRow("unknown login, empty password") << "Никто"
                                                       << "" << false;
        QTest::newRow("unknown login, no login at all") << ""
                                                        << "" << false;
        QTest::newRow("unknown login, a password") << "Никто"
                                                   << "x" << false;
        QTest::newRow("wildcards are no pattern") << "М%"
                                                  << "секрет 1" << false;
        QTest::newRow("deleted user") << "Ушедший"
                                      << "" << false;
    }
    void logins()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Every data row makes a fresh file. The hashed user is added inside a block, so the admin
        // connection is gone before the login under test opens.
        dbtest::ScratchDb file(usersSchema);
        {
            auto admin = file.connect();
            Query q(admin.get());
            q.setSql(QStringLiteral("insert into _users (Login, PasswordHash) values (:l, :h)"));
            q.setParam(QStringLiteral("l"), QStringLiteral("Мария"));
            q.setParam(QStringLiteral("h"), m_hash);
            q.execSql();
        }
        const QString message = openError(file.connectionString(login, password));
        if (accepted)
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QCOMPARE(message, QStringLiteral("Неверное имя пользователя или пароль"));
    }

    void hashesAreSalted()
    {
        const QString password = QStringLiteral("пароль");
        const QString a = Connection::hashPassword(password);
        const QString b = Connection::hashPassword(password);
        // hashPassword gives an argon2 string. Two calls on the same password differ, so each
        // carries its own salt, and the password itself never appears in the result.
        QVERIFY(a.startsWith(QLatin1String("$argon2")));
        QVERIFY(a != b);
        QVERIFY(!a.contains(password));
    }

    void usersTableWithoutLoginColumnLetsAnyLoginIn()
    {
        // The fixture adds an _users table with only an id. With no Login column, any login and
        // password open.
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY);");
        QCOMPARE(openError(file.connectionString(QStringLiteral("x"), QStringLiteral("y"))),
                 QString());
    }

    void usersTableWithoutHashColumnAcceptsOnlyEmptyPasswords()
    {
        // The schema makes _users first, so the fixture's "if not exists" keeps it. It has Login
        // but no PasswordHash, so Admin opens with the empty password and any other password is
        // refused.
        dbtest::ScratchDb file("create table _users (id INTEGER PRIMARY KEY, Login VARCHAR(50));"
                               "insert into _users (Login) values ('Admin');");
        QCOMPARE(openError(file.connectionString()), QString());
        QCOMPARE(openError(file.connectionString(QStringLiteral("Admin"), QStringLiteral("p"))),
                 QStringLiteral("Неверное имя пользователя или пароль"));
    }

    // The second writer reports that it waits on the first one's lock; only then does the
    // first commit, and the second goes on once the lock is free.
    void secondWriterWaitsForTheFirst()
    {
        dbtest::ScratchDb file("create table t (id INTEGER PRIMARY KEY, v INTEGER);");
        auto first = file.connect();
        first->beginTransaction();
        first->execute(QStringLiteral("insert into t (v) values (1)"));
        auto second = file.connect();
        // The report watches the second connection; a positive timeout means it waits for a lock
        // instead of failing at once.
        testsupport::LockWaitReport waiting(*second);
        QVERIFY(waiting.timeoutMs() > 0);
        QString failure;
        // The second writer runs on its own thread because its insert blocks on the first's open
        // transaction.
        std::thread writer([&] {
            try {
                second->beginTransaction();
                second->execute(QStringLiteral("insert into t (v) values (2)"));
                second->commit();
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
        });
        // The main thread commits only after the report has seen the second one waiting. That
        // fixes the order: the first row gets 1 and the second gets 2.
        const bool waited = waiting.waitForIt();
        first->commit();
        writer.join();
        QVERIFY(waited);
        // An empty failure means the second writer got the lock after waiting, without a busy
        // error.
        QCOMPARE(failure, QString());
        Query q(second.get());
        q.setSql(QStringLiteral("select v from t order by id"));
        q.open();
        QList<qint64> values;
        for (q.first(); !q.eof(); q.next())
            values << q.field(0).asInteger();
        QCOMPARE(values, (QList<qint64>{1, 2}));
    }
};
LUMBREL_TEST(TestConnection)
#include "tst_connection.moc"
