/*
 * Opens a written .xlsx with libzip and parses its first sheet, its cell styles and its shared
 * strings with QXmlStreamReader into plain public members that tests compare against. All the work
 * happens in the constructor: the three entries are read into memory, the shared strings are
 * parsed first because sheet cells of type "s" hold indexes into them, then the sheet, then the
 * styles. ok ends true only when the sheet and styles entries were found and every parsed entry
 * was well formed; if the archive cannot be opened, every member stays empty. The accessors then
 * look cells up by address and resolve each cell's style index against the parsed cellXfs list.
 */
#pragma once
// Reads a written .xlsx back from the file (libzip): the cells, rows, merges and cell styles
// of the first sheet, as a spreadsheet program would find them.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <zip.h>

namespace outputtest {

// One <c> element. A missing "s" attribute leaves style 0. For shared strings, value already holds
// the resolved text, not the index.
struct SheetCell {
    QString type;    // the "t" attribute: "inlineStr", "s", "b", "str" or empty for numbers
    int style = 0;   // index into the cell styles
    QString value;   // the number, the text, or the cached result of a formula
    QString formula; // without "="
};

// One cellXfs entry, with the font, fill and border it refers to flattened in. Ids that point past
// the parsed lists leave the defaults.
struct CellStyle {
    int numFmtId = 0;
    QString numFormat; // the custom format's code, or empty for built-in ones
    bool bold = false;
    QString fill;                     // fgColor rgb of a solid fill, empty for none
    QString left, right, top, bottom; // border styles, empty for none
    QString horizontal;               // alignment
};

class Workbook {
public:
    explicit Workbook(const QString &path)
    {
        int error = 0;
        zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        if (!archive)
            return;
        sheetXml = entry(archive, "xl/worksheets/sheet1.xml");
        stylesXml = entry(archive, "xl/styles.xml");
        const QByteArray shared = entry(archive, "xl/sharedStrings.xml");
        zip_close(archive);
        // A missing sharedStrings entry is allowed, since a sheet of inline strings and numbers
        // needs none.
        ok = !sheetXml.isEmpty() && !stylesXml.isEmpty();
        // Must run before readSheet, which replaces each "s" value by the m_shared entry at that
        // index.
        readShared(shared);
        readSheet();
        readStyles();
        // A parser error in any of the three entries turns ok false even when the entries exist.
        ok = ok && m_wellFormed;
    }

    bool ok = false;
    QByteArray sheetXml, stylesXml;
    // QMap orders keys as strings, so "A10" comes before "A2"; lastRow therefore scans every key
    // instead of taking the last.
    QMap<QString, SheetCell> cells; // by address, "B3"
    QHash<int, int> rowLevels;      // 1-based row -> outlineLevel
    QStringList merges;             // "A1:C1"
    QString outlinePr;              // summaryBelow attribute, empty when absent
    QList<CellStyle> styles;

    QString text(const QString &address) const { return cells.value(address).value; }
    bool has(const QString &address) const { return cells.contains(address); }
    CellStyle styleOf(const QString &address) const
    {
        // An address with no cell gives style 0, so it yields the first cellXfs entry when there
        // is one. An index past the list gives a default CellStyle.
        const int s = cells.value(address).style;
        return s < styles.size() ? styles.at(s) : CellStyle{};
    }
    int lastRow() const
    {
        // Takes the digits of each address, so "AB12" counts as row 12. Only rows with at least
        // one <c> element count, and an empty sheet gives 0.
        int last = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            QString digits;
            for (QChar c : it.key())
                if (c.isDigit())
                    digits += c;
            last = std::max(last, digits.toInt());
        }
        return last;
    }

private:
    // Reads a whole entry by its uncompressed size. A missing entry, an open failure or a short
    // read all give an empty array, which the constructor treats as absent.
    static QByteArray entry(zip_t *archive, const char *name)
    {
        zip_stat_t stat;
        if (zip_stat(archive, name, 0, &stat) != 0)
            return {};
        zip_file_t *file = zip_fopen(archive, name, 0);
        if (!file)
            return {};
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        return read == zip_int64_t(stat.size) ? data : QByteArray();
    }

    void readShared(const QByteArray &xml)
    {
        if (xml.isEmpty())
            return;
        QXmlStreamReader r(xml);
        // Each <si>, in order, becomes the string at its index. IncludeChildElements joins the
        // text of rich-text runs.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"si")
                m_shared << r.readElementText(QXmlStreamReader::IncludeChildElements);
        m_wellFormed = m_wellFormed && !r.hasError();
    }

