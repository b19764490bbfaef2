// The "Книги" journal's export of 100,000 rows x 8 columns to a workbook, against a bare
// libxlsxwriter program (constant memory) writing the same cells; and the print preview of
// 10,000 rows, against opening the same statement in a bare query.
#include "BenchSupport.h"
#include "browse/f_RegisterBrowser.h"
#include "output/ExportExcel.h"
#include "output/GridExport.h"
#include "output/GridPrint.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <xlsxwriter.h>

namespace {

// Like the browser bench's fill, but with every Del set to 0, no hl_Out rows, and DateCreate =
// 45000 + id % 1000, where ?1 reuses the id bound to the first parameter (id 1234 gives 45234).
void fill(const QString &path, int books)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "pragma synchronous = off; begin;"
                 "insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия'),"
                 " (3, 'История'), (4, 'Наука');",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into hl_Books (id, ID_Category, Name, Autor, Publishers, Del, "
                       "DateCreate) values (?, ?, ?, ?, ?, 0, 45000 + ?1 % 1000)",
                       -1, &insert, nullptr);
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Four generator calls per book, in the order name, author, category, and a fourth value that
    // is drawn and not used.
    for (int i = 1; i <= books; ++i) {
        const QByteArray name = "Книга номер " + QByteArray::number(next() % 900000);
        const QByteArray author = "Автор " + QByteArray::number(next() % 5000);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, int(next() % 4) + 1);
        sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, author.constData(), int(author.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "Издательство", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Heap in use, in MB (resident memory keeps freed pages and would hide a phase's peak).
double heapMb()
{
    // Counts bytes in use in the malloc arenas (uordblks) plus those in mmapped blocks (hblkhd);
    // this relies on glibc's mallinfo2.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// Peak heap above the level at start, sampled every few milliseconds.
class PeakSampler {
public:
    // The base is taken at construction and the sampling thread starts at once, so every
    // allocation after construction counts; stop() must be called before destruction, because
    // destroying a joinable std::thread terminates the program.
    PeakSampler() : m_base(heapMb()), m_peak(m_base)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const double now = heapMb();
                if (now > m_peak)
                    m_peak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        // Clamped at 0 for a phase that ends with less heap in use than it began with.
        return std::max(0.0, m_peak.load() - m_base);
    }

private:
    double m_base;
    // Atomic because the sampling thread writes it while stop() reads it.
    std::atomic<double> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Each Browser copies the template and fills its own database, so the export and print scenarios
// do not share data; members are destroyed in the order form, connection, dir.
struct Browser {
    QTemporaryDir dir;
    db::Connection connection;
    std::unique_ptr<TFormRegisterBrowser> form;

    Browser(const QString &source, int books, int columns)
    {
        const QString path = dir.filePath(QStringLiteral("Data.db"));
        QFile::copy(source, path);
        fill(path, books);
        connection.setConnectionString(
            QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
        connection.open();
        ConnectInfo.Connection = &connection;
        ConnectInfo.UserId = 1;
        form = std::make_unique<TFormRegisterBrowser>(QStringLiteral("Книги"));
        form->resize(1000, 700);
        form->Refresh();
        // The journal shows six columns; its id and creation date make eight.
        for (const char *name : {"id", "DateCreate"})
            if (db::Field *field = form->Dataset()->query()->findField(QString::fromLatin1(name)))
                field->setVisible(true);
        // The dataset is refreshed and handed to the grid again after the two fields are made
        // visible.
        form->Dataset()->refresh();
        form->grdRegister->setDataset(form->Dataset());
        // Exactly `columns` columns shown: the first ones on screen.
        QHeaderView *header = form->grdRegister->header();
        // Walks columns in screen order and skips hidden ones; shown keeps counting past `columns`
        // while hiding each extra column, so with 9 visible columns and columns = 8, only the
        // ninth is hidden and shown ends at 9.
        int shown = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (++shown > columns)
                form->grdRegister->setColumnVisible(logical, false);
        }
        if (shown < columns)
            std::printf("only %d columns to show\n", shown);
    }
    ~Browser()
    {
        // The form is destroyed before the global connection is cleared.
        form.reset();
        ConnectInfo.Connection = nullptr;
    }
};

// A tagged cell: only the member matching kind is read when writing.
struct Cell {
    enum Kind { Empty, Number, Text, Date } kind = Empty;
    double number = 0;
    std::string text;
    lxw_datetime date{};
};

// The same cells as the export wrote, written by libxlsxwriter alone: values only, or with
// a format per cell as the export gives them (header, bordered data with text, money and
// date formats, blank bordered cells).
double bareWrite(const std::vector<std::vector<Cell>> &cells, const std::vector<int> &kinds,
                 const QString &path, bool formats)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter expects rows in ascending order; the loop below writes
    // row by row, which keeps that order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // Without formats every pointer stays null, so all cells are written unformatted; byKind is
    // indexed by kinds[c], which is 0, 1 or 2.
    lxw_format *header = nullptr, *byKind[3] = {}, *date = nullptr;
    if (formats) {
        header = workbook_add_format(book);
        format_set_bold(header);
        format_set_border(header, LXW_BORDER_THIN);
        format_set_bg_color(header, 0xEFEFEF);
        for (int k = 0; k < 3; ++k) {
            byKind[k] = workbook_add_format(book);
            format_set_border(byKind[k], LXW_BORDER_THIN);
        }
        // byKind[1], used for string and memo columns, gets built-in format index 49; byKind[2],
        // used for fractional columns, gets a two-decimal format with thousands separators.
        format_set_num_format_index(byKind[1], 49);
        format_set_num_format(byKind[2], "#,##0.00");
        date = workbook_add_format(book);
        format_set_border(date, LXW_BORDER_THIN);
        format_set_num_format(date, "dd.mm.yyyy");
    }
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const Cell &cell = cells[r][c];
            // Row 0 uses the header format; dates ignore this and always take the date format.
            lxw_format *format = r == 0 ? header : byKind[kinds[c]];
            const lxw_row_t row = lxw_row_t(r);
            const lxw_col_t col = lxw_col_t(c);
            switch (cell.kind) {
            case Cell::Text:
                worksheet_write_string(sheet, row, col, cell.text.c_str(), format);
                break;
            case Cell::Number:
                worksheet_write_number(sheet, row, col, cell.number, format);
                break;
            case Cell::Date:
                worksheet_write_datetime(sheet, row, col, const_cast<lxw_datetime *>(&cell.date),
                                         date);
                break;
            case Cell::Empty:
                // With no formats, empty cells are not written at all.
                if (format)
                    worksheet_write_blank(sheet, row, col, format);
                break;
            }
        }
    // Closing writes the file, so the returned time includes it.
    workbook_close(book);
    return bench::seconds(timer);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    if (!QFile::exists(source)) {
        std::printf("no catalogue template at %s (build the tests first)\n", qPrintable(source));
        return 1;
    }
    // Output files are overwritten every round, so the sizes printed later are those of the last
    // round.
    QTemporaryDir out;

    {
        // Scoped so this Browser, with its form and the global connection, is destroyed before the
        // print scenario builds its own.
        Browser books(source, 100000, 8);
        const GridSource grid = gridSourceOf(books.form->grdRegister);
        std::printf("export: %d rows x %d columns\n", books.form->Dataset()->rowCount(),
                    int(grid.visibleColumns().size()));

        // The cells as the export puts them, for the bare program (not timed).
        std::vector<std::vector<Cell>> cells;
        {
            // One untimed export run supplies the reference cells: strings and byte arrays become
            // Text, QDateTime becomes Date (date part only, time zeroed), other valid values
            // become Number, and invalid values stay Empty.
            auto excel = BuildGridWorkbook(grid);
            cells.resize(size_t(excel->RowCount()));
            for (int r = 0; r < excel->RowCount(); ++r)
                for (int c = 0; c < excel->ColCount(); ++c) {
                    const QVariant v = excel->Value(r, c);
                    Cell cell;
                    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
                        cell.kind = Cell::Text;
                        cell.text = v.typeId() == QMetaType::QString
                                        ? v.toString().toStdString()
                                        : v.toByteArray().toStdString();
                    } else if (v.typeId() == QMetaType::QDateTime) {
                        const QDate d = v.toDate();
                        cell.kind = Cell::Date;
                        cell.date = lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0};
                    } else if (v.isValid()) {
                        cell.kind = Cell::Number;
                        cell.number = v.toDouble();
                    }
                    cells[size_t(r)].push_back(std::move(cell));
                }
        }

        // One kind per visible column, in visibleColumns order, since bareWrite reads kinds[c] for
        // column c: string or memo gives 1, fractional gives 2, and anything else gives 0.
        std::vector<int> kinds;
        for (int column : grid.visibleColumns()) {
            const db::FieldType type = books.form->Dataset()->fieldType(column);
            kinds.push_back(db::isStringType(type) || type == db::FieldType::Memo ? 1
                            : db::isFractionalType(type)                          ? 2
                                                                                  : 0);
        }

        std::vector<double> ours, oursBuffer, bare, bareFormats, oursPeak, barePeak;
        // Three rounds whose medians are printed; memory is sampled for the export and for the
        // values-only bare write, but not for the write with formats.
        for (int round = 0; round < 3; ++round) {
            PeakSampler oursMemory;
            QElapsedTimer timer;
            timer.start();
            auto excel = BuildGridWorkbook(grid);
            // Reading nsecsElapsed leaves the timer running, so ours below also covers saving and
            // freeing the workbook.
            oursBuffer.push_back(double(timer.nsecsElapsed()) / 1e9);
            excel->Save(out.filePath(QStringLiteral("ours.xlsx")));
            excel.reset();
            ours.push_back(bench::seconds(timer));
            oursPeak.push_back(oursMemory.stop());

            PeakSampler bareMemory;
            bare.push_back(
                bareWrite(cells, kinds, out.filePath(QStringLiteral("bare.xlsx")), false));
            barePeak.push_back(bareMemory.stop());
            bareFormats.push_back(
                bareWrite(cells, kinds, out.filePath(QStringLiteral("formats.xlsx")), true));
        }
        const double o = bench::median(ours), b = bench::median(bare),
                     bf = bench::median(bareFormats);
        // Size in KB of the file currently on disk under that name.
        auto kb = [&out](const char *name) {
            return QFileInfo(out.filePath(QString::fromLatin1(name))).size() / 1024;
        };
        std::printf("bare libxlsxwriter (constant memory), values only: %.3f s, peak +%.0f MB,"
                    " %lld KB\n",
                    b, bench::median(barePeak), kb("bare.xlsx"));
        std::printf("bare libxlsxwriter (constant memory), values and cell formats: %.3f s,"
                    " %lld KB\n",
                    bf, kb("formats.xlsx"));
        std::printf("grid export (read grid, buffer, formats, totals, file): %.3f s  (%.2fx values"
                    " only, %.2fx with formats), of which reading the grid %.3f s; peak +%.0f MB,"
                    " %lld KB\n",
                    o, o / b, o / bf, bench::median(oursBuffer), bench::median(oursPeak),
                    kb("ours.xlsx"));
    }

