/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format. Before either call, the
 * library is initialised once per process.
 */
#include "PasswordHash.h"

#include "DbError.h"

#include <sodium.h>

namespace db {

namespace {

void initSodium()
{
    // The function-local static runs sodium_init only once. A failure is remembered and thrown as
    // DbError on every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DbError(QStringLiteral("Не удалось подготовить библиотеку libsodium"));
}

} // namespace

QString hashPassword(const QString &password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("Недостаточно памяти для вычисления хеша пароля"));
    // The hash string is ASCII and ends with a NUL inside the buffer, so fromLatin1 stops there.
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QByteArray &hash, const QString &password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str_verify reads a C string, so the stored hash gets an explicit terminator.
    const QByteArray terminated = hash + '\0';
    return crypto_pwhash_str_verify(terminated.constData(), utf8.constData(),
                                    quint64(utf8.size())) == 0;
}

} // namespace db
