/*
 * Collects a grid of cell values, formulas, row outline levels and styled ranges, then writes them
 * as one worksheet of an xlsx file through libxlsxwriter. Values live in a row-major vector sized
 * by SetRowCount/SetColCount or grown by AutoGrow; formulas and row levels are kept apart, keyed
 * by sheet position. Nothing is written unless the matching switch is set first: WriteValues for
 * the grid and ApplyFormats for the ranges, before Save. In write, the ranges are resolved in
 * order, later ones overlaying earlier ones, into one deduplicated look per cell through
 * LookTable, and each look used becomes one library format on first use. Because the workbook runs
 * in constant-memory mode, every row, its options and the merges starting on it are emitted
 * strictly top to bottom.
 */
#include "ExportExcel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <xlsxwriter.h>

namespace {

const char *const kIndexError = "Неверное значение индекса!";

// The spreadsheet's limits.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Longer texts are cut to this many UTF-16 units before being written.
constexpr int kMaxText = 32767;

// How one cell looks: what the ranges covering it left there.
struct Look {
    // hasFill and hasFont tell "not set" apart from a zero colour; colours are 0xRRGGBB with the
    // alpha masked off.
    bool hasFill = false;
    QRgb fill = 0;
    bool hasFont = false;
    QString fontName;
    double fontSize = 0;
    QRgb fontColor = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    quint8 left = 0, right = 0, top = 0, bottom = 0; // the file format's border styles
    quint8 diagType = 0, diagStyle = 0;
    // 0 leaves the alignment unset, because makeFormat skips zero fields.
    quint8 hAlign = 0, vAlign = 0;
    QString numFormat;

    // Encodes every field so that two equal looks give equal keys; LookTable::add uses it to keep
    // each distinct look once. Flags become '0'/'1' and the small style bytes are offset from 'a'.
    QByteArray key() const
    {
        QByteArray k;
        k.reserve(64);
        k += char(hasFill) + QByteArray::number(fill) + '|' + char(hasFont) + fontName.toUtf8() +
             '|' + QByteArray::number(fontSize) + '|' + QByteArray::number(fontColor) +
             char('0' + bold) + char('0' + italic) + char('0' + underline) + char('0' + strike) +
             char('a' + left) + char('a' + right) + char('a' + top) + char('a' + bottom) +
             char('a' + diagType) + char('a' + diagStyle) + char('a' + hAlign) +
             char('a' + vAlign) + numFormat.toUtf8();
        return k;
    }
};

// Weights 0, 1 and 2 give hair, medium and thick lines; any other weight gives a thin line.
quint8 borderStyle(int weight)
{
    switch (weight) {
    case 0:
        return LXW_BORDER_HAIR;
    case 1:
        return LXW_BORDER_MEDIUM;
    case 2:
        return LXW_BORDER_THICK;
    default:
        return LXW_BORDER_THIN;
    }
}

// Indexes 0..7 pick from the table; anything else gives LXW_ALIGN_NONE, which makeFormat then
// leaves unset.
quint8 horizontalAlignment(int index)
{
    static const quint8 map[] = {LXW_ALIGN_CENTER, LXW_ALIGN_CENTER_ACROSS, LXW_ALIGN_DISTRIBUTED,
                                 LXW_ALIGN_FILL,   LXW_ALIGN_NONE,          LXW_ALIGN_JUSTIFY,
                                 LXW_ALIGN_LEFT,   LXW_ALIGN_RIGHT};
    return index >= 0 && index < 8 ? map[index] : quint8(LXW_ALIGN_NONE);
}

// Indexes 0..4 pick from the table; anything else falls back to top alignment.
quint8 verticalAlignment(int index)
{
    static const quint8 map[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_CENTER,
                                 LXW_ALIGN_VERTICAL_DISTRIBUTED, LXW_ALIGN_VERTICAL_JUSTIFY,
                                 LXW_ALIGN_VERTICAL_TOP};
    return index >= 0 && index < 5 ? map[index] : quint8(LXW_ALIGN_VERTICAL_TOP);
}

// Where a cell sits in its rectangle: on its left, right, top, bottom edge.
enum Position { AtLeft = 1, AtRight = 2, AtTop = 4, AtBottom = 8 };

// The ranges as looks: every distinct look once, and per range the step from one look to
// the next for each position a cell can have in a rectangle.
class LookTable {
public:
    // Look 0 is the empty look: cellLook starts all zero, so an untouched cell means unstyled, and
    // formatOf(0) gives no format.
    LookTable() { add(Look{}); }

