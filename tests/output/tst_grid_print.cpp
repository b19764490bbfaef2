/*
 * Checks how GridReport lays the rows of a GroupingGrid out over printed pages: paging, a header
 * repeated on each page, a title on the first page only, hidden columns, group rows, scaling of a
 * wide grid, and the PrintGrid path from preview to a PDF. Most tests paint every page onto a
 * RecordingDevice, whose engine keeps only the painted text items and the rightmost rectangle
 * edge, so the assertions read what was painted without rasterising it. One test renders pages to
 * QImage to compare pixels. The report is given a page size and resolution with setPage before
 * pageCount, rowsOn or paintPage are read.
 */
#include "OutputSeams.h"
#include "RecordingMessages.h"
#include "TestRunner.h"
#include "WidgetFixtures.h"
#include "output/GridPrint.h"
#include "widgets/GroupingGrid.h"

#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextItem>
#include <QtTest>

using namespace widgets;
using widgetstest::BooksData;

namespace {

// 300 numbered rows and a column the grid hides.
const char *kRows = R"(
create table Rows (id INTEGER PRIMARY KEY, Name VARCHAR(20), Price CURRENCY, Secret VARCHAR(10),
  Del BOOLEAN DEFAULT 0);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 300)
insert into Rows select i, 'Строка ' || i, i * 1.5, 'скрыто', 0 from n;
)";

// A paint device that keeps the texts and rectangles painted on it.
class RecordingEngine : public QPaintEngine {
public:
    // QPainter refuses to paint on a device whose engine's begin returns false, so both begin and
    // end report success.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // Each painted text item is kept whole, and the tests find cell texts by exact equality
    // against these strings.
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    // Only the largest right edge over all drawn rectangles is kept, which lets
    // aWideGridIsScaledToThePage check that the grid stays inside the page width.
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            right = std::max(right, rects[i].right());
    }
    Type type() const override { return User; }
    QStringList texts;
    double right = 0;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(QSize size, int dpi) : m_size(size), m_dpi(dpi) {}
    // paintEngine is const but must hand out a non-const engine, which is why the engine member is
    // mutable.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // Qt asks the device for its size and resolution through metric. The millimetre sizes follow
    // from pixels and dpi: for a width of 827 px at 100 dpi, int(827 * 25.4 / 100) = int(210.06) =
    // 210 mm.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / m_dpi);
        // Every other metric is answered with 0.
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    int m_dpi;
};

// A4 at 100 dots per inch, without margins.
const QSize kPage(827, 1169);
constexpr int kDpi = 100;

// The texts of each page.
QList<QStringList> pageTexts(GridReport &report, QSize page = kPage, double *right = nullptr)
{
    // The optional right is only ever raised with std::max, so the caller must start it at 0.
    report.setPage(page, kDpi);
    QList<QStringList> pages;
    for (int p = 0; p < report.pageCount(); ++p) {
        // Each page gets a fresh device, so the texts of one page never carry over into the next.
        RecordingDevice device(page, kDpi);
        QPainter painter(&device);
        report.paintPage(painter, p);
        // Painting is ended before the engine is read, so everything painted on the page has been
        // recorded.
        painter.end();
        pages << device.engine.texts;
        if (right)
            *right = std::max(*right, device.engine.right);
    }
    return pages;
}

