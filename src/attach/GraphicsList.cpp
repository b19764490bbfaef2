/*
 * Maps file extensions to picture kinds and turns stored bytes into images, with the kind rather
 * than the content choosing the decoder. The constructor registers extensions in order. That order
 * decides which entry wins a duplicate, which extension is the default for a kind, and how the
 * dialog filters are ordered. Loading from a file checks the extension, opens the file, limits its
 * size, reads and decodes it, then returns either a picture or a message in Russian. One shared
 * list is reached through GraphicsList().
 */
#include "GraphicsList.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

namespace {

const char *readerFormat(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Icon:
        return "ico";
    case PictureKind::Bitmap:
        return "bmp";
    case PictureKind::Jpeg:
        return "jpeg";
    case PictureKind::Gif:
        return "gif";
    case PictureKind::Png:
        return "png";
    }
    // This is reached only for a value outside the enumeration, and the reader is then given an
    // empty format name.
    return "";
}

QImage decode(const QByteArray &bytes, PictureKind kind, const QSize &bounds)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The kind decides, as the extension did when the picture was stored: no sniffing.
    QImageReader reader(&buffer, readerFormat(kind));
    reader.setDecideFormatFromContent(false);
    if (bounds.isValid()) {
        const QSize size = reader.size();
        // Pictures only shrink, keeping their proportions: 4000x3000 in 400x400 bounds decodes at
        // 400x300, while 300x200 stays as it is. Invalid bounds decode at full size.
        if (size.isValid() && (size.width() > bounds.width() || size.height() > bounds.height()))
            reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    return image;
}

} // namespace

TGraphicsList::TGraphicsList()
{
    Register(PictureKind::Icon, QStringLiteral(".ico"), QStringLiteral("Icons"));
    Register(PictureKind::Bitmap, QStringLiteral(".bmp"), QStringLiteral("Bitmaps"));
    Register(PictureKind::Jpeg, QStringLiteral(".jpg"), QStringLiteral("Jpeg Images"));
    // Two extensions share the Jpeg kind, and .jpg, registered first, is the one DefaultExtension
    // returns.
    Register(PictureKind::Jpeg, QStringLiteral(".jpeg"), QStringLiteral("Jpeg Images"));
    Register(PictureKind::Gif, QStringLiteral(".gif"), QStringLiteral("GIF Images"));
    // Phone photos and screenshots: a refused PNG would surprise every user.
    Register(PictureKind::Png, QStringLiteral(".png"), QStringLiteral("PNG Images"));
}

void TGraphicsList::Register(PictureKind kind, const QString &extension, const QString &description)
{
    const QString lower = extension.toLower();
    // Extensions compare lower-cased, so a later ".JPG" is dropped as a duplicate and the first
    // registration stands.
    if (ClassOf(lower))
        return;
    m_entries.push_back({kind, lower, description});
}

std::optional<PictureKind> TGraphicsList::ClassOf(const QString &extension) const
{
    const QString lower = extension.toLower();
    for (const TGraphicInfo &entry : m_entries)
        if (entry.Extension == lower)
            return entry.Kind;
    return std::nullopt;
}

std::optional<TPicture> TGraphicsList::LoadFromStream(const QByteArray &bytes,
                                                      const QString &extension) const
{
    const std::optional<PictureKind> kind = ClassOf(extension);
    if (!kind || bytes.isEmpty())
        return std::nullopt;
    QImage image = decode(bytes, *kind, {});
    if (image.isNull())
        return std::nullopt;
    // The picture keeps the original bytes along with the decoded image. Empty bytes, an unknown
    // extension or undecodable data give no picture.
    return TPicture{*kind, bytes, std::move(image)};
}

QImage TGraphicsList::LoadPreview(const QByteArray &bytes, const QString &extension,
                                  const QSize &bounds) const
{
    const std::optional<PictureKind> kind = ClassOf(extension);
    if (!kind || bytes.isEmpty())
        return {};
    // A null image stands for every failure here.
    return decode(bytes, *kind, bounds);
}

TGraphicsList::FileResult TGraphicsList::LoadFromFile(const QString &fileName) const
{
    const QString unsupported = QStringLiteral("Формат не поддерживается");
    // The extension is checked before the file is opened, so an unlisted format is never read. A
    // decode failure later gives the same message.
    if (!ClassOf(FileExtension(fileName)))
        return {std::nullopt, unsupported};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt,
                QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString())};
    // The size is checked before the whole file is read, and the message gives the limit in whole
    // megabytes by integer division.
    if (file.size() > MaxFileSize)
        return {std::nullopt, QStringLiteral("Файл %1 больше %2 МБ: такое изображение не "
                                             "сохраняется")
                                  .arg(fileName)
                                  .arg(MaxFileSize / (1024 * 1024))};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {
            std::nullopt,
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, file.errorString())};
    std::optional<TPicture> picture = LoadFromStream(bytes, FileExtension(fileName));
    if (!picture)
        return {std::nullopt, unsupported};
    return {std::move(picture), {}};
}

QString TGraphicsList::OpenFilter() const
{
    QStringList listed, masks;
    for (const TGraphicInfo &entry : m_entries) {
        listed << QLatin1Char('*') + entry.Extension;
        masks << QLatin1Char('*') + entry.Extension;
    }
    // With only .ico and .bmp registered, this gives "All(*.ico,*.bmp)|*.ico;*.bmp|Icons (*.ico) |
    // *.ico|Bitmaps (*.bmp) | *.bmp".
    QString filter = QStringLiteral("All(") + listed.join(QLatin1Char(',')) + QStringLiteral(")|") +
                     masks.join(QLatin1Char(';'));
    for (const TGraphicInfo &entry : m_entries)
        filter += QLatin1Char('|') + entry.Description + QStringLiteral(" (*") + entry.Extension +
                  QStringLiteral(") | *") + entry.Extension;
    return filter;
}

QString TGraphicsList::SaveFilter(PictureKind kind) const
{
    QString filter;
    for (const TGraphicInfo &entry : m_entries)
        if (entry.Kind == kind)
            filter += QLatin1Char('|') + entry.Description + QStringLiteral(" (*") +
                      entry.Extension + QStringLiteral(") | *") + entry.Extension;
    // Drops the bar in front of the first pair; a kind with no entries gives an empty filter.
    return filter.mid(1);
}

QString TGraphicsList::DefaultExtension(PictureKind kind) const
{
    for (const TGraphicInfo &entry : m_entries)
        if (entry.Kind == kind)
            return entry.Extension;
    return {};
}

TGraphicsList &GraphicsList()
{
    static TGraphicsList list;
    return list;
}

QString FileExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    // Only the part after the last dot is taken, with its case kept, so "scan.tar.PNG" gives
    // ".PNG" and ClassOf lower-cases it later. A name without a suffix gives an empty string,
    // which matches no entry.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}
