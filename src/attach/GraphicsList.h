#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// The kinds of picture the program reads; each names the image reader that decodes it.
enum class PictureKind { Icon, Bitmap, Jpeg, Gif, Png };

// A picture as it is stored: the complete file it was loaded from, with its kind and the
// image decoded from those bytes once.
struct TPicture {
    PictureKind Kind = PictureKind::Bitmap;
    QByteArray Bytes;
    QImage Image;
};

struct TGraphicInfo {
    PictureKind Kind;
    QString Extension; // lower case, with its point
    QString Description;
};

// The one picture-format registry of the run: file extensions (letter case ignored) to
// picture kinds, and the file dialogs' filters built from them in registration order.
class TGraphicsList {
public:
    // A file larger than this is refused before it is read.
    static constexpr qint64 MaxFileSize = 20 * 1024 * 1024;

    TGraphicsList();

    // Registering an extension that is already present does nothing.
    void Register(PictureKind kind, const QString &extension, const QString &description);
    const std::vector<TGraphicInfo> &Entries() const { return m_entries; }

    std::optional<PictureKind> ClassOf(const QString &extension) const;
    // None when the extension is not registered or the bytes do not decode as its kind.
    std::optional<TPicture> LoadFromStream(const QByteArray &bytes, const QString &extension) const;
    // The same decode, scaled down to fit within `bounds` while reading where the format
    // allows it (a JPEG is decoded at a fraction of its size): for previews.
    QImage LoadPreview(const QByteArray &bytes, const QString &extension,
                       const QSize &bounds) const;

    struct FileResult {
        std::optional<TPicture> Picture;
        QString Error; // why there is no picture: "Формат не поддерживается" or the file's trouble
    };
    // Reads the file by its extension; a file over MaxFileSize is not read at all.
    FileResult LoadFromFile(const QString &fileName) const;

    QString OpenFilter() const;
    QString SaveFilter(PictureKind kind) const;
    QString DefaultExtension(PictureKind kind) const;

private:
    std::vector<TGraphicInfo> m_entries;
};

TGraphicsList &GraphicsList();

// The extension of a file name with its point, in the letter case of the name; empty when
// the name has none.
QString FileExtension(const QString &fileName);
