/*
 * Builds minimal .docx and .odt packages for tests from plain paragraph lists. TemplateText holds
 * the body, header, footer and text-box paragraphs, and each paragraph is a list of run strings.
 * wordParagraphs and odfParagraphs turn these into format XML: they escape each run and give
 * odd-indexed runs a different style, so neighbouring runs stay separate elements. writeDocx and
 * writeOdt place that XML in each format's package parts and pass the part list to
 * output::WriteZip.
 */
#pragma once
// Word-processor templates written from scratch (zip + XML), as a word processor would store
// them: a paragraph is a list of runs, and a placeholder may be cut over several runs.
#include "output/WordTemplate.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace doctest {

using Runs = QStringList;
using Paragraphs = std::vector<Runs>;

struct TemplateText {
    Paragraphs body;
    Paragraphs header;
    Paragraphs footer;
    Paragraphs textBox; // a frame anchored in the body
};

// Qt's HTML escaping turns <, > and & into entities, so run text such as "a<b" still gives
// well-formed element text.
inline QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Each paragraph gets a left-justified paragraph property. Runs alternate between a plain run
// marked xml:space="preserve" and a bold run, and a spell-check mark sits between every two runs,
// so code that reads placeholders has to look past several elements.
inline QString wordParagraphs(const Paragraphs &paragraphs)
{
    QString xml;
    for (const Runs &runs : paragraphs) {
        xml += QStringLiteral("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>");
        for (int i = 0; i < runs.size(); ++i) {
            // Alternate formats and spell-check marks, as a word processor cuts its runs.
            if (i > 0)
                xml += QStringLiteral("<w:proofErr w:type=\"spellStart\"/>");
            // Runs at odd indices are bold and runs at even indices are plain, so three runs give
            // plain, bold, plain.
            xml += i % 2 ? QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t>")
                         : QStringLiteral("<w:r><w:t xml:space=\"preserve\">");
            xml += escaped(runs.at(i)) + QStringLiteral("</w:t></w:r>");
        }
        xml += QStringLiteral("</w:p>");
    }
    return xml;
}

// Runs at even indices are written as bare text and runs at odd indices as T1 spans, so {"ab",
// "cd"} becomes "ab<text:span text:style-name="T1">cd</text:span>" inside one paragraph.
inline QString odfParagraphs(const Paragraphs &paragraphs)
{
    QString xml;
    for (const Runs &runs : paragraphs) {
        xml += QStringLiteral("<text:p text:style-name=\"P1\">");
        for (int i = 0; i < runs.size(); ++i)
            xml += i % 2 ? QStringLiteral("<text:span text:style-name=\"T1\">") +
                               escaped(runs.at(i)) + QStringLiteral("</text:span>")
                         : escaped(runs.at(i));
        xml += QStringLiteral("</text:p>");
    }
    return xml;
}

// Besides the main and relationship prefixes, the vml prefix is declared because the text box is
// written as a VML shape.
inline const char *wordNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// The draw and svg prefixes are needed for the text-box frame and its width attribute.
inline const char *odfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " office:version=\"1.2\"";

// Encodes the text as UTF-8, matching the encoding declared in each part's XML header.
inline QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The text box is placed after the body paragraphs as one more paragraph whose run holds a VML
// shape containing the box's own paragraphs. The content-types part declares the main document
// part, the package relationship points to it, and the header and footer are written as separate
// parts.
inline void writeDocx(const QString &path, const TemplateText &text)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                        "standalone=\"yes\"?>\n");
    const QString ns = QString::fromLatin1(wordNamespaces);
    QString body = wordParagraphs(text.body);
    if (!text.textBox.empty())
        body += QStringLiteral("<w:p><w:r><w:pict><v:shape style=\"width:200pt\"><v:textbox>"
                               "<w:txbxContent>") +
                wordParagraphs(text.textBox) +
                QStringLiteral("</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>");
    std::vector<output::ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"),
         utf8(head + QStringLiteral(
                         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                         "content-types\"><Default Extension=\"xml\" "
                         "ContentType=\"application/xml\"/><Override PartName=\"/word/"
                         "document.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                         "</Types>"))},
        {QStringLiteral("_rels/.rels"),
         utf8(head + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                    "package/2006/relationships\"><Relationship Id=\"rId1\" "
                                    "Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                    "2006/relationships/officeDocument\" "
                                    "Target=\"word/document.xml\"/></Relationships>"))},
        {QStringLiteral("word/document.xml"),
         utf8(head + QStringLiteral("<w:document") + ns + QStringLiteral("><w:body>") + body +
              QStringLiteral("<w:sectPr/></w:body></w:document>"))},
        {QStringLiteral("word/header1.xml"),
         utf8(head + QStringLiteral("<w:hdr") + ns + QStringLiteral(">") +
              wordParagraphs(text.header) + QStringLiteral("</w:hdr>"))},
        {QStringLiteral("word/footer1.xml"),
         utf8(head + QStringLiteral("<w:ftr") + ns + QStringLiteral(">") +
              wordParagraphs(text.footer) + QStringLiteral("</w:ftr>"))},
    };
    output::WriteZip(path, entries);
}

// Body and text-box paragraphs go into content.xml, while the header and footer go into the
// Standard master page in styles.xml. The text box is a frame anchored to a paragraph of its own.
inline void writeOdt(const QString &path, const TemplateText &text)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QString ns = QString::fromLatin1(odfNamespaces);
    QString body = odfParagraphs(text.body);
    if (!text.textBox.empty())
        body += QStringLiteral("<text:p><draw:frame draw:name=\"Frame1\" "
                               "text:anchor-type=\"paragraph\" svg:width=\"5cm\">"
                               "<draw:text-box>") +
                odfParagraphs(text.textBox) +
                QStringLiteral("</draw:text-box></draw:frame></text:p>");
    // The mimetype entry comes first and holds the media type with no trailing newline, as ODF
    // packages expect. The manifest lists the package root, content.xml and styles.xml.
    std::vector<output::ZipEntry> entries{
        {QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.text")},
        {QStringLiteral("META-INF/manifest.xml"),
         utf8(head +
              QStringLiteral("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
                             "opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
                             "<manifest:file-entry manifest:full-path=\"/\" "
                             "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                             "<manifest:file-entry manifest:full-path=\"content.xml\" "
                             "manifest:media-type=\"text/xml\"/><manifest:file-entry "
                             "manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                             "</manifest:manifest>"))},
        {QStringLiteral("content.xml"),
         utf8(head + QStringLiteral("<office:document-content") + ns +
              QStringLiteral("><office:body><office:text>") + body +
              QStringLiteral("</office:text></office:body></office:document-content>"))},
        {QStringLiteral("styles.xml"),
         utf8(head + QStringLiteral("<office:document-styles") + ns +
              QStringLiteral("><office:master-styles><style:master-page style:name=\"Standard\">"
                             "<style:header>") +
              odfParagraphs(text.header) + QStringLiteral("</style:header><style:footer>") +
              odfParagraphs(text.footer) +
              QStringLiteral("</style:footer></style:master-page></office:master-styles>"
                             "</office:document-styles>"))},
    };
    output::WriteZip(path, entries);
}

} // namespace doctest
