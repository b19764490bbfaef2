#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

class QSettings;

// Error of the settings store: a missing value read from an existing key, or a value of
// another type.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Per-user settings with registry semantics: keys are paths of names separated by "\"
// (for instance "\Software\Veltar\Forms\Register\Книги"), holding typed values and subkeys.
// A path that begins with "\" is absolute; otherwise it is relative to the open key.
// Kept in an INI file under $XDG_CONFIG_HOME, readable by its owner only. A file that cannot
// be read is kept aside (renamed with a ".damaged-<time>" suffix) and the user told once.
class RegistryStore {
public:
    RegistryStore();
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    // Opens a key; with canCreate the key and its parents are created when missing.
    // Without it a missing key gives false and nothing is opened.
    bool openKey(const QString &key, bool canCreate);
    bool openKeyReadOnly(const QString &key);
    bool keyExists(const QString &key) const;
    void closeKey();
    QString currentPath() const;

    bool valueExists(const QString &name) const;
    QStringList valueNames() const;
    QStringList subKeyNames() const;

    // Reads throw RegistryError when the value is missing.
    int readInteger(const QString &name) const;
    bool readBool(const QString &name) const;
    QString readString(const QString &name) const;
    QByteArray readBinary(const QString &name) const;

    void writeInteger(const QString &name, int value);
    void writeBool(const QString &name, bool value);
    void writeString(const QString &name, const QString &value);
    void writeBinary(const QString &name, const QByteArray &value);
    bool deleteValue(const QString &name);

    // Deletes the key with everything below it; false when it did not exist.
    bool deleteKey(const QString &key);

    // The file behind the store (for the README and tests).
    static QString storeFile();

private:
    QString absolute(const QString &key) const;
    void prepareWrite();
    void write(const QString &name, const QVariant &value);
    std::unique_ptr<QSettings> m_settings;
    bool m_prepared = false;
    QString m_current; // normalised absolute path of the open key, empty when none
};
