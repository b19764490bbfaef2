/*
 * Builds the SQLite catalogue files the login tests connect to, answers their modal dialogs from a
 * script, and reads and writes the stored connection value and plain files. createCatalogue
 * creates the user, object and staff tables, adds two staff rows, switches the file to WAL and
 * then inserts each given user, hashing non-empty passwords with db::Connection::hashPassword.
 * Answerer installs a dialog handler when it is built and clears it when it is destroyed, so its
 * steps only answer dialogs raised while it exists. resetState, storeRaw, storedRaw and storedText
 * all work on the CSAccess value under one key; storedText deciphers it with Decipher and drops
 * the zero padding.
 */
#include "tst_connect_fixture.h"

#include "platform/db/Connection.h"
#include "platform/settings/RegistryStore.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"
#include "shell/Des.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>
#include <stdexcept>

namespace connecttest {

namespace {

// Turns any SQLite failure into a std::runtime_error. The message is copied into a std::string
// before sqlite3_free releases SQLite's buffer, and a fixed text is used when SQLite gave none.
void exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Makes an SQL string literal by doubling single quotes, e.g. it's becomes 'it''s'.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace

void createCatalogue(const QString &path, const std::vector<User> &users)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle in db, so it is closed before throwing.
        sqlite3_close(db);
        throw std::runtime_error("cannot create the test catalogue");
    }
    exec(db, QStringLiteral("CREATE TABLE _users (id INTEGER PRIMARY KEY, Login VARCHAR(50), "
                            "Staff_ID INTEGER, Del BOOLEAN DEFAULT 0, IsAdmin BOOLEAN DEFAULT 0, "
                            "PasswordHash TEXT)"));
    exec(db, QStringLiteral("CREATE TABLE _objects (id INTEGER PRIMARY KEY)"));
    exec(db, QStringLiteral("CREATE TABLE OK_Staff (id INTEGER PRIMARY KEY, Department_id "
                            "INTEGER, Name VARCHAR(50), Patronymic VARCHAR(50), Family "
                            "VARCHAR(50))"));
    exec(db, QStringLiteral("INSERT INTO OK_Staff VALUES (1, 0, 'Иван', 'Иванович', 'Иванов')"));
    exec(db, QStringLiteral("INSERT INTO OK_Staff VALUES (2, 0, 'Пётр', 'Петрович', 'Петров')"));
    // Catalogues are kept in WAL mode; opening one then leaves its header as it is.
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    // An empty password is stored as a NULL hash, and a staffId of 0 as a NULL Staff_ID. The true
    // flags are written as -1 and the false ones as 0.
    for (const User &user : users) {
        const QString hash = user.password.isEmpty()
                                 ? QStringLiteral("NULL")
                                 : quoted(db::Connection::hashPassword(user.password));
        exec(db, QStringLiteral("INSERT INTO _users (id, Login, Staff_ID, Del, PasswordHash, "
                                "IsAdmin) VALUES (%1, %2, %3, %4, %5, %6)")
                     .arg(user.id)
                     .arg(quoted(user.login))
                     .arg(user.staffId ? QString::number(user.staffId) : QStringLiteral("NULL"))
                     .arg(user.deleted ? -1 : 0)
                     .arg(hash)
                     .arg(user.admin ? -1 : 0));
    }
    sqlite3_close(db);
}

void createBareDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, QStringLiteral("CREATE TABLE things (id INTEGER PRIMARY KEY)"));
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    sqlite3_close(db);
}

std::vector<User> defaultUsers()
{
    return {{1, QStringLiteral("Admin"), 1, false, {}, true},
            {2, QStringLiteral("Reader"), 2, false, {}},
            {3, QStringLiteral("Old"), 0, true, {}}};
}

Answerer::Answerer()
{
    // The dialog's object name is recorded before the script is checked, so an unexpected dialog
    // still shows in seen. Such a dialog fails the test and is rejected, and every other dialog
    // gets the next step in the order then() added them.
    setDialogHandler([this](QDialog &dialog) {
        seen << dialog.objectName();
        if (m_next >= m_steps.size()) {
            QTest::qFail("a dialog nobody expected", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        return m_steps[m_next++](dialog);
    });
}

Answerer::~Answerer()
{
    // The handler captures this, so it is cleared before the object goes away.
    setDialogHandler({});
}

void resetState()
{
    RegistryStore store;
    // Removes the whole key, not just CSAccess, and puts ConnectInfo back to a default
    // TConnectInfo.
    store.deleteKey(QStringLiteral("\\Software\\Veltar\\Connect"));
    ConnectInfo = TConnectInfo();
}

void storeRaw(const QByteArray &data)
{
    // Writes the bytes unchanged, without enciphering, so tests can plant data that the program
    // did not write.
    RegistryStore store;
    store.openKey(QStringLiteral("\\Software\\Veltar\\Connect"), true);
    store.writeBinary(QStringLiteral("CSAccess"), data);
}

QByteArray storedRaw()
{
    RegistryStore store;
    // A missing key and a missing value both give an empty array.
    if (!store.openKeyReadOnly(QStringLiteral("\\Software\\Veltar\\Connect")) ||
        !store.valueExists(QStringLiteral("CSAccess")))
        return {};
    return store.readBinary(QStringLiteral("CSAccess"));
}

QString storedText()
{
    QByteArray plain = Decipher(storedRaw());
    while (plain.endsWith('\0'))
        plain.chop(1);
    return QString::fromUtf8(plain);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate makes shorter content replace the whole of an older file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a test file");
    file.write(bytes);
}

} // namespace connecttest
