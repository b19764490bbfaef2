/*
 * Fills a .docx or .odt template and hands the filled copy to the desktop. OpenTemplate reads the
 * archive's text parts into m_parts and picks the flavour. Replace rewrites those parts in memory
 * and marks in m_changed the ones where something was replaced. Show copies the template under a
 * fresh name in the cache folder, writes only the marked parts into the copy and opens it.
 * CloseDocument resets the state the three share, and OpenTemplate calls it first, so a failed
 * open always leaves the document closed. The opener Show uses is one process-wide function that
 * setDocumentOpener can replace.
 */
#include "ExportWord.h"

#include "platform/messages/Messages.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A function-local static, made on first use; it stays empty until setDocumentOpener assigns it.
DocumentOpener &opener()
{
    static DocumentOpener installed;
    return installed;
}

bool openDocument(const QUrl &url)
{
    // An empty std::function tests false, so without an installed opener the URL goes to the
    // desktop services.
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

// A document of the older binary formats: the compound-file signature of .doc, or a .doc
// that is not an archive at all (an RTF saved under that name). A .docx misnamed .doc is
// judged by its content and filled.
bool isLegacyDocument(const QString &path)
{
    // An unreadable file counts as not legacy; the archive read in OpenTemplate then fails and
    // reports the open error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than 8 bytes gives a shorter head, which never equals the signature.
    const QByteArray head = file.read(8);
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return true;
    // Only a non-archive named .doc counts here; a non-archive named .docx passes and fails later
    // as a ZipError.
    return !head.startsWith("PK") &&
           QFileInfo(path).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0;
}

} // namespace

void setDocumentOpener(DocumentOpener opener_)
{
    opener() = std::move(opener_);
}

QString TWordExport::OutputFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/documents");
}

void TWordExport::CloseDocument()
{
    m_open = false;
    m_parts.clear();
    m_changed.clear();
}

void TWordExport::OpenTemplate()
{
    CloseDocument();
    if (!QFileInfo(FileName).isFile()) {
        ShowWarning(QStringLiteral("Указанный файл не найден!"));
        return;
    }
    if (isLegacyDocument(FileName)) {
        ShowWarning(QStringLiteral("Шаблон в формате .doc не поддерживается: сохраните его в "
                                   "текстовом редакторе как документ .docx или .odt."));
        return;
    }
    try {
        // The Word body is looked for first, so an archive holding both bodies is filled as
        // WordXml.
        const QStringList names = output::ZipEntryNames(FileName);
        if (names.contains(QStringLiteral("word/document.xml")))
            m_flavour = output::DocumentFlavour::WordXml;
        else if (names.contains(QStringLiteral("content.xml")))
            m_flavour = output::DocumentFlavour::OpenDocument;
        else
            throw output::ZipError(QStringLiteral("no document body"));
        // Only the text parts are kept in memory; every other entry stays in the template and
        // reaches the copy through the file copy in Show.
        for (const QString &name : names)
            if (output::IsTextPart(m_flavour, name))
                m_parts.push_back({name, output::ReadZipEntry(FileName, name)});
        // m_changed runs parallel to m_parts, index for index, all false until Replace marks a
        // part.
        m_changed.assign(m_parts.size(), false);
        m_open = true;
    } catch (const output::ZipError &) {
        // m_open is still false here, so the document stays closed and Replace and Show refuse to
        // work.
        m_parts.clear();
        ShowWarning(QStringLiteral("Ошибка при открытии шаблона!"));
    }
}

void TWordExport::Replace(const QStringList &names, const QStringList &values)
{
    if (names.size() != values.size()) {
        ShowWarning(QStringLiteral("Длина массивов не совпадает!"));
        return;
    }
    if (!m_open) {
        ShowWarning(QStringLiteral("Документ не открыт!"));
        return;
    }
    std::vector<output::Placeholder> placeholders;
    placeholders.reserve(size_t(names.size()));
    // One leading "@" is dropped, so "@Name" and "Name" both become the placeholder "Name".
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        placeholders.push_back(
            {name.startsWith(QLatin1Char('@')) ? name.mid(1) : name, values.at(i)});
    }
    // Every part gets every placeholder. A part once marked changed stays marked over later calls,
    // even if a later call replaces nothing in it.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        int replaced = 0;
        m_parts[i].data = output::FillXml(m_parts[i].data, m_flavour, placeholders, &replaced);
        if (replaced > 0)
            m_changed[i] = true;
    }
}

// Builds "<template stem> <timestamp>.<suffix>" in OutputFolder, then tries " (2)", " (3)" and so
// on until the name is free, for two fills within the same second.
QString TWordExport::freeName() const
{
    const QFileInfo info(FileName);
    const QString stem =
        info.completeBaseName() + QStringLiteral(" ") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString folder = OutputFolder();
    QString path = folder + QLatin1Char('/') + stem + QLatin1Char('.') + info.suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1).").arg(n) + info.suffix();
    return path;
}

void TWordExport::Show()
{
    if (!m_open)
        return;
    const QString target = freeName();
    try {
        if (!QDir().mkpath(OutputFolder()))
            throw output::ZipError(OutputFolder() + QStringLiteral(": folder not writable"));
        // Clears whatever sits at the name, because the file copy below does not overwrite.
        QFile::remove(target);
        if (!QFile::copy(FileName, target))
            throw output::ZipError(target + QStringLiteral(": ") +
                                   QStringLiteral("cannot copy the template"));
        // A copy of a read-only template is read-only too.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        // Only parts with at least one replacement are rewritten; an untouched template gives a
        // plain copy.
        std::vector<output::ZipEntry> changed;
        for (size_t i = 0; i < m_parts.size(); ++i)
            if (m_changed[i])
                changed.push_back(m_parts[i]);
        if (!changed.empty())
            output::ReplaceZipEntries(target, changed);
        // Opened as the design wants it: closing it asks nothing unless the user edits, and
        // changes go to a new file.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser);
    } catch (const output::ZipError &error) {
        // The partly written copy is removed so that no half-filled document is left in the cache
        // folder.
        QFile::remove(target);
        ShowWarning(QStringLiteral("Не удалось записать заполненный документ: ") +
                    QString::fromUtf8(error.what()));
        return;
    }
    // Recorded once the file is written, even if no program then opens it.
    m_filled = target;
    if (!openDocument(QUrl::fromLocalFile(target)))
        ShowWarning(QStringLiteral("Не удалось открыть документ в текстовом редакторе: ") + target);
}
