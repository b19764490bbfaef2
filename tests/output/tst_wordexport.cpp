/*
 * Checks TWordExport, which fills @-placeholders in a .docx or .odt template and writes the filled
 * copy into TWordExport::OutputFolder() before handing it to the document opener. Each test
 * follows the same order: set FileName, call OpenTemplate, Replace and Show, then read FilledFile.
 * Templates are built with writeDocx or writeOdt from a TemplateText, and the results are read
 * back with ReadZipEntry and PlainText. The test case points XDG_CACHE_HOME at a temporary folder
 * and installs an opener that records URLs and reports success. init empties the output folder
 * before every test.
 */
#include "DocFixtures.h"
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "output/ExportWord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace doctest;
using testsupport::RecordingMessages;

namespace {

// Ties a file suffix to its document flavour, its template writer and the archive entries holding
// body, header and footer. In ODT the header and footer both live in styles.xml.
struct Flavour {
    const char *suffix;
    output::DocumentFlavour flavour;
    void (*write)(const QString &, const TemplateText &);
    QString body, header, footer;
};

// Index 0 is docx and index 1 is odt, matching the kind values of the data rows.
const Flavour flavours[] = {
    {"docx", output::DocumentFlavour::WordXml, writeDocx, QStringLiteral("word/document.xml"),
     QStringLiteral("word/header1.xml"), QStringLiteral("word/footer1.xml")},
    {"odt", output::DocumentFlavour::OpenDocument, writeOdt, QStringLiteral("content.xml"),
     QStringLiteral("styles.xml"), QStringLiteral("styles.xml")},
};

// A file that cannot be opened yields an empty array, so a missing file shows up as a content
// mismatch.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the whole document. An empty result means the XML is well-formed.
QString xmlError(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// Paragraph texts of a part without the lines that stand for an anchored frame.
QStringList lines(const QByteArray &xml, output::DocumentFlavour flavour)
{
    QStringList result;
    for (QString line : output::PlainText(xml, flavour).split(QLatin1Char('\n'))) {
        // U+FFFC marks an anchored object. Removing it, then dropping lines left empty, keeps
        // frame placeholders out of the comparison.
        line.remove(QChar(0xFFFC));
        if (!line.isEmpty())
            result << line;
    }
    return result;
}

} // namespace

class TestWordExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_cache;
    QTemporaryDir m_files;
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        // The output folder follows XDG_CACHE_HOME, which the unusable-cache case also relies on,
        // so exports land in the temporary cache.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        // Records each URL instead of launching an editor, and reports success.
        setDocumentOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }
    // An empty function puts back the default opener.
    void cleanupTestCase() { setDocumentOpener({}); }
    void init()
    {
        m_opened.clear();
        // Removing the folder lets refusesWhatItCannotFill check that a failed export leaves it
        // empty or absent.
        QDir(TWordExport::OutputFolder()).removeRecursively();
    }

    void fillsEveryPartOfBothFormats_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("docx") << 0;
        QTest::newRow("odt") << 1;
    }
    void fillsEveryPartOfBothFormats()
    {
        QFETCH(int, kind);
        const Flavour &f = flavours[kind];
        TemplateText text;
        // Each paragraph tests one rule. "@Name" split over the runs "@Na", "m", "e" is still
        // found. @NameFull is replaced whole rather than as @Name + "Full". Lower-case @name is
        // replaced too. @Publishers, having no pair, stays. In "mail@Name, @Name2" neither key is
        // replaced.
        text.body = {
            {QStringLiteral("Книга: "), QStringLiteral("@Na"), QStringLiteral("m"),
             QStringLiteral("e"), QStringLiteral(".")},
            {QStringLiteral("@NameFull / @Name / @name")},
            {QStringLiteral("Издательство: @Publishers")},
            {QStringLiteral("Примечание: @Dop!")},
            {QStringLiteral("mail@Name, @Name2")},
        };
        text.header = {{QStringLiteral("@Name")}};
        // The footer key is also split over runs ("@Au", "tor"), so matching across runs is
        // checked outside the body too.
        text.footer = {{QStringLiteral("стр. "), QStringLiteral("@Au"), QStringLiteral("tor")}};
        // The text box ends up as the last body line, "Автор: Толстой".
        text.textBox = {{QStringLiteral("Автор: @Autor")}};
        const QString path = m_files.filePath(QStringLiteral("Карточка.") + f.suffix);
        f.write(path, text);
        // Kept to prove the template itself is never changed by the export.
        const QByteArray original = fileBytes(path);
        RecordingMessages messages;

        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        QVERIFY(word.DocumentOpen());
        // Publishers is hidden in the browser: no pair for it.
        word.Replace({QStringLiteral("@Name"), QStringLiteral("@NameFull"),
                      QStringLiteral("@Autor"), QStringLiteral("@Dop")},
                     {QStringLiteral("Война и мир"), QStringLiteral("Полное имя"),
                      QStringLiteral("Толстой"), QStringLiteral("A < B & C\r\nвторая строка")});
        word.Show();
        QVERIFY2(messages.messages.isEmpty(), qPrintable(messages.texts().join(u'|')));

        const QString filled = word.FilledFile();
        // The opener is called exactly once, with the filled copy's URL.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(filled)});
        QCOMPARE(QFileInfo(filled).absolutePath(),
                 QDir(TWordExport::OutputFolder()).absolutePath());
        // The copy's name starts with the template's base name followed by a space.
        QVERIFY(QFileInfo(filled).fileName().startsWith(QStringLiteral("Карточка ")));
        QVERIFY(filled.endsWith(QLatin1Char('.') + QLatin1String(f.suffix)));
        QCOMPARE(fileBytes(path), original); // the template is never written

        const QStringList entries = output::ZipEntryNames(filled);
        // The filled archive holds the same entries as the template, and every XML entry in it
        // must parse.
        QCOMPARE(entries, output::ZipEntryNames(path));
        for (const QString &entry : entries)
            QVERIFY2(!entry.endsWith(QLatin1String(".xml")) ||
                         xmlError(output::ReadZipEntry(filled, entry)).isEmpty(),
                     qPrintable(entry + QStringLiteral(": ") +
                                xmlError(output::ReadZipEntry(filled, entry))));

        const QByteArray body = output::ReadZipEntry(filled, f.body);
        QCOMPARE(
            lines(body, f.flavour),
            (QStringList{QStringLiteral("Книга: Война и мир."),
                         QStringLiteral("Полное имя / Война и мир / Война и мир"),
                         QStringLiteral("Издательство: @Publishers"),
                         QStringLiteral("Примечание: A < B & C"), QStringLiteral("вторая строка!"),
                         QStringLiteral("mail@Name, @Name2"), QStringLiteral("Автор: Толстой")}));
        // The CRLF becomes a real line break element in each format, not literal text.
        QVERIFY(body.contains(f.flavour == output::DocumentFlavour::WordXml
                                  ? "C</w:t><w:br/><w:t xml:space=\"preserve\">"
                                  : "C<text:line-break/>"));
        QVERIFY(body.contains("A &lt; B &amp; C"));
        const QStringList header = lines(output::ReadZipEntry(filled, f.header), f.flavour);
        QVERIFY2(header.contains(QStringLiteral("Война и мир")), qPrintable(header.join(u'|')));
        const QStringList footer = lines(output::ReadZipEntry(filled, f.footer), f.flavour);
        QVERIFY2(footer.contains(QStringLiteral("стр. Толстой")), qPrintable(footer.join(u'|')));
        // ODF packaging requires the mimetype entry to be first in the archive.
        if (f.flavour == output::DocumentFlavour::OpenDocument)
            QCOMPARE(entries.first(), QStringLiteral("mimetype"));
    }

    void refusesWhatItCannotFill_data()
    {
        // The content "zip" means "write an archive holding only readme.txt", and empty content
        // means the file is deleted before opening. An empty expected list selects the separate
        // check for the format-message case.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        const QString notOpen = QStringLiteral("Документ не открыт!");
        QTest::newRow("deleted") << QStringLiteral("gone.docx") << QByteArray()
                                 << QStringList{QStringLiteral("Указанный файл не найден!"),
                                                notOpen};
        QTest::newRow("not an archive")
            << QStringLiteral("broken.docx") << QByteArray("plain text, not a document")
            << QStringList{QStringLiteral("Ошибка при открытии шаблона!"), notOpen};
        QTest::newRow("archive of something else")
            << QStringLiteral("other.odt") << QByteArray("zip")
            << QStringList{QStringLiteral("Ошибка при открытии шаблона!"), notOpen};
        QTest::newRow("legacy binary")
            << QStringLiteral("old.doc") << QByteArray::fromHex("d0cf11e0a1b11ae10000")
            << QStringList{};
        QTest::newRow("legacy under a new name")
            << QStringLiteral("renamed.docx") << QByteArray::fromHex("d0cf11e0a1b11ae10000")
            << QStringList{};
        QTest::newRow("rich text named .doc")
            << QStringLiteral("letter.doc") << QByteArray("{\\rtf1\\ansi @Name}") << QStringList{};
    }
    void refusesWhatItCannotFill()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = m_files.filePath(file);
        if (content == "zip")
            output::WriteZip(path, {{QStringLiteral("readme.txt"), QByteArray("x")}});
        else if (!content.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        } else {
            // Chosen, then deleted before the export opens it.
            writeDocx(path, {});
            QVERIFY(QFile::remove(path));
        }
        RecordingMessages messages;
        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        // Replace and Show are still called after a failed open. They must write nothing and open
        // nothing.
        word.Replace({QStringLiteral("@Name")}, {QStringLiteral("x")});
        word.Show();
        QVERIFY(!word.DocumentOpen());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QDir(TWordExport::OutputFolder()).exists() ||
                QDir(TWordExport::OutputFolder()).isEmpty());
        if (expected.isEmpty()) {
            // The old binary format: one message naming the formats that work.
            QCOMPARE(messages.messages.size(), 2);
            const QString text = messages.messages.first().text;
            QVERIFY2(text.contains(u".docx") && text.contains(u".odt"), qPrintable(text));
            QCOMPARE(messages.messages.last().text, QStringLiteral("Документ не открыт!"));
        } else {
            QCOMPARE(messages.texts(), expected);
        }
    }

    void judgesATemplateByItsContent()
    {
        // Saved as .docx but named .doc: filled like any .docx.
        const QString path = m_files.filePath(QStringLiteral("misnamed.doc"));
        writeDocx(path, {{{QStringLiteral("@Name")}}, {}, {}, {}});
        RecordingMessages messages;
        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        word.Replace({QStringLiteral("@Name")}, {QStringLiteral("x")});
        word.Show();
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(lines(output::ReadZipEntry(word.FilledFile(), QStringLiteral("word/document.xml")),
                       output::DocumentFlavour::WordXml),
                 QStringList{QStringLiteral("x")});
    }

    void tellsWhenTheCopyCannotBeWrittenOrOpened_data()
    {
        // When cacheIsAFile is true, the cache path is a plain file, so the output folder cannot
        // be created under it.
        QTest::addColumn<bool>("cacheIsAFile");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("cache folder unusable")
            << true << true << QStringLiteral("Не удалось записать заполненный документ: ");
        QTest::newRow("nothing opens documents")
            << false << false
            << QStringLiteral("Не удалось открыть документ в текстовом редакторе: ");
    }
    void tellsWhenTheCopyCannotBeWrittenOrOpened()
    {
        QFETCH(bool, cacheIsAFile);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        const QString path = m_files.filePath(QStringLiteral("fail.docx"));
        writeDocx(path, {{{QStringLiteral("@Name")}}, {}, {}, {}});
        QTemporaryDir blocked;
        const QString file = blocked.filePath(QStringLiteral("not-a-folder"));
        // Creates the file that blocks the cache path.
        QFile(file).open(QIODevice::WriteOnly);
        if (cacheIsAFile)
            qputenv("XDG_CACHE_HOME", file.toUtf8());
        setDocumentOpener([this, opens](const QUrl &url) {
            m_opened << url;
            return opens;
        });
        RecordingMessages messages;
        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        word.Replace({QStringLiteral("@Name")}, {QStringLiteral("x")});
        word.Show();
        // The environment and the opener are restored before any check: a failing QCOMPARE returns
        // from the test, and later tests would otherwise inherit the broken setup.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        setDocumentOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY2(messages.messages[0].text.startsWith(message),
                 qPrintable(messages.messages[0].text));
        // When writing fails the opener is never reached. When the opener fails it was still
        // called once.
        QCOMPARE(m_opened.size(), cacheIsAFile ? 0 : 1);
        QVERIFY(QFileInfo(path).isFile());
    }

    void listsOfDifferentLengthReplaceNothing()
    {
        const QString path = m_files.filePath(QStringLiteral("pair.docx"));
        writeDocx(path, {{{QStringLiteral("@Name")}}, {}, {}, {}});
        RecordingMessages messages;
        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        // Two keys against one value. The message comes at Replace itself, and Show still writes a
        // copy with @Name untouched.
        word.Replace({QStringLiteral("@Name"), QStringLiteral("@Autor")}, {QStringLiteral("x")});
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Длина массивов не совпадает!")});
        word.Show();
        QCOMPARE(lines(output::ReadZipEntry(word.FilledFile(), QStringLiteral("word/document.xml")),
                       output::DocumentFlavour::WordXml),
                 QStringList{QStringLiteral("@Name")});
    }
};
LUMBREL_TEST(TestWordExport)
#include "tst_wordexport.moc"