// Does not call setPage itself: the caller must already have laid the report out for kPage and
// kDpi.
QImage render(GridReport &report, int page)
{
    QImage image(kPage, QImage::Format_RGB32);
    // 100 dpi is about 3937 dots per metre, so the image reports the same resolution the layout
    // was computed for.
    image.setDotsPerMeterX(int(kDpi / 0.0254));
    image.setDotsPerMeterY(int(kDpi / 0.0254));
    // A new RGB32 image has undefined pixels. Filling it white gives the background the blank
    // strip is compared against.
    image.fill(Qt::white);
    QPainter painter(&image);
    report.paintPage(painter, page);
    return image;
}

} // namespace

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    // Every row once, in order, the pages full but the last; the header on every page, the
    // title on the first; the hidden column nowhere.
    void rowsRunOverPagesUnderARepeatedHeader()
    {
        BooksData data(kRows, "select * from Rows order by id");
        GroupingGrid grid;
        grid.setDataset(&data.model);
        // Once Secret is hidden, neither its header nor its values ("скрыто") may appear on any
        // page.
        grid.setColumnVisible(data.column("Secret"), false);
        GridReport report(gridSourceOf(&grid), QStringLiteral("Список строк"));
        const QList<QStringList> pages = pageTexts(report);
        QVERIFY(pages.size() >= 3);
        QCOMPARE(report.pageCount(), pages.size());

        QStringList names;
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList &texts = pages[p];
            QCOMPARE(texts.contains(QStringLiteral("Список строк")), p == 0);
            // Headers are printed as the grid shows them: Name appears as "Название", while Price
            // keeps its field name.
            QVERIFY(texts.contains(QStringLiteral("Название")));
            QVERIFY(texts.contains(QStringLiteral("Price")));
            QVERIFY(!texts.contains(QStringLiteral("Secret")));
            QVERIFY(!texts.contains(QStringLiteral("скрыто")));
            int onPage = 0;
            // The prefix "Строка " matches body cells only; the title "Список строк" does not
            // start with it.
            for (const QString &text : texts)
                if (text.startsWith(QStringLiteral("Строка "))) {
                    names << text;
                    ++onPage;
                }
            QCOMPARE(onPage, report.rowsOn(p));
            // Every page but the last must be full: page 0 holds rowsOn(0) rows and each later
            // page holds rowsOn(1).
            if (p + 1 < pages.size())
                QCOMPARE(onPage, p == 0 ? report.rowsOn(0) : report.rowsOn(1));
        }
        // 300 names in order show that no row is lost or repeated at a page break.
        QCOMPARE(names.size(), 300);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(names[i], QStringLiteral("Строка %1").arg(i + 1));
        // The first page gives way to the title.
        QVERIFY(report.rowsOn(0) < report.rowsOn(1));
    }

    // Pages rendered to images: the header strip of every page after the first is the same
    // picture.
    void headerStripIsTheSameOnEveryPage()
    {
        BooksData data(kRows, "select * from Rows order by id");
        GroupingGrid grid;
        grid.setDataset(&data.model);
        GridReport report(gridSourceOf(&grid), QStringLiteral("Строки"));
        report.setPage(kPage, kDpi);
        QVERIFY(report.pageCount() >= 3);
        const QImage second = render(report, 1), third = render(report, 2);
        // The top 20 pixels hold the header on pages after the first. Page 0 is left out because
        // its title sits there.
        const QRect strip(0, 0, kPage.width(), 20);
        QCOMPARE(second.copy(strip), third.copy(strip));
        QImage blank(strip.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(second.copy(strip) != blank);
        // The bodies differ: different rows.
        QVERIFY(second.copy(0, 100, kPage.width(), 300) != third.copy(0, 100, kPage.width(), 300));
    }

    void groupRowsPrintAsRowsBeforeTheirMembers()
    {
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        // Grouping by Category puts group rows such as "Роман (строк: 3)" in front of their member
        // books.
        grid.groupByColumn(data.column("Category"));
        GridReport report(gridSourceOf(&grid), QStringLiteral("Книги"));
        const QStringList texts = pageTexts(report).value(0);
        const int roman = int(texts.indexOf(QStringLiteral("Роман (строк: 3)")));
        QVERIFY(roman >= 0);
        // The printed row count includes the group rows alongside the book rows.
        QCOMPARE(report.rowCount(), 9);
        for (const char *member : {"Война и мир", "Анна Каренина", "Идиот"})
            QVERIFY(texts.indexOf(QString::fromUtf8(member)) > roman);
        // The caption belongs to the row, not to the first column: it stays when that column
        // is hidden.
        grid.setColumnVisible(data.column("Name"), false);
        // A fresh report is built from the grid after the Name column is hidden.
        GridReport narrower(gridSourceOf(&grid), QStringLiteral("Книги"));
        const QStringList without = pageTexts(narrower).value(0);
        QVERIFY(without.contains(QStringLiteral("Роман (строк: 3)")));
        QVERIFY(!without.contains(QStringLiteral("Идиот")));
    }

    void aWideGridIsScaledToThePage()
    {
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        for (int c = 0; c < data.model.columnCount(); ++c)
            grid.setColumnWidth(c, 900);
        GridReport report(gridSourceOf(&grid), QStringLiteral("Книги"));
        double right = 0;
        pageTexts(report, kPage, &right);
        QVERIFY(report.scaledToPage());
        // One pixel is allowed for rounding. The lower bound of 90% of the page shows the grid is
        // scaled to fill the width, not merely shrunk.
        QVERIFY(right <= kPage.width() + 1);
        QVERIFY(right > kPage.width() * 0.9);
    }

    // The preview path with no printer installed: the preview gets the report, and the
    // printer prints it to a PDF.
    void previewPrintsToPdfWithoutAPrinter()
    {
        BooksData data;
        GroupingGrid grid;
        grid.setDataset(&data.model);
        testsupport::RecordingMessages messages;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("книги.pdf"));
        int pages = 0;
        bool printed = false;
        outputtest::FakePreview preview;
        // Called with the report the preview receives. It prints that report to a PDF file, so no
        // installed printer is needed.
        preview.shown = [&](GridReport &report) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printed = report.print(&printer);
            pages = report.pageCount();
        };
        // Runs the whole print path with a null parent. The preview callback above does the
        // printing.
        PrintGrid(&grid, QStringLiteral("Книги"), nullptr);
        QCOMPARE(preview.dialogTitle, QStringLiteral("Книги"));
        QVERIFY(printed);
        QCOMPARE(pages, 1);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(4) == "%PDF");
        QCOMPARE(messages.waitDepth, 0);
        QVERIFY(messages.texts().isEmpty());
    }
};

LUMBREL_TEST(TestGridPrint)
#include "tst_grid_print.moc"
