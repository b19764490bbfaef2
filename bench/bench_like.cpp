// The case-folding LIKE of our connections against the engine's own LIKE (ASCII folding
// only) on a text condition over a million names: the same file, two raw connections, one
// with our functions registered and one without.
#include "platform/db/SqliteFunctions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Fills a temporary SQLite file with a million three-word names and opens it on two connections
// that differ only in registerJetFunctions. It then times three count(*) LIKE queries on each
// connection. For each query the two connections take turns over seven rounds, and a Run keeps the
// fastest round of each. One line per query prints both times, both counts and their ratio.
constexpr int rowCount = 1000000;
constexpr int rounds = 7;

// Thirty-two words in mixed case and two alphabets, so case folding decides which names match.
const char *const words[] = {
    "Книга",    "книжка",  "КНИЖНЫЙ", "Война",   "мир",     "Мастер", "Маргарита", "Anna",
    "Karenina", "The",     "Book",    "of",      "Records", "Ёлка",   "Пушкин",    "Stories",
    "Сказки",   "детские", "Кино",    "Hobbit",  "Lord",    "Rings",  "Остров",    "сокровищ",
    "Dune",     "Солярис", "Пикник",  "обочине", "Тёмная",  "башня",  "Cinema",    "Paradise",
};
// Derived from the array, 32 here; next() takes its index modulo this count, so the index always
// stays in range.
constexpr int wordCount = int(sizeof(words) / sizeof(words[0]));

// SQLITE_ROW and SQLITE_DONE count as success because sqlite3_step returns them when it succeeds;
// any other code prints the connection's message and ends the process with status 1.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void fill(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.constData(), &db), db, "open");
    // The transaction opened here holds all million inserts until the commit below; without it
    // each insert would commit on its own.
    check(sqlite3_exec(db,
                       "create table t (id INTEGER PRIMARY KEY, Name VARCHAR(100));"
                       "begin;",
                       nullptr, nullptr, nullptr),
          db, "schema");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, "insert into t (Name) values (?)", -1, &insert, nullptr), db,
          "prepare");
    // A fixed seed gives the same names in every run, so timings can be compared across runs.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The upper bits of the state, taken modulo wordCount, give an index from 0 to 31.
        return int((seed >> 16) % wordCount);
    };
    for (int i = 0; i < rowCount; ++i) {
        QByteArray name = words[next()];
        name += ' ';
        name += words[next()];
        name += ' ';
        name += words[next()];
        name += ' ';
        // The suffix repeats every 997 rows: rows 5 and 1002 both end in 5.
        name += QByteArray::number(i % 997);
        // SQLITE_TRANSIENT makes SQLite copy the text, since name is destroyed at the end of the
        // iteration.
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), db, "insert");
        // Resetting lets the same prepared insert run again with the next binding.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Kept across the rounds of one query: ms only ever decreases, and count holds the last round's
// result.
struct Run {
    double ms = 1e300; // the fastest round: the least disturbed by the rest of the machine
    long long count = 0;
};

// Preparing happens before the timer starts, so only the single step that computes count(*) is
// measured; the count is overwritten each round and ms keeps the minimum.
void once(sqlite3 *db, const char *sql, Run &run)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_step(stmt), db, "step");
    run.count = sqlite3_column_int64(stmt, 0);
    run.ms = std::min(run.ms, double(timer.nsecsElapsed()) / 1e6);
    sqlite3_finalize(stmt);
}

} // namespace

int main()
{
    // The directory and the file in it are removed when dir goes out of scope at the end of main.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("like.db")).toUtf8();
    fill(path);

    sqlite3 *ours = nullptr;
    sqlite3 *engine = nullptr;
    check(sqlite3_open(path.constData(), &ours), ours, "open");
    // This is the only difference between the two connections; a failed registration ends the run
    // like any other error.
    check(db::registerJetFunctions(ours), ours, "functions");
    check(sqlite3_open(path.constData(), &engine), engine, "open");
    // One untimed full count reads the table before any timed round, so no timed round is the
    // first to read the file.
    Run warm; // the page cache, for both
    once(engine, "select count(*) from t where Name is not null", warm);

    const struct {
        const char *label;
        const char *sql;
    } queries[] = {
        {"Cyrillic substring", "select count(*) from t where Name like '%кни%'"},
        {"Latin substring", "select count(*) from t where Name like '%book%'"},
        {"prefix", "select count(*) from t where Name like 'Кни%'"},
    };
    std::printf("%d rows, fastest of %d alternating runs\n", rowCount, rounds);
    for (const auto &q : queries) {
        Run engineRun, ourRun;
        // Alternating the connections within each round lets changing machine load fall on both
        // alike.
        for (int r = 0; r < rounds; ++r) {
            once(engine, q.sql, engineRun);
            once(ours, q.sql, ourRun);
        }
        // The ratio is ours over the engine's, so 90 ms against 60 ms prints 1.50. The counts can
        // differ where the engine folds ASCII only.
        std::printf("%-20s engine LIKE %8.1f ms (%lld rows)  ours %8.1f ms (%lld rows)  "
                    "ratio %.2f\n",
                    q.label, engineRun.ms, engineRun.count, ourRun.ms, ourRun.count,
                    ourRun.ms / engineRun.ms);
    }
    sqlite3_close(ours);
    sqlite3_close(engine);
    return 0;
}
