// A line chart of 100,000 rows: building its series and showing it until the first paint,
// against building a chart of 1,000 rows the same way.
#include "BenchSupport.h"
#include "output/f_Graph.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "register/Matrix.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineSeries>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Notes the first paint of the chart's viewport.
class PaintWatch : public QObject {
public:
    // Set by the first Paint event seen on the watched object and never reset, so each chart needs
    // its own watch.
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returning false lets the Paint event reach the viewport, so the chart still draws.
        return false;
    }
};

struct Timing {
    double build = 0, paint = 0;
    qsizetype points = 0;
};

// Opens its own connection and loads the rows with Day below `rows` into a TMatrix before the
// timer starts, so only building the form and painting it are timed; since Day runs from 0 to
// 99999, rows = 1000 loads 1,000 rows.
Timing chartOf(const QString &path, int rows)
{
    db::Connection connection;
    connection.setConnectionString(QStringLiteral("Provider=SQLite;User ID=Admin;Password=;"
                                                  "Data Source=") +
                                   path + QLatin1Char(';'));
    connection.open();
    db::Query query(&connection);
    query.setSql(QStringLiteral("select Day, Given, Back from t where Day < %1").arg(rows));
    query.open();
    TMatrix matrix;
    matrix.LoadFrom(query);

    Timing timing;
    QElapsedTimer timer;
    timer.start();
    TFormGraph form;
    form.Load(&matrix, QStringLiteral("Журнал выдачи"));
    timing.build = bench::seconds(timer);
    PaintWatch watch;
    form.Chart->viewport()->installEventFilter(&watch);
    form.show();
    // Spins the event loop, at most 50 ms per pass, until the viewport reports a paint.
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    timing.paint = bench::seconds(timer);
    // Points stay 0 when the first series is missing or is not a QLineSeries.
    if (auto *line = qobject_cast<QLineSeries *>(form.chart()->series().value(0)))
        timing.points = line->count();
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Table t holds 100,000 rows from the recursive count 0..99999: Given is a random 0..49 plus
    // (n % 700) / 10 (n = 1234 adds 53), and Back is a random 0..39.
    sqlite3_exec(db,
                 "create table _objects (id INTEGER PRIMARY KEY);"
                 "create table _users (id INTEGER PRIMARY KEY);"
                 "create table t (Day INTEGER, Given INTEGER, Back REAL);"
                 "with recursive r(n) as (select 0 union all select n + 1 from r where n < 99999)"
                 " insert into t select n, abs(random() % 50) + (n % 700) / 10,"
                 " abs(random() % 40) from r;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // The first chart is thrown away so that one-off costs do not land in the 1,000-row reference.
    chartOf(path, 1000); // warm up fonts and the style
    const Timing small = chartOf(path, 1000);
    const Timing large = chartOf(path, 100000);
    std::printf("line chart, three number columns; points shown are the first series'\n");
    std::printf("1,000 rows (reference): build %.1f ms, first paint %.1f ms, %lld points shown\n",
                small.build * 1e3, (small.build + small.paint) * 1e3, small.points);
    std::printf("100,000 rows:           build %.1f ms, first paint %.1f ms, %lld points shown\n",
                large.build * 1e3, (large.build + large.paint) * 1e3, large.points);
    std::printf("ratio to first paint, 100,000 / 1,000 rows: %.1f\n",
                (large.build + large.paint) / (small.build + small.paint));
    return 0;
}
