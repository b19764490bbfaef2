/*
 * Reads and writes the enciphered connection string kept in the registry value and in the info
 * file of the program folder. Both readers pass the raw bytes through decipherText, which rejects
 * anything that does not decipher to a plausible connection string. Every registry call turns a
 * thrown std::exception into an empty or false result.
 */
#include "StoredConnection.h"

#include "ConnectionParams.h"
#include "Des.h"
#include "platform/settings/RegistryStore.h"

#include <QFile>
#include <QStringDecoder>

namespace storedconnection {

namespace {
// A connection string is short; anything larger is not ours.
constexpr qint64 MaxStoredSize = 64 * 1024;
} // namespace

QString connectKey()
{
    return QStringLiteral("\\Software\\Veltar\\Connect");
}

QString valueName()
{
    return QStringLiteral("CSAccess");
}

QString infoFileName()
{
    return QStringLiteral("ConnectInfo.ini");
}

QString decipherText(const QByteArray &data)
{
    // Enciphered data comes in 8-byte blocks, so an empty or ragged length cannot be ours; the
    // size cap bounds the work on a stray value.
    if (data.isEmpty() || data.size() % 8 != 0 || data.size() > MaxStoredSize)
        return {};
    const QByteArray plain = Decipher(data);
    // Trailing NULs are block padding; they are stripped only for the checks and counted so they
    // can be put back.
    qsizetype end = plain.size();
    while (end > 0 && plain.at(end - 1) == '\0')
        --end;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(plain.left(end));
    if (decoder.hasError())
        return {};
    for (QChar c : text) {
        if (c.unicode() < u' ' && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\n'))
            return {};
    }
    ConnectionParams params;
    params.ParseConnectionString(text);
    for (const QString &item : params.Params) {
        if (!item.contains(QLatin1Char('=')))
            return {};
    }
    // For example, 24 plain bytes ending in 4 NULs give the decoded text followed by 4 NUL
    // characters, as the header promises.
    return text + QString(plain.size() - end, QChar(u'\0'));
}

QString readInfoFile(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + infoFileName());
    // The size is checked before reading, so a large file is never loaded.
    if (!file.exists() || file.size() > MaxStoredSize || !file.open(QIODevice::ReadOnly))
        return {};
    return decipherText(file.readAll());
}

bool hasStoredValue()
{
    try {
        RegistryStore store;
        return store.openKey(connectKey(), true) && store.valueExists(valueName());
    } catch (const std::exception &) {
        return false;
    }
}

QString readStoredValue()
{
    try {
        RegistryStore store;
        if (!store.openKeyReadOnly(connectKey()) || !store.valueExists(valueName()))
            return {};
        return decipherText(store.readBinary(valueName()));
    } catch (const std::exception &) {
        return {};
    }
}

bool storeValue(const QString &connectionText)
{
    try {
        RegistryStore store;
        if (!store.openKey(connectKey(), true))
            return false;
        store.writeBinary(valueName(), Encipher(connectionText));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace storedconnection
