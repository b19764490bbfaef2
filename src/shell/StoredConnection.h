#pragma once
#include <QByteArray>
#include <QString>

// The enciphered connection strings kept between runs: the registry value CSAccess under
// \Software\Veltar\Connect and the file ConnectInfo.ini in the program's folder.
namespace storedconnection {

QString connectKey();   // "\Software\Veltar\Connect"
QString valueName();    // "CSAccess"
QString infoFileName(); // "ConnectInfo.ini"

// The deciphered text, or empty when the data is not an enciphered connection string of
// ours (length not a multiple of 8, not UTF-8, control characters inside, an item without
// "="). Trailing NUL padding is kept.
QString decipherText(const QByteArray &data);

// Content of ConnectInfo.ini in `folder`, deciphered; empty when missing or unreadable.
QString readInfoFile(const QString &folder);

// Opens the key (creating it) and tells whether it holds CSAccess.
bool hasStoredValue();
// CSAccess deciphered; empty when missing, unreadable or not ours.
QString readStoredValue();
// Writes CSAccess enciphered; false when the store cannot be written.
bool storeValue(const QString &connectionText);

} // namespace storedconnection
