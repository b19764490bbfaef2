/*
 * Maps registry-style keys onto groups of one INI file through QSettings. A "\"-separated path
 * becomes a "/"-separated group with each part percent-encoded, and the open key is kept as
 * m_current. Value reads and writes join m_current with the encoded name. Creating a key writes a
 * hidden "@key" value so the group exists while empty. Before an object's first write, the file
 * and any folder it creates are made owner-only. On construction, an unreadable existing file is
 * renamed aside and a fresh store opened on the same path. closeKey, deleteKey and the destructor
 * sync pending changes to disk.
 */
#include "RegistryStore.h"

#include "platform/messages/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks a key created empty, so that it exists before it holds any value.
const QString keyMarker = QStringLiteral("@key");

// QSettings separates groups with "/": a "/" inside a name must not split it.
QString encodeName(const QString &name)
{
    QString out = name;
    // "%" is encoded first, so a name containing "%2F" becomes "%252F" and is not later read back
    // as "/"; "a/b%c" gives "a%2Fb%25c".
    out.replace(QLatin1Char('%'), QStringLiteral("%25"));
    out.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return out;
}

QString decodeName(const QString &name)
{
    QString out = name;
    // The reverse order of the encoding: "%252F" turns back into "%2F", not "/".
    out.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

// "\Software\Veltar\" -> "Software/Veltar" (empty parts dropped, each part encoded).
QString toGroup(const QString &absoluteKey)
{
    QStringList parts;
    for (const QString &part : absoluteKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << encodeName(part);
    return parts.join(QLatin1Char('/'));
}

QString joinKey(const QString &group, const QString &name)
{
    // An empty group is the root, so the name stands alone with no leading "/".
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

} // namespace

namespace {

// QSettings writes through a temporary file beside the store: a missing store gets the
// default mode, an existing one passes its own mode on. So the folder (when this creates
// it) and the file are made owner-only before QSettings writes its first byte.
void prepareStoreFile(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(folder)) {
        // The parents get the default mode; only the last folder is created with 0700.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(file);
    // O_EXCL creates the file only when it is missing. For an existing file, open fails and the
    // code below tightens its mode instead.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600); // whatever the umask took away from the owner
        ::close(fd);
        return;
    }
    struct stat info {};
    // The mode is changed only for a regular file whose permission bits differ from 0600.
    if (::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & 0777) != 0600)
        ::chmod(path.constData(), 0600);
}

// A store QSettings cannot read would be replaced by the next write: it is renamed aside
// with a ".damaged-" suffix first, and the user is told once per file and run.
void setAsideDamaged(const QString &file)
{
    static QSet<QString> told;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    // When the stamped name is taken, "-2", "-3" and so on are appended until an unused name is
    // found.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    QFile damaged(file);
    const bool renamed = damaged.rename(aside);
    // The rename is tried on every call; only the warning is limited to once per path in a run.
    if (told.contains(file))
        return;
    told.insert(file);
    if (renamed)
        ShowWarning(QStringLiteral("Файл настроек %1 не читается. Он сохранён как %2, "
                                   "настройки начаты заново.")
                        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(aside)));
    else
        ShowWarning(QStringLiteral("Файл настроек %1 не читается и не может быть отложен: %2")
                        .arg(QDir::toNativeSeparators(file), damaged.errorString()));
}

} // namespace