    int apply(int from, const TRange &range, const QString &numFormat, int position)
    {
        // position fits in four bits. Example: from 3 at a top-left corner (AtTop|AtLeft = 5)
        // gives key 0x35. The key does not name the range, which is why startRange must clear the
        // steps between ranges.
        const quint64 key = (quint64(quint32(from)) << 4) | quint64(position);
        // A row repeats the same few steps: a small direct-mapped cache in front of the map.
        Recent &recent = m_recent[key & (kRecent - 1)];
        // The slot is chosen by the low eight bits of the key; on a mismatch the map answers and
        // the slot is overwritten.
        if (recent.key == key)
            return recent.look;
        auto found = m_steps.find(key);
        int to;
        if (found != m_steps.end()) {
            to = found->second;
        } else {
            to = add(step(m_looks[size_t(from)], range, numFormat, position));
            m_steps.emplace(key, to);
        }
        recent = {key, to};
        return to;
    }
    void startRange()
    {
        // Must run before each range, since the cached steps belong to the previous range's style.
        // The all-ones key can never equal a real key, whose top bits are always zero.
        m_steps.clear();
        for (Recent &recent : m_recent)
            recent.key = ~quint64(0);
    }
    // The look with a date format when it has none of its own.
    int withDate(int from, bool withTime)
    {
        // Date variants do not depend on a range, so m_dates is never cleared during one write.
        const quint64 key = (quint64(quint32(from)) << 1) | (withTime ? 1 : 0);
        auto found = m_dates.find(key);
        if (found != m_dates.end())
            return found->second;
        Look look = m_looks[size_t(from)];
        // A number format set by a range wins; e.g. a cell given "0.00" keeps it even when it
        // holds a date.
        if (look.numFormat.isEmpty())
            look.numFormat =
                withTime ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : QStringLiteral("dd.mm.yyyy");
        const int to = add(look);
        m_dates.emplace(key, to);
        return to;
    }
    const Look &look(int index) const { return m_looks[size_t(index)]; }
    int count() const { return int(m_looks.size()); }

private:
    // Returns the index of an equal look already stored, or appends the look and returns its new
    // index.
    int add(const Look &look)
    {
        const QByteArray key = look.key();
        auto it = m_index.constFind(key);
        if (it != m_index.constEnd())
            return *it;
        m_looks.push_back(look);
        m_index.insert(key, int(m_looks.size()) - 1);
        return int(m_looks.size()) - 1;
    }

    // Overlays only the parts listed in range.Parts onto a copy of the current look. An outer edge
    // line applies only to cells on that edge; an inside line applies to every side that is not on
    // the edge. Example: in a 2x2 rectangle with InsideVertical, the left cells get a right line
    // and the right cells a left line.
    static Look step(Look look, const TRange &range, const QString &numFormat, int position)
    {
        const int parts = range.Parts;
        if (parts & TRange::PartBorders) {
            const int set = range.BordersSet;
            const quint8 style = borderStyle(range.BorderWeight);
            const bool inV = set & TRange::InsideVertical, inH = set & TRange::InsideHorizontal;
            if (((set & TRange::EdgeLeft) && (position & AtLeft)) || (inV && !(position & AtLeft)))
                look.left = style;
            if (((set & TRange::EdgeRight) && (position & AtRight)) ||
                (inV && !(position & AtRight)))
                look.right = style;
            if (((set & TRange::EdgeTop) && (position & AtTop)) || (inH && !(position & AtTop)))
                look.top = style;
            if (((set & TRange::EdgeBottom) && (position & AtBottom)) ||
                (inH && !(position & AtBottom)))
                look.bottom = style;
            if (set & (TRange::DiagonalUp | TRange::DiagonalDown)) {
                // With both diagonals set the two direction flags are combined, sharing one line
                // style.
                look.diagType =
                    quint8(((set & TRange::DiagonalUp) ? LXW_DIAGONAL_BORDER_UP : 0) |
                           ((set & TRange::DiagonalDown) ? LXW_DIAGONAL_BORDER_DOWN : 0));
                look.diagStyle = style;
            }
        }
        if (parts & TRange::PartInterior) {
            look.hasFill = true;
            look.fill = range.InteriorColor.rgb() & 0xFFFFFF;
        }
        if (parts & TRange::PartFont) {
            const QFont &font = range.Font;
            look.hasFont = true;
            look.fontName = font.family();
            // pointSizeF() is -1 for a font sized in pixels; such fonts fall back to 8 points.
            look.fontSize = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
            // An invalid colour becomes 0, which makeFormat treats as no colour set.
            look.fontColor = range.FontColor.isValid() ? range.FontColor.rgb() & 0xFFFFFF : 0;
            look.bold = font.bold();
            look.italic = font.italic();
            look.underline = font.underline();
            look.strike = font.strikeOut();
        }
        if (parts & TRange::PartAlignment) {
            look.hAlign = horizontalAlignment(range.HorizontalAlignment);
            look.vAlign = verticalAlignment(range.VerticalAlignment);
        }
        // An empty format leaves any format an earlier range set.
        if ((parts & TRange::PartNumberFormat) && !numFormat.isEmpty())
            look.numFormat = numFormat;
        return look;
    }