    {
        Browser books(source, 10000, 8);
        const QString sql = books.form->Query()->sql();
        double bareOpen = 0;
        // Three rounds; the fastest open is kept.
        for (int round = 0; round < 3; ++round) {
            db::Query query(&books.connection);
            query.setParamCheck(false);
            query.setSql(sql);
            QElapsedTimer timer;
            timer.start();
            query.open();
            const double s = bench::seconds(timer);
            bareOpen = round == 0 ? s : qMin(bareOpen, s);
        }

        QPrinter printer(QPrinter::HighResolution);
        std::vector<double> firstPage, preview;
        int pages = 0;
        for (int round = 0; round < 3; ++round) {
            // The report ready and its first page painted.
            QElapsedTimer timer;
            timer.start();
            // Timing starts before the report is built, so firstPage covers construction, page
            // setup and painting page 0 into a PDF.
            GridReport report(gridSourceOf(books.form->grdRegister), QStringLiteral("Книги"));
            report.setPage(printer.pageRect(QPrinter::DevicePixel).size(), printer.resolution());
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(out.filePath(QStringLiteral("first.pdf")));
            {
                QPainter painter(&pdf);
                report.paintPage(painter, 0);
            }
            firstPage.push_back(bench::seconds(timer));
            // Taken from the last round's report.
            pages = report.pageCount();

            // The preview window shown: it paints every page before it shows the first.
            QPrintPreviewDialog dialog(&printer);
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                             [&report](QPrinter *target) { report.print(target); });
            timer.restart();
            dialog.show();
            // One pass of the event loop after show() is taken as the time for the preview to
            // appear.
            QApplication::processEvents();
            preview.push_back(bench::seconds(timer));
            // The dialog and the report it prints are destroyed at the end of each round.
            dialog.close();
        }
        const double f = bench::median(firstPage), p = bench::median(preview);
        std::printf("print: 10000 rows on %d pages\n", pages);
        std::printf("bare query open of the same statement: %.3f s\n", bareOpen);
        std::printf("report prepared, first page painted: %.3f s  (%.2fx)\n", f, f / bareOpen);
        std::printf("preview window shown (all pages painted): %.3f s  (%.2fx)\n", p, p / bareOpen);
    }
    return 0;
}
