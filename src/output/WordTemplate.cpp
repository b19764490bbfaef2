/*
 * Fills @name placeholders in the XML parts of WordprocessingML and OpenDocument files without an
 * XML parser. scan walks the tags, collects each paragraph's visible text from its character-data
 * segments, and records each segment's byte range. FillXml finds placeholders in that text, even
 * when one is split across runs. It rewrites only the segments a match covers, then splices the
 * edits into the bytes in order. PlainText reuses scan. The zip helpers read and write archive
 * entries through libzip and report every failure as ZipError.
 */
#include "WordTemplate.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <zip.h>

namespace output {

namespace {

// A stretch of character data that belongs to a paragraph's visible text.
struct Segment {
    int begin = 0, end = 0; // bytes of the character data in the part
    int tagClose = -1;      // position of the ">" of its element's start tag
    int textStart = 0;      // where its text starts in the paragraph's text
    // The decoded text, with entities resolved, whose length advances textStart.
    QString text;
};

struct Paragraph {
    QString text;
    // Indexes into Scan::segments, in document order.
    std::vector<int> segments;
};

struct Element {
    QByteArray name;
    // The position of the start tag's ">", which is where an attribute can be inserted.
    int tagClose = -1;
    bool paragraph = false;
};

// Stands for a text box or another object inside a paragraph: no word character, never
// part of a name.
const QChar kObject(0xFFFC);

// A single flag switches every rule between WordprocessingML (word) and OpenDocument.
struct Grammar {
    bool isParagraph(const QByteArray &name) const
    {
        return word ? name == "w:p" : (name == "text:p" || name == "text:h");
    }
    bool holdsText(const QByteArray &name) const
    {
        // In Word only w:t holds text. In OpenDocument text can sit directly in paragraphs,
        // headings, spans, links and meta elements.
        if (word)
            return name == "w:t";
        return name == "text:p" || name == "text:h" || name == "text:span" || name == "text:a" ||
               name == "text:meta";
    }
    // What an element stands for in a paragraph's text, or nothing.
    QString stands(const QByteArray &name, const QByteArray &tag) const
    {
        // Tabs and breaks become characters in the paragraph text, so a placeholder never matches
        // across them and PlainText shows them.
        if (word) {
            if (name == "w:tab" || name == "w:ptab")
                return QStringLiteral("\t");
            if (name == "w:br" || name == "w:cr")
                return QStringLiteral("\n");
            if (name == "w:sym" || name == "w:drawing" || name == "w:pict" || name == "w:object" ||
                name == "w:noBreakHyphen")
                return kObject;
            return {};
        }
        if (name == "text:tab")
            return QStringLiteral("\t");
        if (name == "text:line-break")
            return QStringLiteral("\n");
        // text:s stands for text:c spaces, clamped to 1..1000, or 1 when the attribute is missing.
        // text:c="3" gives three spaces.
        if (name == "text:s") {
            static const QRegularExpression count(QStringLiteral("text:c=\"(\\d+)\""));
            const auto match = count.match(QString::fromUtf8(tag));
            const int n = match.hasMatch() ? std::clamp(match.captured(1).toInt(), 1, 1000) : 1;
            return QString(n, QLatin1Char(' '));
        }
        if (name == "draw:frame" || name == "text:note" || name == "draw:custom-shape")
            return kObject;
        return {};
    }
    bool word;
};

QString decodeText(const char *data, int size)
{
    // Text with no "&" is returned as is.
    const QString raw = QString::fromUtf8(data, size);
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // An "&" with no later ";" is kept as a literal character.
        const int semi = c == QLatin1Char('&') ? int(raw.indexOf(QLatin1Char(';'), i)) : -1;
        if (semi < 0) {
            out += c;
            continue;
        }
        const QStringView entity = QStringView(raw).mid(i + 1, semi - i - 1);
        if (entity == u"lt")
            out += QLatin1Char('<');
        else if (entity == u"gt")
            out += QLatin1Char('>');
        else if (entity == u"amp")
            out += QLatin1Char('&');
        else if (entity == u"quot")
            out += QLatin1Char('"');
        else if (entity == u"apos")
            out += QLatin1Char('\'');
        else if (entity.startsWith(u'#')) {
            bool ok = false;
            // Numeric references may be hex (#x or #X) or decimal. One that does not parse is
            // dropped, while an unknown named entity is kept as written.
            const uint code = entity.size() > 1 && (entity.at(1) == u'x' || entity.at(1) == u'X')
                                  ? entity.mid(2).toUInt(&ok, 16)
                                  : entity.mid(1).toUInt(&ok, 10);
            if (ok) {
                const char32_t ucs = code;
                out += QString::fromUcs4(&ucs, 1);
            }
        } else {
            out += raw.mid(i, semi - i + 1);
        }
        // Moves past the ";" so the loop continues after the entity; "a &amp; b" becomes "a & b".
        i = semi;
    }
    return out;
}

// Only &, < and > are escaped, which is enough for character data. Quotes are left as they are,
// since values never go into attributes.
void appendEscaped(QByteArray &out, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // Control characters have no place in XML 1.0.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r'))
                break;
            // Each character is encoded to UTF-8 separately.
            out += QString(c).toUtf8();
        }
    }
}

