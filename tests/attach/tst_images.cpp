// The images panel and the picture editor, through their windows; file choices and answers
// come through the message seam.
#include "AttachFixture.h"
#include "RefusingTrigger.h"
#include "TestRunner.h"
#include "attach/GraphicsList.h"
#include "attach/PictureView.h"
#include "attach/f_ImageEdit.h"
#include "attach/f_Images.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace attachtest;

namespace {

// Reads one _Images row as a comma-joined text of table_id, line_id, extension, description and
// Del, so a whole row is checked in one comparison; coalesce turns a NULL description into an
// empty field, since joining a NULL with || would make the whole text NULL.
QString imageRow(Fixture &f, qint64 id)
{
    return f
        .scalar(QStringLiteral("select table_id || ',' || line_id || ',' || Extension || ',' || "
                               "coalesce(Description, '') || ',' || Del from _Images where id = %1")
                    .arg(id))
        .toString();
}

// Returns the raw Img blob so a test can compare the stored picture byte for byte with the file it
// came from.
QByteArray storedBytes(Fixture &f, qint64 id)
{
    return f.scalar(QStringLiteral("select Img from _Images where id = %1").arg(id)).toByteArray();
}

// Writes the enabled state of add, edit, delete and view as four 0/1 digits in that order; "1000"
// means only adding is possible.
QString availability(const TFormImages &images)
{
    QString text;
    for (const QAction *action : {images.actAdd, images.actEdit, images.actDelete, images.actView})
        text += action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// The editor as a user meets it: shown, it asks for a file by itself.
int showAndWaitForLoad(QDialog &dialog)
{
    dialog.show();
    // Running pending events after show lets any work the editor starts on showing, such as asking
    // for and loading a file, finish before the handler inspects it.
    QCoreApplication::processEvents();
    return 0;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT
private slots:
    void addChangeViewAndDeleteThroughThePanel()
    {
        Fixture f;
        const QByteArray jpeg = encoded(sampleImage(), "JPG");
        const QByteArray png = encoded(sampleImage(30, 20), "PNG");
        const QString jpegPath = f.writeFile(QStringLiteral("COVER.JPG"), jpeg);
        const QString pngPath = f.writeFile(QStringLiteral("back.png"), png);
        TFormImages images;
        // Bound to a record with no pictures yet, so only adding may be enabled.
        images.Bind(BooksTable, 2);
        QCOMPARE(availability(images), QStringLiteral("1000"));

        // Adding: the editor opens the file dialog itself; the picture is stored as typed.
        f.messages.fileNames.enqueue(jpegPath);
        // The handler stands in for the modal run of the dialog the panel opens, and its return
        // value is taken as that dialog's result.
        setDialogHandler([&](QDialog &dialog) {
            auto &editor = static_cast<TFormImageEdit &>(dialog);
            showAndWaitForLoad(editor);
            // If the queued file did not load there is nothing to store, so the dialog is refused.
            if (!editor.Picture())
                return int(QDialog::Rejected);
            editor.edDescription->setText(QStringLiteral("Обложка"));
            // OkClicked sets the dialog's result; the editor is hidden again before that result is
            // handed back.
            editor.OkClicked();
            editor.hide();
            return editor.result();
        });
        images.actAdd->trigger();
        // The editor asked for exactly one file, using the open filter of the shared graphics
        // list.
        QCOMPARE(f.messages.filters, QStringList{GraphicsList().OpenFilter()});
        QCOMPARE(images.Model()->rowCount(), 1);
        QVERIFY(!images.Model()->Preview(0).isNull());
        const qint64 id = f.scalar(QStringLiteral("select max(id) from _Images")).toLongLong();
        // The extension is stored as the file had it, upper case kept: COVER.JPG gives .JPG, and
        // Del 0 marks a live row.
        QCOMPARE(imageRow(f, id), QStringLiteral("2533,2,.JPG,Обложка,0"));
        QCOMPARE(storedBytes(f, id), jpeg);
        QCOMPARE(availability(images), QStringLiteral("1111"));

        // Changing: no file dialog on showing; a new picture replaces the old in place.
        f.messages.fileNames.enqueue(pngPath);
        setDialogHandler([&](QDialog &dialog) {
            auto &editor = static_cast<TFormImageEdit &>(dialog);
            // Showing the editor for a change must not take a file name from the queue; the check
            // below proves it by the filter count.
            showAndWaitForLoad(editor);
            editor.hide();
            // Only the adding asked for a file so far.
            if (f.messages.filters.size() != 1 ||
                editor.edDescription->text() != QStringLiteral("Обложка") || !editor.Picture())
                return int(QDialog::Rejected);
            // LoadPicture takes the queued back.png; saving then rewrites the same row, so the
            // count stays 1 while extension, description and bytes all change.
            editor.LoadPicture();
            editor.edDescription->setText(QStringLiteral("Задняя сторона"));
            editor.OkClicked();
            return editor.result();
        });
        images.actEdit->trigger();
        // The queue is empty again, so only the explicit LoadPicture consumed the png path.
        QCOMPARE(f.messages.fileNames.size(), 0);
        QCOMPARE(f.scalar(QStringLiteral("select count(*) from _Images")).toInt(), 1);
        QCOMPARE(imageRow(f, id), QStringLiteral("2533,2,.png,Задняя сторона,0"));
        QCOMPARE(storedBytes(f, id), png);

        // Viewing: nothing can be changed and nothing is written.
        bool viewOnly = false;
        setDialogHandler([&](QDialog &dialog) {
            auto &editor = static_cast<TFormImageEdit &>(dialog);
            // View mode is recognised by a disabled description, hidden buttons and disabled load
            // and save actions, while the picture itself is still loaded.
            viewOnly = !editor.edDescription->isEnabled() && editor.panButtons->isHidden() &&
                       !editor.actLoad->isEnabled() && !editor.actSave->isEnabled() &&
                       editor.Picture().has_value();
            return int(QDialog::Accepted);
        });
        images.actView->trigger();
        QVERIFY(viewOnly);
        QCOMPARE(imageRow(f, id), QStringLiteral("2533,2,.png,Задняя сторона,0"));

        // Deleting keeps the row, marked.
        images.actDelete->trigger();
        // Deleting sets Del to -1 rather than removing the row; the model drops it from the list,
        // so only adding stays enabled.
        QCOMPARE(images.Model()->rowCount(), 0);
        QCOMPARE(imageRow(f, id), QStringLiteral("2533,2,.png,Задняя сторона,-1"));
        QCOMPARE(availability(images), QStringLiteral("1000"));
        // No message was shown at any point of the add, change, view and delete sequence.
        QVERIFY(f.messages.messages.isEmpty());
    }

    void availabilityFollowsReadOnlyAndRows_data()
    {
        QTest::addColumn<int>("lineId");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("enabled"); // add, change, delete, view
        QTest::newRow("pictures") << 1 << false << "1111";
        QTest::newRow("pictures, read-only") << 1 << true << "0001";
        QTest::newRow("none") << 3 << false << "1000";
        // A lineId of -1 also binds the table as -1, giving a panel with no record at all.
        QTest::newRow("no record") << -1 << true << "0000";
    }
    void availabilityFollowsReadOnlyAndRows()
    {
        QFETCH(int, lineId);
        QFETCH(bool, readOnly);
        QFETCH(QString, enabled);
        Fixture f;
        // line_id 1 has one live picture; line_id 3 has only a row marked deleted and a row under
        // table_id 2534, and the "none" case expects neither to be listed.
        f.connection.execute(QStringLiteral(
            "insert into _Images (table_id, line_id, Img, Extension, Del) values "
            "(2533, 1, NULL, '.jpg', 0), (2533, 3, NULL, '.jpg', -1), (2534, 3, NULL, '.jpg', 0)"));
        TFormImages images;
        images.ReadOnly = readOnly;
        images.Bind(lineId == -1 ? -1 : BooksTable, lineId);
        QCOMPARE(availability(images), enabled);
        if (!readOnly)
            return;
        // A double click views what it may not change.
        int shown = 0;
        setDialogHandler([&](QDialog &dialog) {
            // A hidden button panel marks the editor as opened for viewing, which is all a
            // read-only panel may offer.
            if (static_cast<TFormImageEdit &>(dialog).panButtons->isHidden())
                ++shown;
            return int(QDialog::Rejected);
        });
        if (images.Model()->rowCount() > 0)
            emit images.grdImages->doubleClicked(images.Model()->index(0, 0));
        // With no rows nothing is double-clicked, so the count is zero on both sides.
        QCOMPARE(shown, images.Model()->rowCount());
    }

    void anUndecodablePictureShowsEmptyAndNeedsANewOne_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("broken bytes") << ".jpg";
        // Both rows store a truncated PNG: under .jpg the bytes fail to decode, under .tif the
        // format is not registered.
        QTest::newRow("unregistered extension") << ".tif";
    }
    void anUndecodablePictureShowsEmptyAndNeedsANewOne()
    {
        QFETCH(QString, extension);
        Fixture f;
        db::Query insert(&f.connection);
        insert.setSql(QStringLiteral("insert into _Images (table_id, line_id, Img, Extension, Del) "
                                     "values (2533, 1, :img, :ext, 0)"));
        // The first 40 bytes of a PNG are too few to decode as any picture.
        insert.setParam(QStringLiteral("img"), encoded(sampleImage(), "PNG").left(40));
        insert.setParam(QStringLiteral("ext"), extension);
        insert.execSql();
        const QString tif = f.writeFile(QStringLiteral("scan.tif"), encoded(sampleImage(), "PNG"));
        const QString jpg = f.writeFile(QStringLiteral("cover.jpg"), encoded(sampleImage(), "JPG"));
        TFormImages images;
        images.Bind(BooksTable, 1);
        QCOMPARE(images.Model()->rowCount(), 1);
        // A stored picture that can't be decoded still gives a row, only with a null preview.
        QVERIFY(images.Model()->Preview(0).isNull());

        QStringList steps;
        setDialogHandler([&](QDialog &dialog) {
            auto &editor = static_cast<TFormImageEdit &>(dialog);
            // Records whether the editor holds a picture and whether saving is enabled; "00" is
            // expected because the stored bytes don't decode.
            steps << QString::number(editor.Picture().has_value()) +
                         QString::number(editor.actSave->isEnabled());
            editor.OkClicked(); // refused: there is no picture
            steps << QString::number(editor.result());
            f.messages.fileNames.enqueue(tif);
            editor.LoadPicture(); // refused: a format it does not read
            steps << QString::number(editor.Picture().has_value());
            f.messages.fileNames.enqueue(jpg);
            editor.LoadPicture();
            // The JPEG loads, so this OK is accepted and the row is rewritten with .jpg.
            editor.OkClicked();
            return editor.result();
        });
        images.actEdit->trigger();
        // No picture and no saving at first, OK refused with result 0, and still no picture after
        // the .tif.
        QCOMPARE(steps, (QStringList{"00", "0", "0"}));
        // Each refusal shows one message, in order: no picture chosen on OK, then the unsupported
        // format.
        QCOMPARE(f.messages.texts(), (QStringList{QStringLiteral("Выберите изображение!!!"),
                                                  QStringLiteral("Формат не поддерживается")}));
        QCOMPARE(f.scalar(QStringLiteral("select Extension from _Images")).toString(),
                 QStringLiteral(".jpg"));
        // The rewritten row now decodes, so its preview is no longer null.
        QVERIFY(!images.Model()->Preview(0).isNull());
    }

    void savingWritesTheStoredBytesUnchanged()
    {
        Fixture f;
        // A GIF: Qt reads it but could not write it again.
        const QString gif = f.writeFile(QStringLiteral("dot.GIF"), tinyGif());
        TFormImageEdit editor;
        editor.Prepare(TFormImageEdit::Purpose::Edit);
        // A freshly prepared editor has no picture, so saving stays off until one is loaded.
        QVERIFY(!editor.actSave->isEnabled());
        f.messages.fileNames.enqueue(gif);
        editor.LoadPicture();
        // The extension keeps the case of the file name: dot.GIF gives .GIF.
        QCOMPARE(editor.Extension(), QStringLiteral(".GIF"));
        QVERIFY(editor.actSave->isEnabled());

        const QString copy = f.file.folder() + QStringLiteral("/copy.gif");
        f.messages.fileNames.enqueue(copy);
        editor.SavePicture();
        // SavePicture writes the bytes the picture was read from, not a new encoding, so the copy
        // equals tinyGif() exactly.
        QCOMPARE(f.readFile(copy), tinyGif());
        // The save dialog offers only the filter of the picture's own kind, found from .GIF
        // regardless of case.
        QCOMPARE(f.messages.filters.last(), GraphicsList().SaveFilter(PictureKind::Gif));
        // A name typed without an extension gets the picture's own.
        f.messages.fileNames.enqueue(f.file.folder() + QStringLiteral("/plain"));
        editor.SavePicture();
        QCOMPARE(f.readFile(f.file.folder() + QStringLiteral("/plain.gif")), tinyGif());

        // A file that cannot be written says why and leaves nothing behind.
        const QString nowhere = f.file.folder() + QStringLiteral("/missing/copy.gif");
        f.messages.fileNames.enqueue(nowhere);
        // The folder does not exist, so the write fails; exactly one message names the path and no
        // file is left.
        editor.SavePicture();
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(nowhere));
        QVERIFY(!QFile::exists(nowhere));
    }