    // Indexed by look id; m_index maps each look's key back to its id.
    std::vector<Look> m_looks;
    QHash<QByteArray, int> m_index;
    // Per-range transitions (from look, position) to look, cleared by startRange.
    std::unordered_map<quint64, int> m_steps;
    std::unordered_map<quint64, int> m_dates;
    struct Recent {
        quint64 key = ~quint64(0);
        int look = 0;
    };
    // A power of two, since the slot is picked by masking the key.
    static constexpr size_t kRecent = 256;
    Recent m_recent[kRecent];
};

// Creates one library format for a look, called once per look actually used; zero or empty fields
// are skipped so the library defaults stay.
lxw_format *makeFormat(lxw_workbook *book, const Look &look)
{
    lxw_format *format = workbook_add_format(book);
    if (look.hasFill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, look.fill);
    }
    if (look.hasFont) {
        format_set_font_name(format, look.fontName.toUtf8().constData());
        format_set_font_size(format, look.fontSize);
        if (look.fontColor)
            format_set_font_color(format, look.fontColor);
        if (look.bold)
            format_set_bold(format);
        if (look.italic)
            format_set_italic(format);
        if (look.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (look.strike)
            format_set_font_strikeout(format);
    }
    if (look.left)
        format_set_left(format, look.left);
    if (look.right)
        format_set_right(format, look.right);
    if (look.top)
        format_set_top(format, look.top);
    if (look.bottom)
        format_set_bottom(format, look.bottom);
    if (look.diagType) {
        format_set_diag_type(format, look.diagType);
        format_set_diag_border(format, look.diagStyle);
    }
    if (look.hAlign)
        format_set_align(format, look.hAlign);
    // format_set_align takes both horizontal and vertical constants, so the two calls set both.
    if (look.vAlign)
        format_set_align(format, look.vAlign);
    // "@" maps to the built-in text format by index rather than as a custom format string.
    if (look.numFormat == QLatin1String("@"))
        format_set_num_format_index(format, 49); // the built-in text format
    else if (!look.numFormat.isEmpty())
        format_set_num_format(format, look.numFormat.toUtf8().constData());
    return format;
}

// Characters a value takes on the sheet, for fitting a column; a value that cannot be wider
// than `widest` may answer less.
int textWidth(const QVariant &value, int widest)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        // Text length is capped at 100 characters.
        return int(
            std::min<qsizetype>(static_cast<const QString *>(value.constData())->size(), 100));
    case QMetaType::QByteArray: {
        // Characters of UTF-8: every byte but the continuation bytes.
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        // A byte array counts at most its byte length in characters, so one no longer than the
        // current widest cannot raise it and is not counted.
        if (bytes.size() <= widest)
            return 0;
        int chars = 0;
        for (char b : bytes)
            chars += (quint8(b) & 0xC0) != 0x80 ? 1 : 0;
        return std::min(chars, 100);
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return 10;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // Counts digits of the integer part (at most 20), adds one separator per three digits and
        // 4 more for sign and decimals. Example: 12345.6 divides down four times to 5 digits,
        // giving 5 + 1 + 4 = 10.
        double v = std::fabs(value.toDouble());
        int digits = 1;
        while (v >= 10 && digits < 20) {
            v /= 10;
            ++digits;
        }
        return digits + digits / 3 + 4;
    }
    case QMetaType::Bool:
        return 5;
    default:
        return 0;
    }
}