// A value as the document writes it: breaks, tabs and (OpenDocument) runs of spaces as
// their elements.
QByteArray valueMarkup(const QString &value, bool word)
{
    // CRLF and lone CR both become LF, so every line break is written the same way.
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out;
    out.reserve(text.size() + 16);
    int plainFrom = 0;
    auto flush = [&](int to) {
        appendEscaped(out, QStringView(text).mid(plainFrom, to - plainFrom));
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flush(i);
            const bool brk = c == QLatin1Char('\n');
            // In Word the value sits inside a w:t. A break or tab closes that w:t, adds the
            // element, and opens a new w:t with preserved spaces.
            if (word)
                out += brk ? "</w:t><w:br/><w:t xml:space=\"preserve\">"
                           : "</w:t><w:tab/><w:t xml:space=\"preserve\">";
            else
                out += brk ? "<text:line-break/>" : "<text:tab/>";
            plainFrom = i + 1;
        } else if (!word && c == QLatin1Char(' ') && i + 1 < text.size() &&
                   text.at(i + 1) == QLatin1Char(' ')) {
            // A reader collapses repeated spaces unless they are written as text:s.
            flush(i + 1);
            int n = 0;
            while (i + 1 + n < text.size() && text.at(i + 1 + n) == QLatin1Char(' '))
                ++n;
            // The first space stays plain and the rest become text:s. "a  b" gives "a " then
            // <text:s/> then "b". "a   b" gives text:c="2".
            out += n == 1 ? QByteArray("<text:s/>")
                          : "<text:s text:c=\"" + QByteArray::number(n) + "\"/>";
            i += n;
            plainFrom = i + 1;
        }
    }
    flush(int(text.size()));
    return out;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

struct Scan {
    std::vector<Segment> segments;
    std::vector<Paragraph> paragraphs;
};

// An unterminated construct returns the end of the data, which stops the scan.
int findEnd(const QByteArray &xml, int from, const char *end)
{
    const int at = int(xml.indexOf(end, from));
    return at < 0 ? int(xml.size()) : at + int(qstrlen(end));
}

