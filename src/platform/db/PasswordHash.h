#pragma once
#include <QByteArray>
#include <QString>

namespace db {

// Salted password hashes of libsodium (crypto_pwhash_str, interactive limits).
QString hashPassword(const QString &password);
bool verifyPassword(const QByteArray &hash, const QString &password);

} // namespace db