QString reason(lxw_error error, int osError)
{
    // The library's message, followed by the system error text in parentheses when osError is
    // non-zero.
    QString text = QString::fromUtf8(lxw_strerror(error));
    if (osError)
        text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(osError)) +
                QLatin1Char(')');
    return text;
}

} // namespace

// Columns are 1-based letters in bijective base 26; 0 or less gives an empty name. Example: 28
// gives 'B' from (27 % 26), then c = 1 gives 'A', so "AB".
QString ExcelColumnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QString ExcelAddress(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    // Rows and columns are used as passed, 1-based; e.g. (1, 1, 3, 10) gives "A1:C10".
    return ExcelColumnName(firstColumn) + QString::number(firstRow) + QLatin1Char(':') +
           ExcelColumnName(lastColumn) + QString::number(lastRow);
}

// Turns a format written with the default locale's decimal separator and spaces into the file's
// notation: the decimal separator becomes '.', and plain, no-break and narrow no-break spaces
// become ','. Example, in a locale whose decimal separator is ',': "# ##0,00" becomes "#,##0.00".
// The text format "@" passes unchanged.
QString ExcelNumberFormat(const QString &userFormat)
{
    if (userFormat == QLatin1String("@"))
        return userFormat;
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    QString out;
    out.reserve(userFormat.size());
    for (int i = 0; i < userFormat.size(); ++i) {
        const QChar c = userFormat.at(i);
        if (QStringView(userFormat).mid(i).startsWith(decimal)) {
            out += QLatin1Char('.');
            i += int(decimal.size()) - 1;
        } else if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F)) {
            out += QLatin1Char(','); // a group separator between digit places
        } else {
            out += c;
        }
    }
    return out;
}

QFont TRange::defaultFont()
{
    // "Arial Cyr" was a name only old Windows knew; the file names "Arial".
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

TRect &TRange::AddRect()
{
    // The returned reference points into the rect list and may not survive a later append.
    m_rects.append(TRect{});
    return m_rects.last();
}

TRect &TRange::AddRect(int left, int top, int right, int bottom)
{
    m_rects.append(TRect{left, top, right, bottom});
    return m_rects.last();
}

TExcelExport::TExcelExport() = default;
TExcelExport::~TExcelExport() = default;

void TExcelExport::resize(int rows, int cols)
{
    if (rows == m_rows && cols == m_cols)
        return;
    // The grid is row-major with m_cols as stride, so any size change rebuilds it: the overlapping
    // top-left block is moved over, new cells are invalid QVariants, and cells outside the new
    // size are dropped. Example: 2x3 resized to 3x2 keeps the 2x2 corner.
    std::vector<QVariant> values(size_t(rows) * size_t(cols));
    const int keepRows = std::min(rows, m_rows), keepCols = std::min(cols, m_cols);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            values[size_t(r) * size_t(cols) + size_t(c)] = std::move(m_values[cell(r, c)]);
    m_values.swap(values);
    m_rows = rows;
    m_cols = cols;
}

void TExcelExport::SetRowCount(int rows)
{
    // Negative counts become 0.
    resize(std::max(rows, 0), m_cols);
}

void TExcelExport::SetColCount(int cols)
{
    resize(m_rows, std::max(cols, 0));
}

// Negative indexes always throw. Past the grid, without AutoGrow it throws; with it only the
// exceeded dimension grows, to twice the index. Example: 10 rows and row 15 give 30 rows; row 0 on
// an empty grid gives max(0, 1) = 1 row.
void TExcelExport::checkIndex(int row, int column)
{
    if (row < 0 || column < 0)
        throw ExcelError(kIndexError);
    if (row < m_rows && column < m_cols)
        return;
    if (!AutoGrow)
        throw ExcelError(kIndexError);
    resize(row < m_rows ? m_rows : std::max(2 * row, 1),
           column < m_cols ? m_cols : std::max(2 * column, 1));
}

void TExcelExport::PutValue(int row, int column, const QVariant &value)
{
    checkIndex(row, column);
    m_values[cell(row, column)] = value;
}

void TExcelExport::PutValue(int row, int column, QVariant &&value)
{
    checkIndex(row, column);
    m_values[cell(row, column)] = std::move(value);
}

// Unlike PutValue this never grows the grid.
QVariant TExcelExport::Value(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_cols)
        throw ExcelError(kIndexError);
    return m_values[cell(row, column)];
}