Scan scan(const QByteArray &xml, const Grammar &grammar)
{
    Scan result;
    std::vector<Element> stack;
    std::vector<int> open; // paragraphs being read, innermost last
    const int n = int(xml.size());
    const char *data = xml.constData();
    int pos = 0;
    while (pos < n) {
        int lt = int(xml.indexOf('<', pos));
        if (lt < 0)
            lt = n;
        // Character data counts only inside an open paragraph whose innermost element holds text,
        // such as w:t.
        if (lt > pos && !open.empty() && !stack.empty() && grammar.holdsText(stack.back().name)) {
            Paragraph &paragraph = result.paragraphs[size_t(open.back())];
            Segment segment;
            segment.begin = pos;
            segment.end = lt;
            segment.tagClose = stack.back().tagClose;
            segment.textStart = int(paragraph.text.size());
            segment.text = decodeText(data + pos, lt - pos);
            paragraph.text += segment.text;
            paragraph.segments.push_back(int(result.segments.size()));
            result.segments.push_back(std::move(segment));
        }
        if (lt >= n)
            break;
        if (qstrncmp(data + lt, "<!--", 4) == 0) {
            pos = findEnd(xml, lt + 4, "-->");
            continue;
        }
        if (qstrncmp(data + lt, "<?", 2) == 0) {
            pos = findEnd(xml, lt + 2, "?>");
            continue;
        }
        // CDATA content is skipped, not read as text.
        if (qstrncmp(data + lt, "<![CDATA[", 9) == 0) {
            pos = findEnd(xml, lt + 9, "]]>");
            continue;
        }
        if (qstrncmp(data + lt, "<!", 2) == 0) {
            pos = findEnd(xml, lt + 2, ">");
            continue;
        }
        // The end of the tag, quotes respected.
        int gt = lt + 1;
        char quote = 0;
        // Quotes are tracked so that a ">" inside an attribute value does not end the tag.
        for (; gt < n; ++gt) {
            const char c = data[gt];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (gt >= n)
            break;
        pos = gt + 1;
        // An end tag pops the innermost element without checking its name. If that element is a
        // paragraph, its paragraph closes too.
        if (data[lt + 1] == '/') {
            if (!stack.empty()) {
                if (stack.back().paragraph && !open.empty())
                    open.pop_back();
                stack.pop_back();
            }
            continue;
        }
        int nameEnd = lt + 1;
        while (nameEnd < gt && !QChar::isSpace(uchar(data[nameEnd])) && data[nameEnd] != '/')
            ++nameEnd;
        const QByteArray name(data + lt + 1, nameEnd - lt - 1);
        const bool selfClosing = data[gt - 1] == '/';
        Element element{name, gt, grammar.isParagraph(name)};
        if (element.paragraph) {
            // A nested paragraph, such as one in a text box, adds an object mark to the outer
            // paragraph and starts its own. A self-closing paragraph records nothing more.
            if (!open.empty())
                result.paragraphs[size_t(open.back())].text += kObject;
            if (selfClosing)
                continue;
            open.push_back(int(result.paragraphs.size()));
            result.paragraphs.emplace_back();
        } else if (!open.empty()) {
            // The whole tag is passed in, because text:s reads its count from the text:c
            // attribute.
            const QString stands = grammar.stands(name, QByteArray(data + lt, gt - lt));
            if (!stands.isEmpty())
                result.paragraphs[size_t(open.back())].text += stands;
        }
        if (!selfClosing)
            stack.push_back(std::move(element));
    }
    return result;
}

struct Match {
    int at = 0, length = 0;
    const QString *value = nullptr;
};

std::vector<Match> findPlaceholders(const QString &text,
                                    const std::vector<Placeholder> &placeholders)
{
    std::vector<Match> found;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        // An "@" right after a word character is not a placeholder, so "a@b" is left alone.
        if (text.at(i) != QLatin1Char('@') || (i > 0 && isWordChar(text.at(i - 1))))
            continue;
        const Placeholder *best = nullptr;
        // The longest name wins, compared case-insensitively, and it must not be followed by a
        // word character. With "Date" and "DateTime", "@DateTime," matches DateTime, and "@Dates"
        // matches neither.
        for (const Placeholder &p : placeholders) {
            const int length = int(p.name.size());
            if (length == 0 || i + 1 + length > size || (best && length <= best->name.size()))
                continue;
            if (QStringView(text).mid(i + 1, length).compare(p.name, Qt::CaseInsensitive) != 0)
                continue;
            if (i + 1 + length < size && isWordChar(text.at(i + 1 + length)))
                continue;
            best = &p;
        }
        if (best) {
            found.push_back({i, int(best->name.size()) + 1, &best->value});
            // Skipping past the match keeps the matches in ascending order and never overlapping.
            i += int(best->name.size());
        }
    }
    return found;
}

