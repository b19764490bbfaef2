#pragma once
// A fresh catalogue logged in as user 1 with a few books, and small picture files written by
// Qt's own writers into the session's folder.
#include "CatalogueSession.h"
#include "platform/ui/DialogRunner.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>

namespace attachtest {

inline const char *booksSql = R"(
insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия');
insert into hl_Books (id, ID_Category, Name, Autor) values
  (1, 1, 'Война и мир', 'Толстой'), (2, 1, 'Анна Каренина', 'Толстой'),
  (3, 2, 'Стихи', 'Пушкин');
)";

constexpr int BooksTable = 2533;

// A picture with some structure, so that every format has something to encode.
inline QImage sampleImage(int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(128, 0, 0));
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, QColor(0, 0, 128));
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt reads GIF but does not write it: a 1x1 picture by hand.
inline QByteArray tinyGif()
{
    static const unsigned char gif[] = {
        'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff,
        0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char *>(gif), int(sizeof gif));
}

struct Fixture : testsupport::CatalogueSession {
    Fixture() : CatalogueSession(booksSql)
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ConnectInfo.Login = QStringLiteral("Admin");
    }
    ~Fixture() { setDialogHandler({}); }

    // Writes bytes to a file of that name in the session's folder; returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = file.folder() + QLatin1Char('/') + name;
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }
    QByteArray readFile(const QString &path)
    {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }
};

} // namespace attachtest
