// The grouping grid over a million rows of a books-like table: grouping, regrouping,
// sorting, footer recomputation and the first showing, against the time to load the rows
// into a query; and the memory the grid adds above the rows.
#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "widgets/DatasetModel.h"
#include "widgets/GridBehaviour.h"
#include "widgets/GroupingGrid.h"
#include "widgets/GroupingModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 1000000;

// Reads the resident set size in kB from the VmRSS line of /proc/self/status, so "VmRSS:   81234
// kB" gives 81234. It returns 0 when the file cannot be opened or has no such line.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Freed heap is handed back to the system before reading, so memory already released does not
// count toward the deltas taken below.
long settledRssKb()
{
    malloc_trim(0);
    return rssKb();
}

// Builds the million-row table straight through SQLite, outside the connection. All inserts run in
// one transaction, opened by the trailing "begin;" and closed by the commit at the end.
void makeTable(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 // A connection opens only a file with the catalogue's two tables.
                 "create table _objects (id INTEGER PRIMARY KEY);"
                 "create table _users (id INTEGER PRIMARY KEY);"
                 "create table hl_Books (id INTEGER PRIMARY KEY, Name VARCHAR(200), "
                 "Author VARCHAR(100), Category VARCHAR(50), Price CURRENCY, DateIn DATETIME, "
                 "Del BOOLEAN DEFAULT 0); begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into hl_Books values (?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    const char *categories[] = {"Роман",       "Поэзия",    "Фантастика", "Детектив",
                                "История",     "Наука",     "Детская",    "Словари",
                                "Путешествия", "Биография", "Театр",      "Искусство"};
    // The fixed seed makes every run build the same table, and quint32 arithmetic wraps modulo
    // 2^32 at each step.
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 1; i <= kRows; ++i) {
        // Name numbers stay below 900000 and author numbers below 5000, which bounds the distinct
        // names and the author groups that the reports name.
        const QByteArray name = "Книга номер " + QByteArray::number(next() % 900000);
        const QByteArray author = "Автор " + QByteArray::number(next() % 5000);
        sqlite3_bind_int(insert, 1, i);
        // Transient binding makes SQLite copy the text, because name and author are freed at the
        // end of each iteration. Category texts are string literals, so they are bound as static.
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, author.constData(), int(author.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, categories[next() % 12], -1, SQLITE_STATIC);
        // Prices run from 0.00 to 999.99; a draw of 123456 gives 23456 / 100 = 234.56.
        sqlite3_bind_double(insert, 5, double(next() % 100000) / 100.0);
        sqlite3_bind_double(insert, 6, 36000.0 + double(next() % 9000));
        // About one row in fifty gets Del -1.
        sqlite3_bind_int(insert, 7, next() % 50 == 0 ? -1 : 0);
        sqlite3_step(insert);
        // Reset lets the one prepared statement be stepped again with the next row's bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // This is the same default locale that the application's main sets.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.db"));
    makeTable(path);

    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();
    // The baseline is taken after the connection is open, so the dataset figure counts only what
    // the query's rows add.
    const long before = settledRssKb();
    QElapsedTimer timer;
    timer.start();
    db::Query query(&connection);
    query.setSql(QStringLiteral("select * from hl_Books"));
    query.open();
    const double load = bench::seconds(timer);
    const long dataset = settledRssKb() - before;
    std::printf("rows %d, load into the query (reference) %.3f s, dataset %ld KB\n",
                query.recordCount(), load, dataset);

    widgets::DatasetModel model;
    // These two fields are hidden before the model takes the query. The columns used below are
    // then looked up by field name instead of being assumed.
    query.fieldByName(QStringLiteral("id")).setVisible(false);
    query.fieldByName(QStringLiteral("Del")).setVisible(false);
    model.setQuery(&query);
    const int name = model.columnOfField(QStringLiteral("Name"));
    const int author = model.columnOfField(QStringLiteral("Author"));
    const int category = model.columnOfField(QStringLiteral("Category"));
    const int price = model.columnOfField(QStringLiteral("Price"));
    // The grid's baseline is taken after the dataset model is set up, so that model's memory falls
    // outside the grid figure.
    const long beforeGrid = settledRssKb();

    widgets::GroupingGrid grid;
    grid.resize(1000, 700);
    timer.restart();
    grid.setDataset(&model);
    const double flat = bench::seconds(timer);
    grid.show();
    // Events are pumped until the window has a native handle and is exposed. The extra pass after
    // that lets the first paint happen inside the measured time.
    while (!grid.windowHandle() || !grid.windowHandle()->isExposed())
        QApplication::processEvents();
    QApplication::processEvents();
    // The timer was restarted before setDataset, so this figure includes the ungrouped model build
    // as well as the showing.
    const double show = bench::seconds(timer);

    // Each step is printed with its ratio to the load time, so 0.5 s against a 2 s load prints
    // 0.25.
    auto report = [load](const char *what, double s) {
        std::printf("%-44s %8.3f s  ratio %.2f of load\n", what, s, s / load);
    };
    report("model over 1M rows, ungrouped", flat);
    report("first show of the grid (1M rows)", show);

    timer.restart();
    // Each grid call is followed by a pass of the event loop, so any work the grid leaves to that
    // loop falls inside the timed span.
    grid.groupByColumn(category);
    QApplication::processEvents();
    report("group by category", bench::seconds(timer));

    grid.ungroupColumn(category);
    grid.groupByColumn(author);
    QApplication::processEvents();
    report("regroup by author (5000 groups)", bench::seconds(timer));

    grid.ungroupColumn(author);
    grid.groupByColumn(category);
    QApplication::processEvents();
    report("regroup by category again", bench::seconds(timer));

    grid.sortByColumn(price, Qt::DescendingOrder);
    QApplication::processEvents();
    report("sort by price inside the groups", bench::seconds(timer));

    grid.sortByColumn(name, Qt::AscendingOrder);
    QApplication::processEvents();
    report("sort by name (900000 texts)", bench::seconds(timer));

    grid.setFooterSummary(price, widgets::SummaryType::Average);
    // The footer text is read inside the timed span, so fetching the average counts toward this
    // step.
    const QString footer = grid.footerText(price);
    report("recompute the footer (average of price)", bench::seconds(timer));

    grid.ungroupColumn(category);
    QApplication::processEvents();
    grid.view()->update();
    QApplication::processEvents();
    report("ungroup and repaint", bench::seconds(timer));

    // The delta is taken against the baseline set after the model: it is what the grid, its own
    // model and the operations above left in memory.
    const long withGrid = settledRssKb() - beforeGrid;
    std::printf("footer average %s\n", qPrintable(footer));
    // The percentage relates the grid's delta to the dataset's, so 50000 KB over 400000 KB prints
    // 12.5%.
    std::printf("memory: dataset %ld KB, grid above it %ld KB (%.1f%%; model's own %zu KB)\n",
                dataset, withGrid, 100.0 * double(withGrid) / double(dataset),
                grid.model()->memoryUsed() / 1024);
    std::printf("memory ratio (grid bytes above the dataset / dataset bytes) %.3f, %s view\n",
                double(withGrid) / double(dataset), grid.isFlat() ? "flat" : "grouped");
    return 0;
}