struct Edit {
    // Replaces the bytes [begin, end) with text. When begin equals end, the edit is an insertion.
    int begin, end;
    QByteArray text;
};

} // namespace

QByteArray FillXml(const QByteArray &xml, DocumentFlavour flavour,
                   const std::vector<Placeholder> &placeholders, int *replaced)
{
    const Grammar grammar{flavour == DocumentFlavour::WordXml};
    if (replaced)
        *replaced = 0;
    // The input is returned unchanged when there is nothing to replace.
    if (placeholders.empty() || !xml.contains('@'))
        return xml;
    const Scan parts = scan(xml, grammar);
    std::vector<Edit> edits;
    std::vector<int> preserved; // start tags already given xml:space
    for (const Paragraph &paragraph : parts.paragraphs) {
        if (!paragraph.text.contains(QLatin1Char('@')))
            continue;
        const std::vector<Match> matches = findPlaceholders(paragraph.text, placeholders);
        if (matches.empty())
            continue;
        if (replaced)
            *replaced += int(matches.size());
        // m moves forward through the paragraph's matches as the segments advance, since both are
        // in order.
        size_t m = 0;
        for (const int index : paragraph.segments) {
            const Segment &segment = parts.segments[size_t(index)];
            const int from = segment.textStart;
            const int to = from + int(segment.text.size());
            while (m < matches.size() && matches[m].at + matches[m].length <= from)
                ++m;
            // This segment overlaps no match, so its bytes stay as they are.
            if (m == matches.size() || matches[m].at >= to)
                continue;
            QByteArray out;
            int plain = from;
            for (size_t k = m; k < matches.size() && matches[k].at < to; ++k) {
                const Match &match = matches[k];
                const int start = std::max(match.at, from);
                appendEscaped(out, QStringView(segment.text).mid(plain - from, start - plain));
                // The value is written only in the segment where the match begins. Later segments
                // just lose the rest of the name. For "@Na" followed by a run "me", the first run
                // gets the value and the second becomes empty.
                if (match.at >= from)
                    out += valueMarkup(*match.value, grammar.word);
                plain = std::min(match.at + match.length, to);
            }
            appendEscaped(out, QStringView(segment.text).mid(plain - from));
            // Each w:t start tag gets xml:space="preserve" once, unless it already has any
            // xml:space. It is recorded either way so it is checked only once.
            if (grammar.word && segment.tagClose >= 0 &&
                std::find(preserved.begin(), preserved.end(), segment.tagClose) ==
                    preserved.end()) {
                // Spaces at either end of a value or of what is left must survive.
                const int tagOpen = int(xml.lastIndexOf('<', segment.tagClose));
                const QByteArray tag = xml.mid(tagOpen, segment.tagClose - tagOpen);
                if (!tag.contains("xml:space"))
                    edits.push_back({segment.tagClose, segment.tagClose,
                                     QByteArray(" xml:space=\"preserve\"")});
                preserved.push_back(segment.tagClose);
            }
            edits.push_back({segment.begin, segment.end, out});
        }
    }
    if (edits.empty())
        return xml;
    // The edits never overlap: an insertion sits at a tag's ">", before its segment. Sorting by
    // begin lets one pass copy the unchanged bytes between edits.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.begin < b.begin; });
    QByteArray result;
    result.reserve(xml.size() + xml.size() / 16);
    int at = 0;
    for (const Edit &edit : edits) {
        result.append(xml.constData() + at, edit.begin - at);
        result += edit.text;
        at = edit.end;
    }
    result.append(xml.constData() + at, xml.size() - at);
    return result;
}

QString PlainText(const QByteArray &xml, DocumentFlavour flavour)
{
    const Scan parts = scan(xml, Grammar{flavour == DocumentFlavour::WordXml});
    QString text;
    // Each paragraph becomes one line, in the order paragraphs start, so a nested paragraph's line
    // follows its outer one.
    for (const Paragraph &paragraph : parts.paragraphs)
        text += paragraph.text + QLatin1Char('\n');
    return text;
}