    void readSheet()
    {
        QXmlStreamReader r(sheetXml);
        // Holds the r of the last <c> seen, so its <v>, <f> and <is> children, which follow it in
        // the stream, land on the same cell.
        QString address;
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = r.attributes();
            // Only rows that carry outlineLevel are recorded, so a row written without the
            // attribute has no entry.
            if (r.name() == u"row" && a.hasAttribute(QLatin1String("outlineLevel"))) {
                rowLevels.insert(a.value(QLatin1String("r")).toInt(),
                                 a.value(QLatin1String("outlineLevel")).toInt());
            } else if (r.name() == u"outlinePr") {
                outlinePr = a.value(QLatin1String("summaryBelow")).toString();
            } else if (r.name() == u"c") {
                address = a.value(QLatin1String("r")).toString();
                SheetCell &c = cells[address];
                c.type = a.value(QLatin1String("t")).toString();
                c.style = a.value(QLatin1String("s")).toInt();
            } else if (r.name() == u"v") {
                SheetCell &c = cells[address];
                c.value = r.readElementText();
                // A shared index out of range gives an empty string instead of failing.
                if (c.type == u"s")
                    c.value = m_shared.value(c.value.toInt());
            } else if (r.name() == u"f") {
                cells[address].formula = r.readElementText();
            } else if (r.name() == u"is") {
                cells[address].value = r.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (r.name() == u"mergeCell") {
                merges << a.value(QLatin1String("ref")).toString();
            }
        }
        m_wellFormed = m_wellFormed && !r.hasError();
    }

    void readStyles()
    {
        QXmlStreamReader r(stylesXml);
        QHash<int, QString> numFmts;
        QList<bool> fontBold;
        QStringList fills;
        QList<QStringList> borders;
        // Tracks the current parent, because <b>, <fgColor>, the four side elements and <xf> only
        // count under font, fill, border and cellXfs respectively.
        QString section;
        while (!r.atEnd()) {
            const auto token = r.readNext();
            // Cleared at the end of each font, fill or border, so that a later element of the same
            // name elsewhere is not taken for theirs.
            if (token == QXmlStreamReader::EndElement &&
                (r.name() == u"font" || r.name() == u"fill" || r.name() == u"border"))
                section.clear();
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto a = r.attributes();
            const auto name = r.name();
            if (name == u"numFmt") {
                numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(),
                               a.value(QLatin1String("formatCode")).toString());
            } else if (name == u"font") {
                section = QStringLiteral("font");
                // Fonts, fills and borders are appended in file order, so a list index equals the
                // id that xf attributes refer to.
                fontBold << false;
            } else if (name == u"b" && section == u"font") {
                // Any <b> inside a font marks that font bold.
                fontBold.last() = true;
            } else if (name == u"fill") {
                section = QStringLiteral("fill");
                fills << QString();
            } else if (name == u"fgColor" && section == u"fill") {
                fills.last() = a.value(QLatin1String("rgb")).toString();
            } else if (name == u"border") {
                section = QStringLiteral("border");
                // The order is left, right, top, bottom. A side without a style attribute stays
                // empty.
                borders << QStringList{{}, {}, {}, {}};
            } else if (section == u"border" && (name == u"left" || name == u"right" ||
                                                name == u"top" || name == u"bottom")) {
                const int i = name == u"left" ? 0 : name == u"right" ? 1 : name == u"top" ? 2 : 3;
                borders.last()[i] = a.value(QLatin1String("style")).toString();
            } else if (name == u"cellXfs") {
                section = QStringLiteral("xfs");
            } else if (name == u"xf" && section == u"xfs") {
                CellStyle s;
                s.numFmtId = a.value(QLatin1String("numFmtId")).toInt();
                s.numFormat = numFmts.value(s.numFmtId);
                // An absent id attribute reads as 0. An id past the list gives false, an empty
                // fill or four empty sides.
                s.bold = fontBold.value(a.value(QLatin1String("fontId")).toInt());
                s.fill = fills.value(a.value(QLatin1String("fillId")).toInt());
                const QStringList b = borders.value(a.value(QLatin1String("borderId")).toInt(),
                                                    QStringList{{}, {}, {}, {}});
                s.left = b[0], s.right = b[1], s.top = b[2], s.bottom = b[3];
                styles << s;
            } else if (name == u"alignment" && section == u"xfs" && !styles.isEmpty()) {
                styles.last().horizontal = a.value(QLatin1String("horizontal")).toString();
            } else if (name == u"cellStyleXfs") {
                // The xf elements under cellStyleXfs are not the ones cells index. Switching the
                // section keeps them out of styles.
                section = QStringLiteral("styleXfs");
            }
        }
        m_wellFormed = m_wellFormed && !r.hasError();
    }

    QStringList m_shared;
    // Starts true and is and-ed by each parser. An empty shared-strings entry is never parsed, so
    // it cannot clear this flag.
    bool m_wellFormed = true;
};

} // namespace outputtest
