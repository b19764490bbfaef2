// The picture format registry: lookups, filters, and reading files by their extension.
#include "AttachFixture.h"
#include "TestRunner.h"
#include "attach/GraphicsList.h"

#include <QtTest>

using namespace attachtest;

class TestGraphicsList : public QObject {
    Q_OBJECT
private slots:
    // Checks the exact filter texts, which pair a description with a pattern and separate every
    // piece with '|'.
    void filtersKeepTheDesignedOrderWithPngLast()
    {
        const TGraphicsList list;
        // The open filter begins with one combined entry naming every registered pattern, then one
        // description and pattern pair per extension in the registry's order, so a reordered or
        // added entry changes this text.
        QCOMPARE(list.OpenFilter(),
                 QStringLiteral("All(*.ico,*.bmp,*.jpg,*.jpeg,*.gif,*.png)|"
                                "*.ico;*.bmp;*.jpg;*.jpeg;*.gif;*.png"
                                "|Icons (*.ico) | *.ico|Bitmaps (*.bmp) | *.bmp"
                                "|Jpeg Images (*.jpg) | *.jpg|Jpeg Images (*.jpeg) | *.jpeg"
                                "|GIF Images (*.gif) | *.gif|PNG Images (*.png) | *.png"));
        // A kind with two extensions gets both pairs in one save filter, and its default extension
        // is the first of them, .jpg.
        QCOMPARE(list.SaveFilter(PictureKind::Jpeg),
                 QStringLiteral("Jpeg Images (*.jpg) | *.jpg|Jpeg Images (*.jpeg) | *.jpeg"));
        QCOMPARE(list.SaveFilter(PictureKind::Icon), QStringLiteral("Icons (*.ico) | *.ico"));
        QCOMPARE(list.DefaultExtension(PictureKind::Jpeg), QStringLiteral(".jpg"));
        QCOMPARE(list.DefaultExtension(PictureKind::Png), QStringLiteral(".png"));
    }

    void registeringAPresentExtensionDoesNothing()
    {
        TGraphicsList list;
        const size_t before = list.Entries().size();
        // Register matches extensions without regard to case: .JPG finds the present .jpg, so the
        // count stays the same and .jpg still belongs to Jpeg rather than to the Bitmap kind
        // offered here.
        list.Register(PictureKind::Bitmap, QStringLiteral(".JPG"), QStringLiteral("Other"));
        QCOMPARE(list.Entries().size(), before);
        QCOMPARE(list.ClassOf(QStringLiteral(".jpg")), std::optional(PictureKind::Jpeg));
        // A new extension is appended last and kept in lower case, .DIB as .dib, and Bitmap's save
        // filter then lists it after .bmp.
        list.Register(PictureKind::Bitmap, QStringLiteral(".DIB"), QStringLiteral("Bitmaps"));
        QCOMPARE(list.Entries().back().Extension, QStringLiteral(".dib"));
        QCOMPARE(list.SaveFilter(PictureKind::Bitmap),
                 QStringLiteral("Bitmaps (*.bmp) | *.bmp|Bitmaps (*.dib) | *.dib"));
    }

    void lookupIgnoresLetterCase_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("kind"); // -1 none
        QTest::newRow("upper JPG") << ".JPG" << int(PictureKind::Jpeg);
        QTest::newRow("jpeg") << ".jpeg" << int(PictureKind::Jpeg);
        QTest::newRow("mixed Gif") << ".Gif" << int(PictureKind::Gif);
        QTest::newRow("ico") << ".ico" << int(PictureKind::Icon);
        QTest::newRow("png") << ".png" << int(PictureKind::Png);
        // The point is part of the extension: .tif is simply unregistered, while jpg without its
        // point and the empty string find nothing either.
        QTest::newRow("tiff") << ".tif" << -1;
        QTest::newRow("no point") << "jpg" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void lookupIgnoresLetterCase()
    {
        QFETCH(QString, extension);
        QFETCH(int, kind);
        const std::optional<PictureKind> found = GraphicsList().ClassOf(extension);
        // An empty optional becomes -1 so the found kind and the expected one compare as plain
        // ints.
        QCOMPARE(found ? int(*found) : -1, kind);
    }

