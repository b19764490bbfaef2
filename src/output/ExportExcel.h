#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A workbook built in memory and written as an .xlsx file: a 0-based RowCount x ColCount
// buffer of values, total formulas, and TRange formatting ranges applied in creation order.
// The file is written in one pass over the buffer; a range's formats are resolved once per
// distinct cell look, never per cell.

// Column letters of a 1-based column: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA.
QString ExcelColumnName(int column);
// "A1:C10" for 1-based columns and rows.
QString ExcelAddress(int firstColumn, int firstRow, int lastColumn, int lastRow);

// A failure of the exporter: an index out of range, or the file could not be written (with
// the reason).
class ExcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user cancelled a long export.
class ExcelCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // 0-based, inclusive
};

class TRange {
public:
    // Applied parts.
    enum Part {
        PartBorders = 1,
        PartInterior = 2,
        PartFont = 4,
        PartSizes = 8,
        PartNumberFormat = 16,
        PartAlignment = 32
    };
    // Border edges as bits of the spreadsheet's border indexes.
    enum Edge {
        DiagonalDown = 1 << 5,
        DiagonalUp = 1 << 6,
        EdgeLeft = 1 << 7,
        EdgeTop = 1 << 8,
        EdgeBottom = 1 << 9,
        EdgeRight = 1 << 10,
        InsideVertical = 1 << 11,
        InsideHorizontal = 1 << 12,
        Outline = EdgeLeft | EdgeTop | EdgeBottom | EdgeRight // 1920
    };

    TRect &AddRect();
    TRect &AddRect(int left, int top, int right, int bottom);
    const QList<TRect> &Rects() const { return m_rects; }

    int Parts = 0;
    QFont Font = defaultFont();
    QColor FontColor; // invalid: the sheet's automatic colour
    QColor InteriorColor = Qt::white;
    bool Merge = false;
    bool MergeAcross = false;
    int BordersSet = 0;
    int BorderWeight = 3;        // 0 hairline, 1 medium, 2 thick, 3 thin
    int HorizontalAlignment = 4; // 0 centre … 4 general … 7 right
    int VerticalAlignment = 4;   // 0 bottom, 1 centre, 2 distributed, 3 justify, 4 top
    int ColumnWidth = -1;        // -1 unchanged, 0 fit, >0 characters, -2 hidden
    int RowHeight = -1;          // -1 unchanged, 0 fit, >0 points, -2 hidden
    QString NumberFormatText;    // in the user's notation, see ExcelNumberFormat

    static QFont defaultFont();

private:
    QList<TRect> m_rects;
};

// A number format written in the user's notation ("# ##0,00" with the locale's group and
// decimal separators) as the file format keeps it ("#,##0.00"); "@" and others pass.
QString ExcelNumberFormat(const QString &userFormat);

class TExcelExport {
public:
    TExcelExport();
    ~TExcelExport();
    TExcelExport(const TExcelExport &) = delete;
    TExcelExport &operator=(const TExcelExport &) = delete;

    int RowCount() const { return m_rows; }
    int ColCount() const { return m_cols; }
    void SetRowCount(int rows);
    void SetColCount(int cols);
    bool AutoGrow = false;

    // Out of range without AutoGrow: ExcelError("Неверное значение индекса!"). Texts are
    // QString, or QByteArray holding UTF-8.
    void PutValue(int row, int column, const QVariant &value);
    void PutValue(int row, int column, QVariant &&value);
    QVariant Value(int row, int column) const;
    // A formula on a sheet cell (0-based, offsets not applied), with the value it computes
    // so that a reader that does not recalculate still shows it.
    void PutFormula(int row, int column, const QString &formula, double result);
    // Outline level of a sheet row (0 none), for grouped rows a spreadsheet can fold.
    void SetRowLevel(int row, int level);

    int RangeCount() const { return int(m_ranges.size()); }
    TRange &Range(int index);
    TRange &AddRange();
    void DeleteRange(int index);

    // Where the buffer goes on the sheet; the values are written by Save.
    void WriteValues(int rowOffset, int columnOffset);
    // The ranges take effect in list order when the file is written.
    void ApplyFormats();

    // Called every few thousand rows while saving; false cancels (ExcelCancelled).
    std::function<bool(int done, int total)> Progress;

    // Writes the workbook to a temporary name beside path and renames it to path, so that a
    // failed or cancelled write never leaves a file that looks complete. ExcelError with the
    // reason on failure.
    void Save(const QString &path);

private:
    struct Formula {
        QString text;
        double result;
    };
    size_t cell(int row, int column) const { return size_t(row) * size_t(m_cols) + size_t(column); }
    void resize(int rows, int cols);
    void checkIndex(int row, int column);
    void write(const QString &path);

    int m_rows = 0, m_cols = 0;
    std::vector<QVariant> m_values;
    std::vector<std::unique_ptr<TRange>> m_ranges;
    QHash<quint64, Formula> m_formulas; // key: row << 32 | column
    QHash<int, int> m_rowLevels;
    int m_rowOffset = 0, m_colOffset = 0;
    bool m_writeValues = false, m_applyFormats = false;
};
