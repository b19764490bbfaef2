#pragma once
#include "GridSource.h"

#include <QFont>
#include <QModelIndex>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// A grid printed as a table: the title on the first page, the header row with the visible
// columns' captions on every page, then one framed row per node in tree order (group rows
// included), each column as wide as in the grid. A grid wider than the page is scaled down
// to the page width, font included, so every page holds all the columns.
class GridReport {
public:
    // progress(done, total) returning false stops reading the rows; cancelled() tells.
    GridReport(const GridSource &grid, const QString &title,
               const std::function<bool(int, int)> &progress = {});

    bool cancelled() const { return m_cancelled; }
    QString title() const { return m_title; }
    int rowCount() const { return int(m_rows.size()); }
    const std::vector<int> &columns() const { return m_columns; }

    // Lays the report out on pages of that printable size (device pixels) and resolution.
    void setPage(const QSizeF &size, double dpi);
    int pageCount() const;
    // Rows [first, first + count) are on page (0-based).
    int firstRowOn(int page) const;
    int rowsOn(int page) const;
    bool scaledToPage() const { return m_scale < 1.0; }
    // Paints one page with the painter's origin at the printable area's top left.
    void paintPage(QPainter &painter, int page) const;
    // Lays out for the printer and prints every page (or the range the user chose).
    bool print(QPrinter *printer);

private:
    QString cellText(int row, int column) const;

    QString m_title;
    QFont m_font;
    const QAbstractItemModel *m_model = nullptr;
    std::vector<QModelIndex> m_rows;
    std::vector<bool> m_groupRow;
    std::vector<int> m_columns;
    std::vector<QString> m_captions;
    std::vector<int> m_gridWidths; // screen pixels
    bool m_cancelled = false;

    // Layout.
    QSizeF m_page;
    double m_dpi = 72;
    double m_scale = 1;
    QFont m_pageFont, m_titleFont;
    std::vector<double> m_x, m_w;
    double m_rowHeight = 0, m_headerHeight = 0, m_titleHeight = 0, m_pad = 0;
    int m_firstPageRows = 1, m_pageRows = 1;
};

// Who shows the preview: the dialog, modally, unless a test replaces it (it gets the report
// the dialog would paint). An empty runner restores the dialog.
using PreviewRunner = std::function<void(QPrintPreviewDialog &dialog, GridReport &report)>;
void SetPreviewRunner(PreviewRunner runner);

// "Печать": the print preview of a grid with that title, from which the user prints or
// saves a PDF. A wait cursor and a progress dialog that can be cancelled while the rows are
// read.
void PrintGrid(QWidget *grid, const QString &title, QWidget *parent);