RegistryStore::RegistryStore()
{
    const QString file = storeFile();
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // Only a file that exists and fails to parse is set aside; a missing file is simply created on
    // the first write.
    if (m_settings->status() != QSettings::NoError && QFileInfo::exists(file)) {
        // The damaged store's QSettings is destroyed before the rename, so no object still refers
        // to the file when the fresh one opens it.
        m_settings.reset();
        setAsideDamaged(file);
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
}

RegistryStore::~RegistryStore()
{
    closeKey();
}

void RegistryStore::prepareWrite()
{
    // The file preparation runs at most once in an object's life, just before its first write.
    if (m_prepared)
        return;
    prepareStoreFile(m_settings->fileName());
    m_prepared = true;
}

QString RegistryStore::storeFile()
{
    // On Linux this is $XDG_CONFIG_HOME, usually ~/.config, so the store lives at
    // ~/.config/Veltar/registry.ini.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Veltar/registry.ini");
}

QString RegistryStore::absolute(const QString &key) const
{
    // A relative key with no open key resolves from the root. With "Software/Veltar" open, "Forms"
    // gives "Software/Veltar/Forms", and "\" alone gives the empty root group.
    if (key.startsWith(QLatin1Char('\\')) || m_current.isEmpty())
        return toGroup(key);
    return joinKey(m_current, toGroup(key));
}

bool RegistryStore::keyExists(const QString &key) const
{
    const QString group = absolute(key);
    // The root always exists.
    if (group.isEmpty())
        return true;
    // For a top-level group such as "Software", the parent is empty, and beginGroup on it lists
    // the root's groups.
    const QString parent = group.section(QLatin1Char('/'), 0, -2);
    const QString last = group.section(QLatin1Char('/'), -1);
    m_settings->beginGroup(parent);
    const bool found = m_settings->childGroups().contains(last);
    m_settings->endGroup();
    return found;
}

bool RegistryStore::openKey(const QString &key, bool canCreate)
{
    const QString group = absolute(key);
    if (!keyExists(key)) {
        if (!canCreate)
            return false;
        prepareWrite();
        // The marker's full path makes QSettings create every missing parent group as well.
        m_settings->setValue(joinKey(group, keyMarker), QString());
    }
    // Opening the root returns true but leaves m_current empty, so no key counts as open and
    // writes will throw.
    m_current = group;
    return true;
}

bool RegistryStore::openKeyReadOnly(const QString &key)
{
    return openKey(key, false);
}

void RegistryStore::closeKey()
{
    m_current.clear();
    // Flushes the writes made since the last sync to the file.
    m_settings->sync();
}

QString RegistryStore::currentPath() const
{
    if (m_current.isEmpty())
        return {};
    QStringList parts;
    for (const QString &part : m_current.split(QLatin1Char('/')))
        parts << decodeName(part);
    // "Software/Veltar%2FX" comes back as "\Software\Veltar/X".
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

bool RegistryStore::valueExists(const QString &name) const
{
    // With no key open this is false, so deleteValue then also returns false.
    return !m_current.isEmpty() && m_settings->contains(joinKey(m_current, encodeName(name)));
}

QStringList RegistryStore::valueNames() const
{
    QStringList names;
    // With no key open, beginGroup on the empty name lists the root's own entries.
    m_settings->beginGroup(m_current);
    for (const QString &key : m_settings->childKeys())
        if (key != keyMarker)
            names << decodeName(key);
    m_settings->endGroup();
    return names;
}

QStringList RegistryStore::subKeyNames() const
{
    QStringList names;
    m_settings->beginGroup(m_current);
    for (const QString &group : m_settings->childGroups())
        names << decodeName(group);
    m_settings->endGroup();
    return names;
}

namespace {

QVariant readRaw(const QSettings &settings, const QString &group, const QString &name)
{
    const QString key = joinKey(group, encodeName(name));
    // With no key open, every read throws the same not-found error as a missing value.
    if (group.isEmpty() || !settings.contains(key))
        throw RegistryError(QStringLiteral("Значение \"%1\" не найдено").arg(name));
    return settings.value(key);
}

[[noreturn]] void wrongType(const QString &name)
{
    throw RegistryError(QStringLiteral("Значение \"%1\" имеет другой тип").arg(name));
}

} // namespace

int RegistryStore::readInteger(const QString &name) const
{
    bool ok = false;
    // INI values come back as text, so "12" gives 12, while "12.5" or "abc" is a type error.
    const int value = readRaw(*m_settings, m_current, name).toString().toInt(&ok);
    if (!ok)
        wrongType(name);
    return value;
}

bool RegistryStore::readBool(const QString &name) const
{
    const QString text = readRaw(*m_settings, m_current, name).toString();
    // Accepts the "true"/"false" that QSettings writes for a bool, and any integer as well: "0" is
    // false, "7" is true.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        wrongType(name);
    return value != 0;
}

QString RegistryStore::readString(const QString &name) const
{
    const QVariant value = readRaw(*m_settings, m_current, name);
    // A value written by writeBinary comes back as a QByteArray and is refused here, just as
    // readBinary refuses text.
    if (value.typeId() == QMetaType::QByteArray)
        wrongType(name);
    return value.toString();
}

QByteArray RegistryStore::readBinary(const QString &name) const
{
    const QVariant value = readRaw(*m_settings, m_current, name);
    if (value.typeId() != QMetaType::QByteArray)
        wrongType(name);
    return value.toByteArray();
}

namespace {

void requireOpen(const QString &current)
{
    if (current.isEmpty())
        throw RegistryError(QStringLiteral("Раздел настроек не открыт"));
}

} // namespace

void RegistryStore::write(const QString &name, const QVariant &value)
{
    // Writing requires an open key; openKey on the root does not count as one.
    requireOpen(m_current);
    prepareWrite();
    m_settings->setValue(joinKey(m_current, encodeName(name)), value);
}

void RegistryStore::writeInteger(const QString &name, int value)
{
    write(name, value);
}

void RegistryStore::writeBool(const QString &name, bool value)
{
    write(name, value);
}

void RegistryStore::writeString(const QString &name, const QString &value)
{
    write(name, value);
}

void RegistryStore::writeBinary(const QString &name, const QByteArray &value)
{
    write(name, value);
}

bool RegistryStore::deleteValue(const QString &name)
{
    if (!valueExists(name))
        return false;
    prepareWrite();
    m_settings->remove(joinKey(m_current, encodeName(name)));
    return true;
}

bool RegistryStore::deleteKey(const QString &key)
{
    const QString group = absolute(key);
    if (group.isEmpty() || !keyExists(key))
        return false;
    prepareWrite();
    m_settings->remove(group);
    // The "/" in the test keeps deleting "A" from closing an open key "Ab"; the open key is
    // cleared only when it is the deleted key or lies below it.
    if (m_current == group || m_current.startsWith(group + QLatin1Char('/')))
        m_current.clear();
    // The deletion is written to disk at once, not left for closeKey.
    m_settings->sync();
    return true;
}