    void filesLoadByTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: loads
        const QImage image = sampleImage();
        // The one message expected for every refusal below, whether the extension is unknown or
        // absent or the bytes don't decode.
        const QString unsupported = QStringLiteral("Формат не поддерживается");
        QTest::newRow("upper-case JPG") << "COVER.JPG" << encoded(image, "JPG") << QString();
        QTest::newRow("png") << "shot.png" << encoded(image, "PNG") << QString();
        QTest::newRow("bmp") << "a.bmp" << encoded(image, "BMP") << QString();
        QTest::newRow("ico") << "a.ico" << encoded(image.scaled(32, 32), "ICO") << QString();
        QTest::newRow("gif") << "a.gif" << tinyGif() << QString();
        QTest::newRow("unregistered tif") << "a.tif" << encoded(image, "PNG") << unsupported;
        QTest::newRow("no extension") << "cover" << encoded(image, "JPG") << unsupported;
        // Decoding follows the name, not the content: PNG bytes named .jpg are refused rather than
        // recognised.
        QTest::newRow("png bytes named jpg") << "a.jpg" << encoded(image, "PNG") << unsupported;
        QTest::newRow("garbage") << "a.bmp" << QByteArray("not a picture") << unsupported;
        QTest::newRow("empty file") << "a.gif" << QByteArray() << unsupported;
    }
    void filesLoadByTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        Fixture f;
        // The file is written into the fixture's folder, so LoadFromFile reads a real file from
        // disk.
        const QString path = f.writeFile(name, bytes);
        const TGraphicsList::FileResult result = GraphicsList().LoadFromFile(path);
        QCOMPARE(result.Error, error);
        // A result holds a picture exactly when its error is empty, never both and never neither.
        QCOMPARE(result.Picture.has_value(), error.isEmpty());
        if (result.Picture) {
            QCOMPARE(result.Picture->Bytes, bytes); // the complete file, as it was
            QVERIFY(!result.Picture->Image.isNull());
            // FileExtension gives the name from its last point with the case kept, so COVER.JPG
            // gives .JPG.
            QCOMPARE(FileExtension(path), name.mid(name.lastIndexOf(QLatin1Char('.'))));
        }
    }

    void aFileTooLargeOrMissingIsRefusedWithItsReason()
    {
        Fixture f;
        const QString big = f.writeFile(QStringLiteral("huge.jpg"), encoded(sampleImage(), "JPG"));
        // One byte past MaxFileSize is enough to be refused, and the refusal's message names the
        // 20 МБ limit.
        QVERIFY(QFile::resize(big, TGraphicsList::MaxFileSize + 1));
        TGraphicsList::FileResult result = GraphicsList().LoadFromFile(big);
        QVERIFY(!result.Picture);
        QVERIFY2(result.Error.contains(QStringLiteral("20 МБ")), qPrintable(result.Error));

        // A path that was never written; the error for it must quote the path itself.
        const QString missing = f.file.folder() + QStringLiteral("/gone.jpg");
        result = GraphicsList().LoadFromFile(missing);
        QVERIFY(!result.Picture);
        QVERIFY2(result.Error.contains(missing), qPrintable(result.Error));
    }

    void previewsAreDecodedSmall()
    {
        const QByteArray jpeg = encoded(sampleImage(1600, 1200), "JPG");
        const QImage preview =
            GraphicsList().LoadPreview(jpeg, QStringLiteral(".jpg"), QSize(200, 200));
        // LoadPreview fits the picture inside the box keeping its proportions: 1600×1200 in
        // 200×200 scales by 1/8 to 200×150.
        QCOMPARE(preview.size(), QSize(200, 150));
        // A small picture is not enlarged; an unreadable one gives none.
        QCOMPARE(
            GraphicsList().LoadPreview(tinyGif(), QStringLiteral(".GIF"), QSize(200, 200)).size(),
            QSize(1, 1));
        // Bytes that don't decode give a null image rather than an error text.
        QVERIFY(
            GraphicsList().LoadPreview("junk", QStringLiteral(".jpg"), QSize(200, 200)).isNull());
        // LoadFromStream decodes by the extension it is given, so .tif yields nothing even for
        // valid JPEG bytes.
        QVERIFY(GraphicsList().LoadFromStream(jpeg, QStringLiteral(".tif")) == std::nullopt);
    }
};

LUMBREL_TEST(TestGraphicsList)
#include "tst_graphics_list.moc"
