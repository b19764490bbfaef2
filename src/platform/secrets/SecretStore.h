#pragma once
#include <QHash>
#include <QString>
#include <optional>

// Where server passwords are kept between runs: the desktop's keyring, never the settings
// file. Every call returns; a store that is absent, locked or failing simply keeps nothing,
// and the login dialog asks again.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret kept under key; nothing when none is kept or the store cannot tell.
    virtual std::optional<QString> read(const QString &key) = 0;
    // False when the secret could not be kept.
    virtual bool write(const QString &key, const QString &secret) = 0;
    virtual void remove(const QString &key) = 0;
};

// The installed store; one that keeps nothing until the program installs the keyring.
SecretStore &secretStore();
void installSecretStore(SecretStore *store);

// The key of a server login's password: the server, the database and the login, each as
// the connection string gives them.
QString serverPasswordKey(const QString &server, const QString &database, const QString &login);

// Keeps secrets in memory, for tests.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

    QHash<QString, QString> secrets;
};

// The desktop's keyring through QtKeychain (Secret Service or KWallet). Its jobs run
// asynchronously; each call waits for its job in a local event loop, at most `timeoutMs`.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(QString service = QStringLiteral("Lumbrel"), int timeoutMs = 15000);
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

private:
    QString m_service;
    int m_timeoutMs;
};