bool IsTextPart(DocumentFlavour flavour, const QString &entryName)
{
    if (flavour == DocumentFlavour::OpenDocument)
        return entryName == u"content.xml" || entryName == u"styles.xml";
    // This matches the main document, any numbered header or footer, and the footnotes and
    // endnotes. "word/header2.xml" matches, "word/header2.xml.rels" does not.
    static const QRegularExpression parts(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    return parts.match(entryName).hasMatch();
}

namespace {

struct ZipCloser {
    void operator()(zip_t *archive) const
    {
        // zip_discard drops an archive without writing it. closeZip releases the pointer after a
        // successful close, so the archive is never discarded after it is closed.
        if (archive)
            zip_discard(archive);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

QString zipReason(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

ZipPtr openZip(const QString &path, int flags)
{
    int code = 0;
    // A failed open reports only an error code, which is turned into a zip_error to get libzip's
    // message.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = zipReason(&error);
        zip_error_fini(&error);
        throw ZipError(path + QStringLiteral(": ") + reason);
    }
    return ZipPtr(archive);
}

void addEntry(zip_t *archive, const ZipEntry &entry, bool replace)
{
    // libzip reads the buffer when the archive is closed: it keeps its own copy.
    void *copy = malloc(size_t(std::max<qsizetype>(entry.data.size(), 1)));
    memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
    zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
    if (!source) {
        free(copy);
        throw ZipError(zipReason(zip_get_error(archive)));
    }
    const QByteArray name = entry.name.toUtf8();
    zip_int64_t index = -1;
    if (replace) {
        index = zip_name_locate(archive, name.constData(), 0);
        // A name that is not found (-1) is added. A failed replace gives -2 and throws.
        if (index >= 0 && zip_file_replace(archive, zip_uint64_t(index), source, 0) < 0)
            index = -2;
    }
    if (index == -1)
        index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that was not consumed is still ours to free.
        zip_source_free(source);
        throw ZipError(zipReason(zip_get_error(archive)));
    }
    // The OpenDocument format expects the mimetype entry to be stored uncompressed.
    if (entry.name == u"mimetype")
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
}

void closeZip(ZipPtr &archive)
{
    // If the close fails, the archive is still open and ZipPtr discards it. zip_close frees it on
    // success, so ownership is released here.
    if (zip_close(archive.get()) < 0)
        throw ZipError(zipReason(zip_get_error(archive.get())));
    archive.release();
}

} // namespace

QStringList ZipEntryNames(const QString &path)
{
    ZipPtr archive = openZip(path, ZIP_RDONLY);
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
    return names;
}

QByteArray ReadZipEntry(const QString &path, const QString &name)
{
    ZipPtr archive = openZip(path, ZIP_RDONLY);
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known to allocate the buffer that receives the whole entry.
    if (zip_stat(archive.get(), utf8.constData(), 0, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw ZipError(path + QStringLiteral(": ") + name + QStringLiteral(" not found"));
    zip_file_t *file = zip_fopen(archive.get(), utf8.constData(), 0);
    if (!file)
        throw ZipError(zipReason(zip_get_error(archive.get())));
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A short read means the entry could not be fully decompressed.
    if (read != zip_int64_t(stat.size))
        throw ZipError(path + QStringLiteral(": ") + name + QStringLiteral(" is damaged"));
    return data;
}

void WriteZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    // ZIP_TRUNCATE discards any existing content. Nothing reaches the disk until closeZip, and an
    // exception before then leaves the file unwritten.
    ZipPtr archive = openZip(path, ZIP_CREATE | ZIP_TRUNCATE);
    for (const ZipEntry &entry : entries)
        addEntry(archive.get(), entry, false);
    closeZip(archive);
}

void ReplaceZipEntries(const QString &path, const std::vector<ZipEntry> &entries)
{
    // Flags 0 open only an existing archive. Entries with the same name are replaced and new names
    // are added.
    ZipPtr archive = openZip(path, 0);
    for (const ZipEntry &entry : entries)
        addEntry(archive.get(), entry, true);
    closeZip(archive);
}

} // namespace output
