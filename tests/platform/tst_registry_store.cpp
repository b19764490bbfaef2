/*
 * Tests RegistryStore, a store of backslash-separated keys holding typed values and kept in a
 * settings file. init deletes \Software so every test starts without keys. The functional tests
 * cover creating and opening keys, relative paths, typed round trips and RegistryError on misuse,
 * and deleting subtrees. The file tests point XDG_CONFIG_HOME at a temporary folder through
 * FreshSettingsHome and check owner-only permissions with exposedEntries; they also check how a
 * file the store cannot parse is moved aside.
 */
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A settings folder of the test's own, for tests that look at the files themselves.
struct FreshSettingsHome {
    // Declared before saved and set as XDG_CONFIG_HOME in the constructor; the destructor puts the
    // saved value back before the temporary folder is removed.
    QTemporaryDir home;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    FreshSettingsHome() { qputenv("XDG_CONFIG_HOME", home.path().toUtf8()); }
    ~FreshSettingsHome() { qputenv("XDG_CONFIG_HOME", saved); }
    // Resolved on each call from storeFile, so it reflects the variable as it is set at that
    // moment.
    QString folder() const { return QFileInfo(RegistryStore::storeFile()).absolutePath(); }
};

// The entries of the settings folder that others could read: the folder unless 0700, any
// file in it unless 0600. Empty when there is none (or no folder yet).
QString exposedEntries(const QString &folder)
{
    QStringList exposed;
    struct stat info {};
    // A folder that does not exist yet counts as nothing exposed and gives an empty string.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    if ((info.st_mode & 0777) != 0700)
        exposed << QStringLiteral("folder %1").arg(info.st_mode & 0777, 0, 8);
    const QDir dir(folder);
    // Hidden and system entries are listed too, so no file in the folder escapes the permission
    // check.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &info) == 0 &&
            (info.st_mode & 0777) != 0600)
            exposed << QStringLiteral("%1 %2").arg(name).arg(info.st_mode & 0777, 0, 8);
    }
    return exposed.join(QStringLiteral(", "));
}

} // namespace

class TestRegistryStore : public QObject {
    Q_OBJECT
private slots:
    // Clears everything under \Software so values written by earlier tests cannot leak into the
    // next one.
    void init()
    {
        RegistryStore store;
        store.deleteKey(QStringLiteral("\\Software"));
    }

    // openKey with false fails on a missing key, and with true creates the key and every missing
    // parent. currentPath gives back the full path, and a new key has no values.
    void openingCreatesKeyAndParents()
    {
        RegistryStore store;
        const QString key = QStringLiteral("\\Software\\Veltar\\Forms\\Register\\Книги");
        QVERIFY(!store.keyExists(key));
        QVERIFY(!store.openKey(key, false));
        QVERIFY(store.openKey(key, true));
        QCOMPARE(store.currentPath(), key);
        store.closeKey();
        QVERIFY(store.keyExists(key));
        QVERIFY(store.keyExists(QStringLiteral("\\Software\\Veltar\\Forms")));
        QVERIFY(store.openKeyReadOnly(key));
        QVERIFY(store.valueNames().isEmpty());
    }