// Formulas are bounded by the sheet limits, not the grid, and a later formula at the same cell
// replaces the earlier one. result is written as the formula's cached value; in write a formula
// wins over any value at the same cell.
void TExcelExport::PutFormula(int row, int column, const QString &formula, double result)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxCols)
        throw ExcelError(kIndexError);
    m_formulas.insert((quint64(row) << 32) | quint64(column), Formula{formula, result});
}

void TExcelExport::SetRowLevel(int row, int level)
{
    if (row < 0 || row >= kMaxRows)
        throw ExcelError(kIndexError);
    // Outline levels are clamped to 0..7; e.g. 9 becomes 7.
    m_rowLevels.insert(row, std::clamp(level, 0, 7));
}

TRange &TExcelExport::Range(int index)
{
    if (index < 0 || index >= RangeCount())
        throw ExcelError(kIndexError);
    return *m_ranges[size_t(index)];
}

TRange &TExcelExport::AddRange()
{
    // Ranges are held by pointer, so a returned reference stays valid while more ranges are added,
    // until DeleteRange removes that range.
    m_ranges.push_back(std::make_unique<TRange>());
    return *m_ranges.back();
}

void TExcelExport::DeleteRange(int index)
{
    if (index < 0 || index >= RangeCount())
        throw ExcelError(kIndexError);
    m_ranges.erase(m_ranges.begin() + index);
}

void TExcelExport::WriteValues(int rowOffset, int columnOffset)
{
    // Grid cell (0, 0) lands on sheet cell (rowOffset, columnOffset); negative offsets become 0.
    // The switch stays on for later saves.
    m_rowOffset = std::max(rowOffset, 0);
    m_colOffset = std::max(columnOffset, 0);
    m_writeValues = true;
}

void TExcelExport::ApplyFormats()
{
    // Without this switch, write ignores every range, including its merges and sizes.
    m_applyFormats = true;
}

void TExcelExport::Save(const QString &path)
{
    const QFileInfo info(path);
    // The file is first written to a hidden ".name.part" beside the target, so a failed write
    // leaves any existing target as it was.
    const QString temp =
        info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part"));
    QFile::remove(temp);
    try {
        write(temp);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // QFile::rename does not overwrite, so an existing target is removed first; if it cannot be
    // removed the temporary file is dropped and an error thrown.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        throw ExcelError(QStringLiteral("%1: %2")
                             .arg(path, QStringLiteral("файл занят или защищён от записи"))
                             .toStdString());
    }
    QFile file(temp);
    if (!file.rename(path)) {
        const QString why = file.errorString();
        QFile::remove(temp);
        throw ExcelError((path + QStringLiteral(": ") + why).toStdString());
    }
}

