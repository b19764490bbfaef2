/*
 * Keeps server passwords behind a replaceable SecretStore pointer, which starts as a store that
 * keeps nothing. The keyring store wraps each asynchronous QtKeychain job in runJob, which blocks
 * in a local event loop until the job finishes or the timeout fires. After a finished job the
 * caller reads its result and schedules deletion. After a timeout the job is left to delete
 * itself, and the call reports nothing kept.
 */
#include "SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

class NoSecrets : public SecretStore {
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    void remove(const QString &) override {}
};

SecretStore *&current()
{
    static NoSecrets none;
    static SecretStore *installed = &none;
    return installed;
}

// Starts the job and waits for it; false when it did not finish in time. A job that is
// still running then deletes itself whenever it ends.
bool runJob(QKeychain::Job *job, int timeoutMs)
{
    // Without auto-delete, the job outlives its finished signal, so the caller can still read
    // error() and textData().
    job->setAutoDelete(false);
    // Never the plain-text fallback: a password kept in a settings file is what the keyring
    // is there to avoid.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // The loop is the connection's context, so a finished signal arriving after a timeout no
    // longer reaches this lambda and its references to variables that are gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // start() may already have emitted finished, for example on an immediate error; the check
    // skips a loop that would otherwise wait out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // The caller must not touch the job after this; it deletes itself once it finally ends.
        job->setAutoDelete(true);
        return false;
    }
    return true;
}

} // namespace

SecretStore &secretStore()
{
    return *current();
}

void installSecretStore(SecretStore *store)
{
    static NoSecrets fallback;
    // A null store puts back one that keeps nothing, so secretStore() never dereferences null.
    current() = store ? store : &fallback;
}

QString serverPasswordKey(const QString &server, const QString &database, const QString &login)
{
    // Login "reader", server "db1" and database "books" give "PostgreSQL:reader@db1/books".
    return QStringLiteral("PostgreSQL:%1@%2/%3").arg(login, server, database);
}

std::optional<QString> MemorySecretStore::read(const QString &key)
{
    const auto it = secrets.constFind(key);
    if (it == secrets.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySecretStore::write(const QString &key, const QString &secret)
{
    // An existing key is overwritten, so a write always succeeds.
    secrets.insert(key, secret);
    return true;
}

void MemorySecretStore::remove(const QString &key)
{
    secrets.remove(key);
}

KeyringSecretStore::KeyringSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

std::optional<QString> KeyringSecretStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    if (!runJob(job, m_timeoutMs))
        return std::nullopt;
    std::optional<QString> secret;
    // Any keyring error, including a key that is not there, reads as nothing kept.
    if (job->error() == QKeychain::NoError)
        secret = job->textData();
    job->deleteLater();
    return secret;
}

bool KeyringSecretStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    if (!runJob(job, m_timeoutMs))
        return false;
    const bool kept = job->error() == QKeychain::NoError;
    job->deleteLater();
    return kept;
}

void KeyringSecretStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    // The outcome is ignored. After a timeout the job deletes itself, so it is only scheduled for
    // deletion when it finished.
    if (runJob(job, m_timeoutMs))
        job->deleteLater();
}
