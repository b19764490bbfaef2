// The images panel: binding a record with five 3-megapixel JPEGs (against decoding them in
// full), and the scroll rate of a 100,000-row journal with the images and notes panels open
// (against the same journal without them).
#include "BenchSupport.h"
#include "attach/f_Images.h"
#include "browse/f_RegisterBrowser.h"
#include "platform/db/Connection.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"
#include "widgets/GroupingGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace {

constexpr int kBooks = 100000;
constexpr int kPictures = 5;
constexpr int kSteps = 800;
constexpr int kRounds = 3;

// A photo-like 2048 x 1536 picture: gradients and noise, so that JPEG has work to do.
QByteArray photoJpeg(int seed)
{
    QImage image(2048, 1536, QImage::Format_RGB32);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28);
            line[x] = qRgb((x / 8 + noise) & 255, (y / 6 + noise) & 255, ((x + y) / 16) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// A phone-sized thumbnail for the many books that carry one small picture.
QByteArray smallJpeg()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(120, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void fill(const QString &path, const std::vector<QByteArray> &jpegs)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "pragma synchronous = off; begin;"
                 "insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия');",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into hl_Books (id, ID_Category, Name, Autor) values (?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 1; i <= kBooks; ++i) {
        const QByteArray name = "Книга " + QByteArray::number(i);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, 1 + i % 2);
        sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "Автор", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(db,
                       "insert into _Images (table_id, line_id, Img, Extension, Del) "
                       "values (2533, ?, ?, '.jpg', 0)",
                       -1, &insert, nullptr);
    // Book 1 carries the five photos; every tenth book a small picture.
    for (int i = 0; i < kPictures; ++i) {
        sqlite3_bind_int(insert, 1, 1);
        sqlite3_bind_blob(insert, 2, jpegs[size_t(i)].constData(), int(jpegs[size_t(i)].size()),
                          SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    const QByteArray small = smallJpeg();
    for (int book = 10; book <= kBooks; book += 10) {
        sqlite3_bind_int(insert, 1, book);
        sqlite3_bind_blob(insert, 2, small.constData(), int(small.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Seconds of processor time this process has used: other programs on a shared machine do
// not count against it.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Rows per second of processor time while the user holds Down in the grid: every step is
// painted.
double scrollRate(TFormRegisterBrowser &browser, bool bindEveryRow)
{
    QAbstractItemView *view = browser.grdRegister->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QApplication::processEvents();
    const double start = cpuSeconds();
    for (int step = 0; step < kSteps; ++step) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        if (bindEveryRow)
            browser.UpdateAttachments();
        view->viewport()->repaint();
        QApplication::processEvents();
    }
    const double s = cpuSeconds() - start;
    // The row settles: the panels follow once.
    browser.UpdateAttachments();
    return kSteps / s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.db"));
    if (!QFile::copy(source, path)) {
        std::printf("no catalogue template at %s (build the tests first)\n", qPrintable(source));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < kPictures; ++i)
        jpegs.push_back(photoJpeg(i));
    fill(path, jpegs);
    std::printf("catalogue with %d books and %d photos of 2048x1536 (%.1f MB each): %.2f s\n",
                kBooks, kPictures, double(jpegs[0].size()) / 1e6, bench::seconds(timer));

    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    ConnectInfo.Connection = &connection;
    ConnectInfo.UserId = 1;

    // Binding the panel of the record with the five photos, against decoding them in full.
    std::vector<double> decodes, binds;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        for (const QByteArray &jpeg : jpegs) {
            QBuffer buffer;
            buffer.setData(jpeg);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            if (reader.read().isNull())
                std::printf("a photo did not decode\n");
        }
        decodes.push_back(bench::seconds(timer));
    }
    TFormImages images;
    images.resize(216, 600);
    images.show();
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        images.Bind(2533, 1);
        images.grdImages->viewport()->repaint();
        binds.push_back(bench::seconds(timer));
        images.Bind(-1, -1);
    }
    const double decode = bench::median(decodes);
    const double bind = bench::median(binds);
    std::printf("full decode of the five photos:   %.3f s\n", decode);
    std::printf("panel bind with the five photos:  %.3f s  (%.2fx)\n", bind, bind / decode);

    // Wide enough that the grid shows every column with the panels open too: the rates
    // differ by the panels' work, not by the number of cells painted.
    TFormRegisterBrowser browser(QStringLiteral("Книги"));
    browser.resize(2400, 700);
    browser.show();
    browser.Refresh();
    QApplication::processEvents();
    std::printf("journal rows: %d\n", browser.Dataset()->rowCount());
    // Rounds alternate so that a busy machine slows every mode alike.
    std::vector<double> bare, delayed, eager;
    for (int round = 0; round < kRounds; ++round) {
        browser.panImages->hide();
        browser.panNotes->hide();
        QApplication::processEvents();
        bare.push_back(scrollRate(browser, false));
        browser.panImages->show();
        browser.panNotes->show();
        QApplication::processEvents();
        delayed.push_back(scrollRate(browser, false));
        eager.push_back(scrollRate(browser, true));
    }
    const double without = bench::median(bare);
    std::printf("scroll without panels:                %.0f rows/s\n", without);
    std::printf("scroll with images and notes panels:  %.0f rows/s  (%.2fx)\n",
                bench::median(delayed), bench::median(delayed) / without);
    std::printf("the same binding on every row:        %.0f rows/s  (%.2fx, no delay)\n",
                bench::median(eager), bench::median(eager) / without);
    ConnectInfo.Connection = nullptr;
    return 0;
}
