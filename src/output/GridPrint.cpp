/*
 * Prints a grid as a paged table through Qt's print preview. GridReport takes a snapshot of the
 * grid's visible columns, captions, widths and row indexes when it is built. setPage then lays
 * that snapshot out for one printable size and resolution, which sets the scale, fonts, row
 * heights and rows per page. pageCount, firstRowOn and rowsOn depend on that layout, so setPage
 * must run before them and before paintPage; print calls it for the printer it is given. PrintGrid
 * builds the report under a progress dialog, then the preview's paintRequested signal calls print.
 * A replaceable runner decides how the preview is shown.
 */
#include "GridPrint.h"

#include "OutputProgress.h"
#include "platform/messages/Messages.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>

namespace {

// Grid widths are screen pixels at the usual 96 per inch.
constexpr double kScreenDpi = 96.0;

// A function-local static holds the runner. It starts empty, and PrintGrid then runs the dialog
// itself.
PreviewRunner &previewRunner()
{
    static PreviewRunner runner;
    return runner;
}

} // namespace

GridReport::GridReport(const GridSource &grid, const QString &title,
                       const std::function<bool(int, int)> &progress)
    : m_title(title), m_font(grid.font), m_model(grid.model)
{
    // An invalid grid leaves every list empty, so the report has zero rows and only header pages.
    if (!grid.isValid())
        return;
    m_columns = grid.visibleColumns();
    for (int column : m_columns) {
        m_captions.push_back(grid.caption(column));
        // Every column is at least 8 screen pixels wide, so a collapsed column still gets a
        // visible cell.
        m_gridWidths.push_back(std::max(grid.columnWidth(column), 8));
    }
    const std::vector<GridSource::Node> nodes = grid.nodes();
    m_rows.reserve(nodes.size());
    m_groupRow.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Progress is reported when i is a multiple of 4096, including 0. With 10000 nodes the
        // calls are at 0, 4096 and 8192. A cancel keeps the rows read so far and sets m_cancelled.
        if (progress && (i & 4095) == 0 && !progress(int(i), int(nodes.size()))) {
            m_cancelled = true;
            return;
        }
        m_rows.push_back(nodes[i].index);
        // A negative sourceRow marks a group row, which paintPage draws across the full row width.
        m_groupRow.push_back(nodes[i].sourceRow < 0);
    }
}

// A check state takes precedence over the display text. Checked gives a tick, and any other state
// gives an empty cell.
QString GridReport::cellText(int row, int column) const
{
    const QModelIndex index = m_rows[size_t(row)].siblingAtColumn(column);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("✓") : QString();
    return index.data(Qt::DisplayRole).toString();
}

// toDevice converts screen pixels to device pixels. At 1200 dpi it is 12.5, so columns of 100 and
// 200 px need 3750 device px. On a 9000 px page the scale stays 1. A 12000 px total on that page
// gives a scale of 0.75.
void GridReport::setPage(const QSizeF &size, double dpi)
{
    m_page = size;
    m_dpi = dpi;
    const double toDevice = dpi / kScreenDpi;
    double total = 0;
    for (int w : m_gridWidths)
        total += w * toDevice;
    m_scale = total > size.width() && total > 0 ? size.width() / total : 1.0;

    // A font sized in pixels is first converted to points at 96 dpi, so 16 px becomes 12 pt. The
    // result never falls below 3 pt.
    auto scaled = [&](QFont font, double factor) {
        const double points =
            font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / kScreenDpi;
        font.setPointSizeF(std::max(points * factor, 3.0));
        return font;
    };
    m_pageFont = scaled(m_font, m_scale);
    // The title font is 1.4 times the grid font and is not shrunk by the page scale.
    m_titleFont = scaled(m_font, 1.4);
    m_titleFont.setBold(true);
    // Metrics at the device's resolution: points become dpi / 72 device pixels.
    const double pointsToDevice = dpi / 72.0;
    const QFontMetricsF metrics(m_pageFont);
    // Font metrics come at the font's own dpi, so they are rescaled to the device's dpi before any
    // height is derived.
    const double lineHeight = metrics.height() * (dpi / metrics.fontDpi());
    const QFontMetricsF titleMetrics(m_titleFont);
    // The padding is 3 points in device pixels, shrunk with the table. At 1200 dpi and scale 1
    // that is 50 px.
    m_pad = 3 * pointsToDevice * m_scale;
    m_rowHeight = std::ceil(lineHeight + 2 * m_pad * 0.6);
    m_headerHeight = std::ceil(lineHeight * 1.6 + 2 * m_pad * 0.6);
    m_titleHeight = std::ceil(titleMetrics.height() * (dpi / titleMetrics.fontDpi()) * 1.5);

    m_x.clear();
    m_w.clear();
    double x = 0;
    for (int w : m_gridWidths) {
        const double width = w * toDevice * m_scale;
        m_x.push_back(x);
        m_w.push_back(width);
        x += width;
    }
    // Every page repeats the header, so its height leaves the body. The first page also gives up
    // the title band. Each page gets at least one row, even when a row does not fit.
    const double body = size.height() - m_headerHeight;
    m_pageRows = std::max(1, int(std::floor(body / m_rowHeight)));
    m_firstPageRows = std::max(1, int(std::floor((body - m_titleHeight) / m_rowHeight)));
}

int GridReport::pageCount() const
{
    const int rows = rowCount();
    if (rows <= m_firstPageRows)
        return 1;
    // This is a ceiling division of the rows left after the first page. With 40 rows on the first
    // page, 45 on each later page and 100 rows, the result is 1 + (60 + 44) / 45 = 3. Zero rows
    // still give one page.
    return 1 + (rows - m_firstPageRows + m_pageRows - 1) / m_pageRows;
}