    // The writing store is destroyed before a new one reads, so the values must come through the
    // file. The binary value holds a zero byte, slashes, a backslash, '=' and ';' to check that it
    // comes back byte for byte.
    void typedValuesRoundTripAcrossInstances()
    {
        const QByteArray binary("\x00\x01\xff/\\=;", 7);
        {
            RegistryStore store;
            QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Connect"), true));
            store.writeInteger(QStringLiteral("Left"), -12);
            store.writeBool(QStringLiteral("Visible"), true);
            store.writeString(QStringLiteral("DockName"), QStringLiteral("Верх/низ @x"));
            store.writeBinary(QStringLiteral("CSAccess"), binary);
        }
        RegistryStore store;
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Connect"), false));
        QCOMPARE(store.readInteger(QStringLiteral("Left")), -12);
        QCOMPARE(store.readBool(QStringLiteral("Visible")), true);
        QCOMPARE(store.readString(QStringLiteral("DockName")), QStringLiteral("Верх/низ @x"));
        QCOMPARE(store.readBinary(QStringLiteral("CSAccess")), binary);
        QStringList names = store.valueNames();
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("CSAccess"), QStringLiteral("DockName"),
                                     QStringLiteral("Left"), QStringLiteral("Visible")}));
    }

    // A missing value, a string read as an integer or as binary, and a write with no open key each
    // raise RegistryError rather than returning a default.
    void missingOrMistypedValueRaises()
    {
        RegistryStore store;
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar"), true));
        QVERIFY(!store.valueExists(QStringLiteral("DefaultThemeName")));
        QVERIFY_THROWS_EXCEPTION(RegistryError,
                                 store.readString(QStringLiteral("DefaultThemeName")));
        store.writeString(QStringLiteral("Width"), QStringLiteral("wide"));
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.readInteger(QStringLiteral("Width")));
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.readBinary(QStringLiteral("Width")));
        store.closeKey();
        QVERIFY_THROWS_EXCEPTION(RegistryError, store.writeInteger(QStringLiteral("x"), 1));
    }

    // A path without a leading backslash opens below the current key; subKeyNames lists only
    // direct children, so only Application shows.
    void relativeKeysAndSubKeys()
    {
        RegistryStore store;
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Forms"), true));
        QVERIFY(store.openKey(QStringLiteral("Application\\Lumbrel"), true));
        QCOMPARE(store.currentPath(),
                 QStringLiteral("\\Software\\Veltar\\Forms\\Application\\Lumbrel"));
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Forms"), false));
        QCOMPARE(store.subKeyNames(), QStringList{QStringLiteral("Application")});
    }

    // Deleting A removes A and its child Sub but leaves sibling B and its value. A second delete
    // of A returns false, and the root cannot be deleted.
    void deleteKeyRemovesSubtreeOnly()
    {
        RegistryStore store;
        QVERIFY(
            store.openKey(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\A\\Sub"), true));
        store.writeInteger(QStringLiteral("Count"), 3);
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\B"), true));
        store.writeInteger(QStringLiteral("Count"), 4);
        QVERIFY(store.deleteKey(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\A")));
        QVERIFY(
            !store.keyExists(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\A\\Sub")));
        QVERIFY(!store.deleteKey(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\A")));
        QVERIFY(!store.deleteKey(QStringLiteral("\\")));
        QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar\\Favorites\\Register\\B"), false));
        QCOMPARE(store.readInteger(QStringLiteral("Count")), 4);
    }

    // The group and other read and write bits must all be clear. The file must lie under the
    // XDG_CONFIG_HOME the runner has set.
    void fileIsOwnerOnly()
    {
        {
            RegistryStore store;
            QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar"), true));
            store.writeString(QStringLiteral("DefaultThemeName"), QStringLiteral("Vandrel"));
        }
        const QFileInfo info(RegistryStore::storeFile());
        QVERIFY(info.exists());
        QVERIFY(info.absoluteFilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        QCOMPARE(info.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // With a umask that takes nothing away, the folder and every file in it are owner-only
    // at each moment a test can look: once a key is created, after Qt writes the file on
    // its own from the event loop, after closing, and after another store rewrites it.
    void ownerOnlyFromTheFirstByte()
    {
        FreshSettingsHome settings;
        // With umask 0 the process takes no bits away, so any owner-only mode must come from the
        // store itself. The scope guard restores the mask even if a check returns early.
        const mode_t previousMask = ::umask(0);
        const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });
        const QString key = QStringLiteral("\\Software\\Veltar");
        {
            RegistryStore store;
            QVERIFY(!store.keyExists(key));
            // keyExists on an empty store must not create the settings folder.
            QVERIFY(!QFileInfo::exists(settings.folder())); // reading writes nothing
            QVERIFY(store.openKey(key, true));
            QCOMPARE(exposedEntries(settings.folder()), QString());
            store.writeString(QStringLiteral("DefaultThemeName"), QStringLiteral("Vandrel"));
            // Lets the write that Qt defers to the event loop run, so its file can be checked too.
            QCoreApplication::processEvents(); // Qt's deferred write of the changes
            QCOMPARE(exposedEntries(settings.folder()), QString());
            store.closeKey();
            QCOMPARE(exposedEntries(settings.folder()), QString());
        }
        QCOMPARE(exposedEntries(settings.folder()), QString());
        {
            RegistryStore store;
            // A second store rewrites the file, and the rewritten file must also stay owner-only.
            QVERIFY(store.openKey(key, false));
            store.writeInteger(QStringLiteral("Left"), 7);
            QCoreApplication::processEvents();
            QCOMPARE(exposedEntries(settings.folder()), QString());
        }
        QCOMPARE(exposedEntries(settings.folder()), QString());
        QVERIFY(QFileInfo::exists(RegistryStore::storeFile()));
        RegistryStore store;
        QVERIFY(store.openKeyReadOnly(key));
        QCOMPARE(store.readString(QStringLiteral("DefaultThemeName")), QStringLiteral("Vandrel"));
        QCOMPARE(store.readInteger(QStringLiteral("Left")), 7);
    }

    // A file the store cannot read is renamed aside untouched instead of being overwritten,
    // the user is told once with both paths, and the store starts afresh.
    void damagedFileIsKeptAsideAndReportedOnce()
    {
        FreshSettingsHome settings;
        testsupport::RecordingMessages messages;
        const QString file = RegistryStore::storeFile();
        QVERIFY(QDir().mkpath(settings.folder()));
        // An unterminated section header followed by stray bytes, which the store cannot read.
        const QByteArray damaged("[Software/Veltar]\nDefaultThemeName=Old\n[Forms\n\x01\xff\n");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(damaged);
        }
        {
            RegistryStore store;
            // The old value is not visible; the store starts afresh instead of merging what it
            // could read.
            QVERIFY(!store.keyExists(QStringLiteral("\\Software\\Veltar")));
            QVERIFY(store.openKey(QStringLiteral("\\Software\\Veltar"), true));
            store.writeString(QStringLiteral("DefaultThemeName"), QStringLiteral("Vandrel"));
        }
        // The damaged file must sit beside the store file under a name with the .damaged- suffix,
        // and there must be exactly one such file.
        const QStringList aside =
            QDir(settings.folder()).entryList({QFileInfo(file).fileName() + ".damaged-*"});
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QDir(settings.folder()).filePath(aside.first());
        QFile kept(asidePath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file set aside keeps the damaged bytes exactly, so it was not rewritten.
        QCOMPARE(kept.readAll(), damaged);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].icon, MessageIcon::Warning);
        QVERIFY2(messages.messages[0].text.contains(file) &&
                     messages.messages[0].text.contains(asidePath),
                 qPrintable(messages.messages[0].text));

        // The new file written by the previous store reads back normally, and no second warning is
        // raised.
        RegistryStore store;
        QVERIFY(store.openKeyReadOnly(QStringLiteral("\\Software\\Veltar")));
        QCOMPARE(store.readString(QStringLiteral("DefaultThemeName")), QStringLiteral("Vandrel"));
        QCOMPARE(messages.messages.size(), 1);
    }
};
LUMBREL_TEST(TestRegistryStore)
#include "tst_registry_store.moc"
