#include "TestDatabase.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {

TestDatabase::TestDatabase()
{
    m_path = m_dir.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(QStringLiteral(LUMBREL_TEST_DB), m_path))
        throw std::runtime_error("cannot copy the test catalogue template");
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

QString TestDatabase::connectionString() const
{
    return QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(m_path);
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(LUMBREL_SOURCE_DIR "/") + relative;
}

} // namespace testsupport