int GridReport::firstRowOn(int page) const
{
    // With the figures above, page 2 starts at row 40 + 45 = 85.
    return page == 0 ? 0 : m_firstPageRows + (page - 1) * m_pageRows;
}

int GridReport::rowsOn(int page) const
{
    const int first = firstRowOn(page);
    const int capacity = page == 0 ? m_firstPageRows : m_pageRows;
    // The clamp keeps a page past the last row at 0 rows. It also trims the last page, so page 2
    // above gets 100 - 85 = 15 rows.
    return std::clamp(rowCount() - first, 0, capacity);
}

void GridReport::paintPage(QPainter &painter, int page) const
{
    painter.save();
    QPen frame(Qt::black);
    // The frame width grows with resolution: 8 device px at 1200 dpi, and never less than 1.
    frame.setWidthF(std::max(1.0, m_dpi / 150.0));
    painter.setPen(frame);
    double y = 0;
    if (page == 0) {
        painter.setFont(m_titleFont);
        // The title sits in the top 80% of its band, which leaves a gap above the header.
        painter.drawText(QRectF(0, 0, m_page.width(), m_titleHeight * 0.8),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
        y = m_titleHeight;
    }
    painter.setFont(m_pageFont);
    const QColor headerFill(0xE8, 0xE8, 0xE8);
    // The header row is painted on every page, not only the first.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const QRectF cell(m_x[c], y, m_w[c], m_headerHeight);
        painter.fillRect(cell, headerFill);
        painter.drawRect(cell);
        painter.drawText(cell.adjusted(m_pad, 0, -m_pad, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         m_captions[c]);
    }
    y += m_headerHeight;
    const int first = firstRowOn(page), count = rowsOn(page);
    QFont groupFont = m_pageFont;
    groupFont.setBold(true);
    for (int r = first; r < first + count; ++r) {
        if (m_groupRow[size_t(r)]) {
            // A group row reads across the whole row, as in the grid.
            painter.setFont(groupFont);
            // With no columns the group row spans the page width. Otherwise it spans exactly the
            // table's width.
            const QRectF row(0, y, m_x.empty() ? m_page.width() : m_x.back() + m_w.back(),
                             m_rowHeight);
            painter.drawRect(row);
            const QRectF inner = row.adjusted(m_pad, 0, -m_pad, 0);
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(
                                 m_rows[size_t(r)].data(Qt::DisplayRole).toString().trimmed(),
                                 Qt::ElideRight, int(inner.width())));
            y += m_rowHeight;
            continue;
        }
        painter.setFont(m_pageFont);
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const QRectF cell(m_x[c], y, m_w[c], m_rowHeight);
            painter.drawRect(cell);
            const QModelIndex index = m_rows[size_t(r)].siblingAtColumn(m_columns[c]);
            const QVariant align = index.data(Qt::TextAlignmentRole);
            const Qt::Alignment alignment =
                align.isValid() ? Qt::Alignment(align.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
            const QRectF inner = cell.adjusted(m_pad, 0, -m_pad, 0);
            const QString text = painter.fontMetrics().elidedText(
                cellText(r, m_columns[c]), Qt::ElideRight, int(inner.width()));
            // Only the model's horizontal alignment is kept. Vertical alignment is always centred
            // in the row.
            painter.drawText(inner, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                             text);
        }
        y += m_rowHeight;
    }
    // This restores the caller's pen and font, because paintPage changes both.
    painter.restore();
}

bool GridReport::print(QPrinter *printer)
{
    // The layout is redone on each call, because the preview can change the paper or orientation
    // between paint requests.
    const QRectF area = printer->pageRect(QPrinter::DevicePixel);
    setPage(area.size(), printer->resolution());
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    int from = 0, to = pageCount() - 1;
    // A fromPage of 0 means no range was chosen. The printer's 1-based pages become 0-based and
    // are clamped to the pages that exist. A request for pages 2 to 10 of a 3-page report prints
    // pages 1 to 2 (0-based).
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = std::clamp(printer->fromPage() - 1, 0, to);
        to = std::clamp(printer->toPage() - 1, from, to);
    }
    for (int page = from; page <= to; ++page) {
        // newPage goes between pages, never before the first, so no blank leading page is
        // produced.
        if (page > from)
            printer->newPage();
        paintPage(painter, page);
    }
    return painter.end();
}

void SetPreviewRunner(PreviewRunner runner)
{
    previewRunner() = std::move(runner);
}

// The progress dialog lives in its own block. Its destructor ends the wait cursor before the
// preview opens. The paint lambda captures the report by reference, which holds only because the
// dialog runs and ends inside this call.
void PrintGrid(QWidget *gridWidget, const QString &title, QWidget *parent)
{
    const GridSource grid = gridSourceOf(gridWidget);
    if (!grid.isValid())
        return;
    std::unique_ptr<GridReport> report;
    {
        OutputProgress progress(QStringLiteral("Подготовка к печати..."), parent);
        report = std::make_unique<GridReport>(
            grid, title, [&progress](int done, int total) { return progress.step(done, total); });
    }
    if (report->cancelled())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *target) {
                         if (!report->print(target))
                             ShowWarning(QStringLiteral("Не удалось начать печать: принтер или "
                                                        "файл недоступен"));
                     });
    if (previewRunner())
        previewRunner()(dialog, *report);
    else
        dialog.exec();
}
