// The "Книги" browser's refresh over a catalogue copy with a million books, against opening
// the same statement in a bare query.
#include "BenchSupport.h"
#include "browse/f_RegisterBrowser.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/messages/Messages.h"
#include "register/RegisterQuery.h"
#include "shell/ConnectInfo.h"
#include "widgets/DatasetModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Number of books fill writes, with ids from 1 to kBooks; the hl_Out step later picks every id
// divisible by 100 from this range, so one million books give 10,000 issue rows.
constexpr int kBooks = 1000000;

// Fills the copied template in one transaction with synchronous off, so the million single-row
// inserts share one commit; the hl_Category, hl_People, hl_Books and hl_Out tables must already
// exist in the template.
void fill(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Four categories and two people: the random ID_Category below stays in 1..4 and People_ID in
    // hl_Out is 1 or 2, so every reference points at a row written here.
    sqlite3_exec(db,
                 "pragma synchronous = off; begin;"
                 "insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия'),"
                 " (3, 'История'), (4, 'Наука');"
                 "insert into hl_People (id, FIO) values (1, 'Иванов'), (2, 'Петров');",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into hl_Books (id, ID_Category, Name, Autor, Publishers, Del) "
                       "values (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    // A fixed seed gives the same catalogue on every run, so timings from different runs compare.
    quint32 seed = 12345;
    // Each call advances the shared seed and returns the new value; a book takes four calls in a
    // fixed order (name, author, category, Del), so reordering the binds changes the data.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 1; i <= kBooks; ++i) {
        // Taking the value modulo 900000 across a million books makes some names repeat.
        const QByteArray name = "Книга номер " + QByteArray::number(next() % 900000);
        const QByteArray author = "Автор " + QByteArray::number(next() % 5000);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, int(next() % 4) + 1);
        sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, author.constData(), int(author.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "Издательство", -1, SQLITE_STATIC);
        // The bits above 16 are used because the low bits of this power-of-two generator repeat
        // with short periods; a remainder of 0 modulo 50 marks about one book in fifty with Del =
        // -1.
        sqlite3_bind_int(insert, 6, (next() >> 16) % 50 == 0 ? -1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Adds one issue row per hundredth book, with People_ID = 1 + id % 2 (id 100 gives 1, id 200
    // also 1, since both are even), and DateOut taken from julianday('now', 'localtime'); the
    // trailing commit closes the transaction opened by the first exec.
    sqlite3_exec(db,
                 "insert into hl_Out (Cat, Object_ID, People_ID, DateOut) select 2533, id, "
                 "1 + id % 2, julianday('now', 'localtime') - 2415018.5 - 1 from hl_Books "
                 "where id % 100 = 0; commit;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform must be chosen before QApplication is constructed; offscreen lets the bench run
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Data.db"));
    // The template is copied into the temporary directory, so it stays untouched; the copy goes
    // away with dir when main returns.
    if (!QFile::copy(source, path)) {
        std::printf("no catalogue template at %s (build the tests first)\n", qPrintable(source));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    fill(path);
    std::printf("catalogue copy with %d books: %.2f s\n", kBooks, bench::seconds(timer));

    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    // The global connection is set before the browser is constructed and is cleared again before
    // main returns, while connection is still alive.
    ConnectInfo.Connection = &connection;
    ConnectInfo.UserId = 1;

    TFormRegisterBrowser browser(QStringLiteral("Книги"));
    browser.resize(1000, 700);
    browser.show();
    QApplication::processEvents();
    std::printf("browser created (register loaded, structure opened): %.3f s\n",
                bench::seconds(timer));

    // Row count and SQL are read after the first refresh, so the bare query below runs exactly the
    // statement the browser built.
    browser.Refresh();
    QApplication::processEvents();
    const double first = bench::seconds(timer);
    const int rows = browser.Dataset()->rowCount();
    const QString sql = browser.Query()->sql();

    browser.Refresh();
    QApplication::processEvents();
    const double second = bench::seconds(timer);

    double bare = 0;
    // Two rounds; the first sets bare and the second keeps the smaller time, so the initial 0 is
    // never reported.
    for (int round = 0; round < 2; ++round) {
        db::Query query(&connection);
        query.setParamCheck(false);
        query.setSql(sql);
        timer.restart();
        query.open();
        const double s = bench::seconds(timer);
        bare = round == 0 ? s : qMin(bare, s);
        // A bare query that returns a different number of rows than the browser shows would make
        // the ratios meaningless, so a mismatch is printed.
        if (query.recordCount() != rows)
            std::printf("row counts differ: %d against %d\n", query.recordCount(), rows);
    }

    std::printf("rows shown: %d\n", rows);
    std::printf("bare query open of the same statement: %.3f s\n", bare);
    std::printf("browser first refresh:  %.3f s  (%.2fx)\n", first, first / bare);
    std::printf("browser second refresh: %.3f s  (%.2fx, keeps the current row)\n", second,
                second / bare);
    // Cleared before connection is destroyed at the end of main.
    ConnectInfo.Connection = nullptr;
    return 0;
}