    void aLargePictureIsShownScaledOnce()
    {
        TPictureView view;
        view.resize(200, 100);
        const QImage big = sampleImage(2048, 1536);
        view.SetImage(big);
        // SetImage scales to fit the view keeping proportions; 2048×1536 in 200×100 is bound by
        // height, factor 100/1536, giving 133×100.
        QCOMPARE(view.Scaled().size(), QSize(133, 100));
        const qint64 key = view.Scaled().cacheKey();
        view.repaint();
        // The scaled copy is kept between paints: a repaint reuses it, so its cacheKey does not
        // change.
        QCOMPARE(view.Scaled().cacheKey(), key);
        // A small picture is not enlarged.
        view.SetImage(sampleImage(40, 30));
        QCOMPARE(view.Scaled().size(), QSize(40, 30));
    }

    void aCatalogueWithoutThePicturesSaysWhy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no table") << "drop table _Images"
                                  << "_Images";
        QTest::newRow("no column") << "alter table _Images drop column Description"
                                   << "Description";
    }
    void aCatalogueWithoutThePicturesSaysWhy()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        Fixture f;
        // The server's views over the pictures go with them.
        f.connection.execute(f.file.onServer() ? change + QStringLiteral(" cascade") : change);
        TFormImages images;
        images.Bind(BooksTable, 1);
        // The panel stays empty with every action off and reports the failure in a single message.
        QCOMPARE(images.Model()->rowCount(), 0);
        QCOMPARE(availability(images), QStringLiteral("0000"));
        QCOMPARE(f.messages.messages.size(), 1);
        // The server names its objects in lower case.
        QVERIFY2(f.messages.messages[0].text.contains(reason, Qt::CaseInsensitive),
                 qPrintable(f.messages.messages[0].text));
    }

    // A changed picture keeps its place in the list: the pictures come in the order they
    // were added, whatever the engine does with a changed row.
    void theListKeepsTheOrderOfAdding()
    {
        Fixture f;
        f.connection.execute(QStringLiteral(
            "insert into _Images (table_id, line_id, Img, Extension, Description, Del) values "
            "(2533, 1, NULL, '.jpg', 'первая', 0), (2533, 1, NULL, '.jpg', 'вторая', 0), "
            "(2533, 1, NULL, '.jpg', 'третья', 0)"));
        f.connection.execute(QStringLiteral(
            "update _Images set Description = 'первая, снова' where Description = 'первая'"));
        TFormImages images;
        images.Bind(BooksTable, 1);
        QStringList order;
        for (int row = 0; row < images.Model()->rowCount(); ++row)
            order << images.Model()->index(row, 0).data(Qt::ToolTipRole).toString();
        QCOMPARE(order, (QStringList{QStringLiteral("первая, снова"), QStringLiteral("вторая"),
                                     QStringLiteral("третья")}));
    }

    void aRefusedWriteKeepsTheList()
    {
        Fixture f;
        f.connection.execute(
            QStringLiteral("insert into _Images (table_id, line_id, Img, Extension, Del) values "
                           "(2533, 1, NULL, '.jpg', 0)"));
        // Makes every update of _Images fail with "images are locked", the text the message must
        // carry.
        testsupport::refuseWrites(f.connection, QStringLiteral("refuse"), QStringLiteral("_Images"),
                                  QStringLiteral("update"), QStringLiteral("1 = 1"),
                                  QStringLiteral("images are locked"));
        TFormImages images;
        images.Bind(BooksTable, 1);
        images.actDelete->trigger();
        // The delete is refused: the row stays listed and the query returns to Browse instead of
        // staying in an edit state.
        QCOMPARE(images.Model()->rowCount(), 1);
        QCOMPARE(images.Query()->state(), db::DatasetState::Browse);
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages[0].text.contains(QStringLiteral("images are locked")));
        // Del in the table is still 0, so nothing was marked.
        QCOMPARE(f.scalar(QStringLiteral("select Del from _Images")).toInt(), 0);
    }
};

LUMBREL_TEST(TestImages)
#include "tst_images.moc"
