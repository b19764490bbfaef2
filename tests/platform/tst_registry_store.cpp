#include "TestRunner.h"
#include "platform/settings/RegistryStore.h"

#include <QFileInfo>
#include <QtTest>

class TestRegistryStore : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        RegistryStore store;
        store.deleteKey(QStringLiteral("\\Software"));
    }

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
};
LUMBREL_TEST(TestRegistryStore)
#include "tst_registry_store.moc"
