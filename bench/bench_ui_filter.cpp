// The link filter editor preparing a list of 10,000 records of a tree table (query, sort,
// hanging children, the model), against a bare read of the same rows into a query.
#include "filter/fr_LinkFilterEditor.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/ConnectInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 5;

} // namespace

int main(int argc, char **argv)
{
    // The variable must be set before QApplication is built, since the platform plugin is chosen
    // at construction; offscreen lets the editor's widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        // A connection opens only a file with the catalogue's two tables.
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("bench.db"))).constData(), &db);
        sqlite3_exec(db,
                     "create table _objects (id INTEGER PRIMARY KEY);"
                     "create table _users (id INTEGER PRIMARY KEY);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    db::Connection connection;
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                   dir.filePath(QStringLiteral("bench.db")) + QLatin1Char(';'));
    connection.open();
    connection.execute(QStringLiteral("create table t (id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                                      "Parent_ID INTEGER, Del BOOLEAN NOT NULL DEFAULT 0)"));
    // One transaction holds all 10,000 inserts, so they are committed once rather than one at a
    // time.
    connection.beginTransaction();
    // Each row gets the name number (i * 7919) % 10000, so row 2 gets 5838. Rows 1 to 100 are
    // roots with parent 0, and every later row hangs under row (i % 100) + 1, so row 250 hangs
    // under row 51. Every fiftieth row has Del -1.
    for (int i = 1; i <= kRows; ++i)
        connection.execute(QStringLiteral("insert into t values (%1, 'Запись %2', %3, %4)")
                               .arg(i)
                               .arg((i * 7919) % kRows)
                               .arg(i > 100 ? (i % 100) + 1 : 0)
                               .arg(i % 50 == 0 ? -1 : 0));
    connection.commit();
    // The editor reaches the database through this global, so it is set before the runs and
    // cleared before the connection is destroyed at the end of main.
    ConnectInfo.Connection = &connection;

    const QString sql = QStringLiteral("select id, Del, Name, Parent_ID from t");
    // Both times keep the fastest of the five runs, and the first run always replaces the 1e9
    // start.
    double bare = 1e9;
    double prepare = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Query q(&connection);
        q.setParamCheck(false);
        q.setSql(sql);
        q.open();
        q.close();
        bare = std::min(bare, timer.nsecsElapsed() / 1e6);

        TFrameLinkFilterEditor editor;
        editor.ListSQL = sql;
        timer.restart();
        editor.Prepare();
        prepare = std::min(prepare, timer.nsecsElapsed() / 1e6);
        // A list with any row missing, Del -1 rows included, ends the program with exit code 1
        // before any timing is printed.
        if (editor.Model()->EntryCount() != kRows)
            return 1;
    }
    std::printf("link list of %d records: prepare %.1f ms (limit 200 ms), bare query read %.1f ms, "
                "ratio %.2f\n",
                kRows, prepare, bare, prepare / bare);
    ConnectInfo.Connection = nullptr;
    // Exit code 2 marks a prepare slower than 200 ms, whatever the bare read took.
    return prepare < 200 ? 0 : 2;
}
