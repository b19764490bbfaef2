// Filling a 50-page .docx template with 40 placeholders, against copying the template file
// (the least any export has to do).
#include "BenchSupport.h"
#include "output/ExportWord.h"
#include "output/WordTemplate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kPages = 50;
constexpr int kParagraphsPerPage = 30;
constexpr int kPlaceholders = 40;

QString name(int i)
{
    // Placeholder names run from Field0 to Field39, and the template writes each one with a
    // leading @.
    return QStringLiteral("Field%1").arg(i);
}

// Paragraphs of prose in runs cut as a word processor cuts them; every page carries some
// of the placeholders, the odd ones split over three runs.
QByteArray documentXml()
{
    QByteArray body;
    int next = 0;
    // Each page holds thirty paragraphs, and every third one (p = 0, 3, ..., 27) gets a
    // placeholder. Fifty pages therefore carry 500 placeholders cycling through the 40 names, each
    // page followed by a page-break paragraph.
    for (int page = 0; page < kPages; ++page) {
        for (int p = 0; p < kParagraphsPerPage; ++p) {
            body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:t xml:space="
                    "\"preserve\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed "
                    "do eiusmod tempor incididunt ut labore et dolore magna aliqua. </w:t></w:r>";
            if (p % 3 == 0) {
                const QByteArray field = name(next++ % kPlaceholders).toUtf8();
                // next has already been advanced, so the split form goes to every other
                // placeholder, starting with the first. Field12, for example, becomes the runs
                // "@Fie", bold "ld" and "12", with a proofErr between the first two.
                if (next % 2)
                    body += "<w:r><w:t>@" + field.left(3) +
                            "</w:t></w:r><w:proofErr/>"
                            "<w:r><w:rPr><w:b/></w:rPr><w:t>" +
                            field.mid(3, 2) + "</w:t></w:r><w:r><w:t>" + field.mid(5) +
                            "</w:t></w:r>";
                else
                    body += "<w:r><w:t>@" + field + "</w:t></w:r>";
            }
            body += "<w:r><w:t xml:space=\"preserve\"> Ut enim ad minim veniam.</w:t></w:r></w:p>";
        }
        body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Anything written under the user cache during the runs lands in the temporary directory and
    // is removed with it.
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    // The opener only reports success, so Show launches no viewer during the runs.
    setDocumentOpener([](const QUrl &) { return true; });
    const QString path = dir.filePath(QStringLiteral("template.docx"));
    // A logo, as templates carry; pictures do not compress.
    QByteArray picture(300 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same picture bytes in every run.
    QRandomGenerator random(14);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(random.bounded(256));
    output::WriteZip(path,
                     {{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                      {QStringLiteral("word/document.xml"), documentXml()},
                      {QStringLiteral("word/header1.xml"),
                       QByteArray("<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/"
                                  "wordprocessingml/2006/main\"><w:p><w:r><w:t>@Field0</w:t></w:r>"
                                  "</w:p></w:hdr>")},
                      {QStringLiteral("word/media/image1.png"), picture}});

    QStringList names, values;
    for (int i = 0; i < kPlaceholders; ++i) {
        names << QLatin1Char('@') + name(i);
        // Each value carries characters that XML must escape and a line break, so the fill does
        // more than paste text.
        values << QStringLiteral("Значение %1 & <второе>\nстрока").arg(i);
    }

    std::vector<double> copies, fills;
    // There are seven rounds, and the medians taken below keep a single slow round from deciding
    // the result.
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString copy = dir.filePath(QStringLiteral("copy.docx"));
        // The old copy is removed first, because QFile::copy does not overwrite an existing file.
        QFile::remove(copy);
        QFile::copy(path, copy);
        copies.push_back(bench::seconds(timer));

        // The fill time is read from the same running timer, so it counts the copy as well as
        // opening, replacing and writing.
        TWordExport word;
        word.FileName = path;
        word.OpenTemplate();
        word.Replace(names, values);
        word.Show();
        fills.push_back(bench::seconds(timer));
        QFile::setPermissions(word.FilledFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
    const double copy = bench::median(copies), fill = bench::median(fills);
    std::printf("template: %d pages, %d placeholders, %lld bytes (document part %lld bytes)\n",
                kPages, kPlaceholders, QFileInfo(path).size(),
                output::ReadZipEntry(path, QStringLiteral("word/document.xml")).size());
    std::printf("copy the file (reference)        %8.2f ms\n", copy * 1e3);
    // The ratio is fill over copy, so 40 ms against 2 ms prints 20.0.
    std::printf("fill and write the copy          %8.2f ms  ratio %.1f of copy\n", fill * 1e3,
                fill / copy);
    return 0;
}
