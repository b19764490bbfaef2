// Where server passwords are kept: the installed store, and the keyring's behaviour when the
// desktop has none running.
#include "TestRunner.h"
#include "platform/secrets/SecretStore.h"

#include <QtTest>

class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    // Before any store is installed, writes return false and reads return nothing; installing
    // nullptr brings that behaviour back, and is done here while the local memory store still
    // exists.
    void nothingIsKeptUntilAStoreIsInstalled()
    {
        QVERIFY(!secretStore().write(QStringLiteral("k"), QStringLiteral("s")));
        QVERIFY(!secretStore().read(QStringLiteral("k")));
        MemorySecretStore memory;
        installSecretStore(&memory);
        QVERIFY(secretStore().write(QStringLiteral("k"), QStringLiteral("s")));
        QCOMPARE(secretStore().read(QStringLiteral("k")),
                 std::optional<QString>(QStringLiteral("s")));
        // The read that follows shows the key is gone after remove.
        secretStore().remove(QStringLiteral("k"));
        QVERIFY(!secretStore().read(QStringLiteral("k")));
        installSecretStore(nullptr);
        QVERIFY(!secretStore().write(QStringLiteral("k"), QStringLiteral("s")));
    }

    // A key must change when any one of host, database or login changes, including a host that
    // differs only by an added port.
    void keysTellServerDatabaseAndLoginApart()
    {
        const QStringList keys = {serverPasswordKey(QStringLiteral("db.example.org"),
                                                    QStringLiteral("home"), QStringLiteral("anna")),
                                  serverPasswordKey(QStringLiteral("db.example.org:6432"),
                                                    QStringLiteral("home"), QStringLiteral("anna")),
                                  serverPasswordKey(QStringLiteral("db.example.org"),
                                                    QStringLiteral("club"), QStringLiteral("anna")),
                                  serverPasswordKey(QStringLiteral("db.example.org"),
                                                    QStringLiteral("home"),
                                                    QStringLiteral("ivan"))};
        // Every pair is compared once; a failure names the first key of the equal pair.
        for (int i = 0; i < keys.size(); ++i)
            for (int j = i + 1; j < keys.size(); ++j)
                QVERIFY2(keys[i] != keys[j], qPrintable(keys[i]));
    }

    // No keyring service on the session bus: every call returns, nothing is kept, and
    // nothing is written anywhere else instead.
    void withoutAKeyringNothingIsKept()
    {
        // Kept so the variable can be restored after the keyring test; a null result means it was
        // unset.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Points the session bus at a socket path that does not exist, so no keyring service can
        // answer.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumbrel-test-bus");
        {
            // The braces end the keyring object's life before the bus address is restored.
            KeyringSecretStore keyring(QStringLiteral("LumbrelTest"), 10000);
            QVERIFY(!keyring.write(QStringLiteral("key"), QStringLiteral("secret")));
            QVERIFY(!keyring.read(QStringLiteral("key")));
            keyring.remove(QStringLiteral("key"));
        }
        // isNull tells an unset variable from an empty one, so an unset variable is unset again
        // instead of being left empty.
        if (bus.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        // Walks every file under the config home, hidden ones and subdirectories included, so a
        // secret written there in place of the keyring would fail the test.
        QDirIterator it(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Each found file must open for reading, and its name is the failure message.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret"), qPrintable(file.fileName()));
        }
    }
};
LUMBREL_TEST(TestSecretStore)
#include "tst_secretstore.moc"