void TExcelExport::write(const QString &path)
{
    // The sheet spans the value block at its offsets, every formula cell and every valid rectangle
    // of the ranges; beyond the sheet limits it throws before any file is created.
    const int valueRows = m_writeValues ? m_rows : 0;
    const int valueCols = m_writeValues ? m_cols : 0;
    int sheetRows = valueRows ? m_rowOffset + valueRows : 0;
    int sheetCols = valueCols ? m_colOffset + valueCols : 0;
    for (auto it = m_formulas.cbegin(); it != m_formulas.cend(); ++it) {
        sheetRows = std::max(sheetRows, int(it.key() >> 32) + 1);
        sheetCols = std::max(sheetCols, int(it.key() & 0xFFFFFFFF) + 1);
    }
    const auto ranges = m_applyFormats ? &m_ranges : nullptr;
    if (ranges)
        for (const auto &range : *ranges)
            for (const TRect &r : range->Rects())
                if (r.Left >= 0 && r.Top >= 0 && r.Right >= r.Left && r.Bottom >= r.Top) {
                    sheetRows = std::max(sheetRows, r.Bottom + 1);
                    sheetCols = std::max(sheetCols, r.Right + 1);
                }
    if (sheetRows > kMaxRows || sheetCols > kMaxCols)
        throw ExcelError(QStringLiteral("Лист вмещает не больше %1 строк и %2 колонок, а нужно "
                                        "%3 строк и %4 колонок")
                             .arg(kMaxRows)
                             .arg(kMaxCols)
                             .arg(sheetRows)
                             .arg(sheetCols)
                             .toStdString());

    // Maps a sheet position back into the grid; null outside the value block, and always null when
    // values are not being written.
    auto valueAt = [&](int row, int col) -> const QVariant * {
        const int r = row - m_rowOffset, c = col - m_colOffset;
        if (r < 0 || c < 0 || r >= valueRows || c >= valueCols)
            return nullptr;
        return &m_values[cell(r, c)];
    };

    // Resolve the ranges into one look per cell.
    LookTable looks;
    // One look id per sheet cell, 4 bytes each; e.g. 100000 rows by 20 columns take 8 MB.
    std::vector<quint32> cellLook(size_t(sheetRows) * size_t(sheetCols), 0);
    std::vector<TRect> merges;
    // -1 leaves a column's width untouched.
    std::vector<double> colWidth(size_t(sheetCols), -1);
    std::vector<bool> colHidden(size_t(sheetCols), false);
    QHash<int, double> rowHeight;
    QHash<int, bool> rowHidden;
    if (ranges) {
        for (const auto &rangePtr : *ranges) {
            const TRange &range = *rangePtr;
            const QString numFormat = ExcelNumberFormat(range.NumberFormatText);
            looks.startRange();
            // A range carrying only sizes leaves the looks alone.
            const bool styles = range.Parts & ~TRange::PartSizes;
            for (const TRect &r : range.Rects()) {
                // Malformed rectangles are skipped here just as in the size count above.
                if (r.Left < 0 || r.Top < 0 || r.Right < r.Left || r.Bottom < r.Top)
                    continue;
                if (styles) {
                    for (int row = r.Top; row <= r.Bottom; ++row) {
                        const int vertical =
                            (row == r.Top ? AtTop : 0) | (row == r.Bottom ? AtBottom : 0);
                        quint32 *line = &cellLook[size_t(row) * size_t(sheetCols)];
                        for (int col = r.Left; col <= r.Right; ++col) {
                            const int position = vertical | (col == r.Left ? AtLeft : 0) |
                                                 (col == r.Right ? AtRight : 0);
                            line[col] =
                                quint32(looks.apply(int(line[col]), range, numFormat, position));
                        }
                    }
                }
                if (range.Merge) {
                    // With MergeAcross each row of the rectangle becomes a merge of its own.
                    if (range.MergeAcross)
                        for (int row = r.Top; row <= r.Bottom; ++row)
                            merges.push_back(TRect{r.Left, row, r.Right, row});
                    else
                        merges.push_back(r);
                }
                if (range.Parts & TRange::PartSizes) {
                    for (int col = r.Left; col <= r.Right; ++col) {
                        // -2 hides the column, a positive width sets it, 0 fits it to the values
                        // in this rectangle's rows only; other negative widths are ignored.
                        // Example: widest 10 gives 10 * 1.1 + 2 = 13; widest 0 gives 2, clamped up
                        // to 6.
                        if (range.ColumnWidth == -2) {
                            colHidden[size_t(col)] = true;
                        } else if (range.ColumnWidth > 0) {
                            colWidth[size_t(col)] = range.ColumnWidth;
                        } else if (range.ColumnWidth == 0) {
                            int widest = 0;
                            for (int row = r.Top; row <= r.Bottom; ++row)
                                if (const QVariant *v = valueAt(row, col))
                                    widest = std::max(widest, textWidth(*v, widest));
                            colWidth[size_t(col)] = std::clamp(widest * 1.1 + 2, 6.0, 100.0);
                        }
                    }
                    for (int row = r.Top; row <= r.Bottom; ++row) {
                        // -2 hides the row and a positive height sets it; a later range overrides
                        // an earlier one.
                        if (range.RowHeight == -2)
                            rowHidden.insert(row, true);
                        else if (range.RowHeight > 0)
                            rowHeight.insert(row, range.RowHeight);
                    }
                }
            }
        }
    }
    // Merges are emitted as their top row is written, so they must come in order of top row.
    std::sort(merges.begin(), merges.end(),
              [](const TRect &a, const TRect &b) { return a.Top < b.Top; });

    lxw_workbook_options options{};
    // Constant-memory mode flushes each row as the next begins, so rows must be written in
    // ascending order; its temporary files go to the target's folder, whose name bytes must
    // outlive the workbook.
    options.constant_memory = LXW_TRUE;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = const_cast<char *>(folder.constData());
    const QByteArray fileName = QFile::encodeName(path);
    // errno is cleared so a non-zero value after a failed call comes from that call.
    errno = 0;
    lxw_workbook *book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        throw ExcelError(reason(LXW_ERROR_MEMORY_MALLOC_FAILED, errno).toStdString());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet) {
        const int osError = errno;
        workbook_close(book);
        throw ExcelError(reason(LXW_ERROR_CREATING_TMPFILE, osError).toStdString());
    }
    // Group rows stand above their members.
    sheet->outline_below = LXW_FALSE;
    sheet->outline_changed = LXW_TRUE;

    // Formats are created lazily by look id; the vector grows because withDate may add looks while
    // rows are written.
    std::vector<lxw_format *> formats(size_t(looks.count()), nullptr);
    auto formatOf = [&](int look) -> lxw_format * {
        if (look == 0)
            return nullptr;
        if (size_t(look) >= formats.size())
            formats.resize(size_t(looks.count()), nullptr);
        lxw_format *&format = formats[size_t(look)];
        if (!format)
            format = makeFormat(book, looks.look(look));
        return format;
    };

    for (int col = 0; col < sheetCols; ++col) {
        // Only columns given a width or hidden are set; a hidden column without a width keeps the
        // default width.
        if (colWidth[size_t(col)] < 0 && !colHidden[size_t(col)])
            continue;
        lxw_row_col_options opt{};
        opt.hidden = colHidden[size_t(col)] ? 1 : 0;
        worksheet_set_column_opt(
            sheet, lxw_col_t(col), lxw_col_t(col),
            colWidth[size_t(col)] < 0 ? LXW_DEF_COL_WIDTH : colWidth[size_t(col)], nullptr, &opt);
    }

    lxw_error error = LXW_NO_ERROR;
    size_t nextMerge = 0;
    QByteArray utf8;
    // Texts are encoded into one buffer that grows as needed, not one allocation per cell.
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray buffer;
    // The returned pointer is valid only until the next call, since the buffer is reused. Texts
    // past kMaxText are cut to their first kMaxText UTF-16 units, and the extra byte holds the
    // terminator.
    auto toUtf8 = [&](const QString &text) {
        const QStringView whole(text);
        const QStringView view = whole.size() > kMaxText ? whole.first(kMaxText) : whole;
        const qsizetype need = encoder.requiredSpace(view.size()) + 1;
        if (buffer.size() < need)
            buffer.resize(need * 2);
        char *end = encoder.appendToBuffer(buffer.data(), view);
        *end = '\0';
        return buffer.constData();
    };
    // UTF-8 given as bytes (always terminated); past the cell's limit it is cut on a
    // character boundary.
    auto utf8Text = [&](const QByteArray &text) {
        return text.size() <= kMaxText ? text.constData() : toUtf8(QString::fromUtf8(text));
    };
    for (int row = 0; row < sheetRows && !error; ++row) {
        // Asked at row 0 and every 4096 rows after; a false answer closes the workbook and throws
        // ExcelCancelled, and Save then removes the partial file.
        if (Progress && (row & 4095) == 0 && !Progress(row, sheetRows)) {
            workbook_close(book);
            throw ExcelCancelled();
        }
        const int level = m_rowLevels.value(row, 0);
        const bool hidden = rowHidden.value(row, false);
        // Only rows with a level, hidden flag or height get row options, at the default height
        // unless one was set.
        if (level || hidden || rowHeight.contains(row)) {
            lxw_row_col_options opt{};
            opt.hidden = hidden ? 1 : 0;
            opt.level = quint8(level);
            worksheet_set_row_opt(sheet, lxw_row_t(row), rowHeight.value(row, LXW_DEF_ROW_HEIGHT),
                                  nullptr, &opt);
        }
        const quint32 *line = &cellLook[size_t(row) * size_t(sheetCols)];
        for (int col = 0; col < sheetCols && !error; ++col) {
            int look = int(line[col]);
            // The lookup is skipped when there are no formulas; utf8 keeps the formula bytes alive
            // for the call.
            if (!m_formulas.isEmpty()) {
                auto f = m_formulas.constFind((quint64(row) << 32) | quint64(col));
                if (f != m_formulas.cend()) {
                    utf8 = f->text.toUtf8();
                    error =
                        worksheet_write_formula_num(sheet, lxw_row_t(row), lxw_col_t(col),
                                                    utf8.constData(), formatOf(look), f->result);
                    continue;
                }
            }
            const QVariant *value = valueAt(row, col);
            const lxw_row_t r = lxw_row_t(row);
            const lxw_col_t c = lxw_col_t(col);
            // A cell with no value falls to the default branch and is written as a blank only when
            // it is styled; otherwise nothing is written for it.
            switch (value ? value->typeId() : QMetaType::UnknownType) {
            case QMetaType::QString: {
                const QString &text = *static_cast<const QString *>(value->constData());
                // An empty text is handled like no value: a styled blank or nothing.
                if (text.isEmpty()) {
                    if (look)
                        error = worksheet_write_blank(sheet, r, c, formatOf(look));
                    break;
                }
                error = worksheet_write_string(sheet, r, c, toUtf8(text), formatOf(look));
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray &text = *static_cast<const QByteArray *>(value->constData());
                if (text.isEmpty()) {
                    if (look)
                        error = worksheet_write_blank(sheet, r, c, formatOf(look));
                    break;
                }
                error = worksheet_write_string(sheet, r, c, utf8Text(text), formatOf(look));
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                error = worksheet_write_number(sheet, r, c, value->toDouble(), formatOf(look));
                break;
            case QMetaType::Bool:
                error =
                    worksheet_write_boolean(sheet, r, c, value->toBool() ? 1 : 0, formatOf(look));
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // A date alone converts at midnight. Milliseconds go into the fractional seconds,
                // e.g. 10:30:15.250 gives 15.25 seconds.
                const QDateTime when = value->toDateTime();
                QDate d = when.date();
                QTime t = when.time();
                // Day zero and earlier, empty dates included, are sent as 1 January 1900.
                if (!d.isValid() || d <= QDate(1899, 12, 30)) {
                    d = QDate(1900, 1, 1);
                    t = QTime(0, 0);
                }
                const bool withTime = t != QTime(0, 0);
                // A cell with no time part gets the date-only format. The date look is used for
                // this cell only and is not stored in cellLook, so a merge starting here keeps the
                // original look.
                look = looks.withDate(look, withTime);
                lxw_datetime stamp{d.year(), d.month(),  d.day(),
                                   t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                error = worksheet_write_datetime(sheet, r, c, &stamp, formatOf(look));
                break;
            }
            default:
                if (look)
                    error = worksheet_write_blank(sheet, r, c, formatOf(look));
                break;
            }
        }
        // Merged cells take the text of their first cell.
        while (!error && nextMerge < merges.size() && merges[nextMerge].Top == row) {
            const TRect &m = merges[nextMerge++];
            // A merge of a single cell is skipped.
            if (m.Left == m.Right && m.Top == m.Bottom)
                continue;
            const QVariant *first = valueAt(m.Top, m.Left);
            // The merge is formatted with its top-left cell's look and carries that cell's value
            // as text, so a number there ends up as a string.
            utf8 = first ? first->toString().toUtf8() : QByteArray();
            error = worksheet_merge_range(
                sheet, lxw_row_t(m.Top), lxw_col_t(m.Left), lxw_row_t(m.Bottom), lxw_col_t(m.Right),
                utf8.constData(),
                formatOf(int(cellLook[size_t(m.Top) * size_t(sheetCols) + size_t(m.Left)])));
        }
    }
    if (error) {
        // errno is read before workbook_close can change it.
        const int osError = errno;
        workbook_close(book);
        throw ExcelError(reason(error, osError).toStdString());
    }
    errno = 0;
    // Closing assembles and writes the file, so errors can still surface here.
    error = workbook_close(book);
    if (error)
        throw ExcelError(reason(error, errno).toStdString());
}
