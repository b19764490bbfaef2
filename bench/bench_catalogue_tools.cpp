// The catalogue tools on a large catalogue, each against a reference measured in the same run:
//   - catalogue-wide search of a word (first page of hits, and all hits counted) against the
//     journal filter's case-folding LIKE over the books alone;
//   - an online backup of the file against `cp` of the same file;
//   - importing 100,000 CSV rows (rows per second).
// Usage: bench_catalogue_tools [template.db] [N]
#include "BenchSupport.h"
#include "home/CatalogueSearch.h"
#include "home/Import.h"
#include "home/Lending.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Shared by every report line below; each line ends with Qt::endl, which also flushes.
QTextStream out(stdout);

// Twenty (index, word) rows in a VALUES list that fill splices in as the table w; the indexes 0 to
// 19 are exactly the values x % 20 can take, so every book finds one word.
const char *authors = "(VALUES (0,'Пушкин'),(1,'Толстой'),(2,'Чехов'),(3,'Гоголь'),(4,'Бунин'),"
                      "(5,'Лермонтов'),(6,'Тургенев'),(7,'Куприн'),(8,'Блок'),(9,'Есенин'),"
                      "(10,'Tolkien'),(11,'Asimov'),(12,'Bradbury'),(13,'Lem'),(14,'Herbert'),"
                      "(15,'Достоевский'),(16,'Шолохов'),(17,'Булгаков'),(18,'Пастернак'),"
                      "(19,'Набоков'))";

// Fills the catalogue in one transaction: n books from a recursive counter, then 1,000 people.
// Because the counter starts from SELECT 1, n of 0 or 1 still inserts one book. Book 21 gets word
// index 21 % 20 = 1 and the author text "<word 1> 21".
void fill(db::Connection &connection, int n)
{
    db::Query q(&connection);
    q.setParamCheck(false);
    connection.beginTransaction();
    // QString::arg replaces only %1 and %2 here; "x % 20", "x % 5000" and "x % 300" have a space
    // after the percent sign, so they are not place markers and stay as SQL modulo.
    q.setSql(QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq "
                            "WHERE x < %1), w(i, word) AS %2 "
                            "INSERT INTO hl_Books (Name, Autor, Publishers) SELECT 'Книга ' || x, "
                            "(SELECT word FROM w WHERE i = x % 20) || ' ' || (x % 5000), "
                            "'Издательство ' || (x % 300) FROM seq")
                 .arg(n)
                 .arg(QString::fromUtf8(authors)));
    q.execSql();
    // 1,000 people whose addresses cycle through 700 streets, so person 701 shares a street with
    // person 1.
    q.setSql(QStringLiteral("WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq "
                            "WHERE x < 1000) INSERT INTO hl_People (FIO, Adress) SELECT "
                            "'Человек ' || x, 'Улица ' || (x % 700) FROM seq"));
    q.execSql();
    connection.commit();
}

// Runs work the given number of times and returns the median lap in milliseconds; with 5 rounds
// that is the third-fastest lap, with 3 the second.
double msOf(const std::function<void()> &work, int rounds = 5)
{
    std::vector<double> laps;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        laps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(laps);
}

// Returns the first column of the first row as an integer, so sql must be a single-row aggregate
// such as count(*).
qint64 count(db::Connection &connection, const QString &sql)
{
    db::Query q(&connection);
    q.setSql(sql);
    q.open();
    return q.field(0).asInteger();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString templ =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : app.applicationDirPath() + QStringLiteral("/../tests/Data.template.db");
    // toInt gives 0 for text that is not a number, which fill still turns into one book.
    const int n = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tools.db"));
    if (!QFile::copy(templ, path)) {
        out << "no catalogue template at " << templ << Qt::endl;
        return 1;
    }
    // Makes the copy writable by its owner whatever mode the template file had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    db::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=SQLite;User ID=Admin;Password=;Data Source=%1;").arg(path));
    connection.open();

    QElapsedTimer timer;
    timer.start();
    fill(connection, n);
    out << "catalogue of " << n << " books filled in " << bench::seconds(timer) << " s" << Qt::endl;
    if (qEnvironmentVariableIsEmpty("NO_INDEX"))
        home::BuildSearchIndex(connection);
    // bench::seconds restarted the timer at the previous line, so this figure covers only the
    // index build, or almost nothing when NO_INDEX is set.
    out << "search index built in " << bench::seconds(timer) << " s" << Qt::endl;

    // Search.
    if (qEnvironmentVariableIsEmpty("NO_INDEX")) {
        // This section runs only when the index was built, because the reference and the counted
        // hits both need _Search.
        qint64 likeHits = 0, ftsHits = 0;
        const double like = msOf([&] {
            likeHits =
                count(connection, QStringLiteral("select count(*) from hl_Books where Del = 0 "
                                                 "and (Name like '%пушкин%' or Autor like "
                                                 "'%пушкин%' or Publishers like '%пушкин%')"));
        });
        const double firstPage = msOf([&] {
            db::Query q(&connection);
            home::OpenSearch(q, QStringLiteral("пушкин"));
        });
        const double all = msOf([&] {
            // In this MATCH query the quoted word followed by * is a prefix term, so tokens that
            // merely begin with the word also count.
            ftsHits = count(connection, QStringLiteral("select count(*) from _Search where _Search "
                                                       "match '\"пушкин\"*'"));
        });
        out << "search 'пушкин': LIKE over the books " << like << " ms (" << likeHits
            << " rows); first page of hits " << firstPage << " ms; all " << ftsHits
            << " hits counted " << all << " ms" << Qt::endl;
        // Below 1 means the indexed path is faster. For example, 3 ms against 60 ms gives 0.05,
        // which meets the aim.
        out << "ratio first page / LIKE: " << firstPage / like
            << " (aim <= 0.1); all hits / LIKE: " << all / like << Qt::endl;
    }

    // Backup.
    connection.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Measured after the TRUNCATE checkpoint, which moves the write-ahead log into the main file,
    // so both the size and the cp copy cover all the data.
    const double mb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    const double cp = msOf(
        [&] {
            // Each of the three rounds overwrites cp.db.
            QProcess::execute(QStringLiteral("cp"), {path, dir.filePath(QStringLiteral("cp.db"))});
        },
        3);
    const double backup = msOf([&] { db::BackupDatabase(connection, copy); }, 3);
    // MB/s is the size divided by the median time in seconds: 500 MB backed up in 2,000 ms gives
    // 250 MB/s. A ratio above 1 means the backup is slower than cp.
    out << "backup of " << mb << " MB: " << mb / (backup / 1000) << " MB/s; cp " << mb / (cp / 1000)
        << " MB/s; ratio backup / cp time " << backup / cp << Qt::endl;

    // Import.
    const int rows = 100000;
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    {
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        // A semicolon-separated header, then rows whose fourth field is quoted and contains the
        // delimiter, so the reader's quote handling is exercised on every row.
        QByteArray text = "Название;Автор;Жанр;Примечание\n";
        for (int i = 0; i < rows; ++i)
            text += QStringLiteral("Новая книга %1;Автор %2;Жанр %3;\"строка; с разделителем\"\n")
                        .arg(i)
                        .arg(i % 3000)
                        .arg(i % 40)
                        .toUtf8();
        file.write(text);
    }
    // Restarted here so that writing the CSV is not counted as reading it.
    timer.restart();
    home::ImportTable table = home::ReadCsvFile(csv);
    table.kind = home::KindBooks;
    const double read = bench::seconds(timer);
    // Maps CSV columns 0 to 3 onto the book fields, in the same order as the header.
    const home::ImportReport report = home::ImportRows(connection, table,
                                                       {{home::ImportField::Title, 0},
                                                        {home::ImportField::Author, 1},
                                                        {home::ImportField::Category, 2},
                                                        {home::ImportField::Note, 3}});
    const double imported = bench::seconds(timer);
    // Throughput counts both phases: 100,000 rows read in 1 s and written in 4 s gives 20,000
    // rows/s.
    out << "import of " << rows << " CSV rows: read " << read << " s, written " << imported
        << " s (" << report.added << " added, index kept current), " << rows / (read + imported)
        << " rows/s" << Qt::endl;
    return 0;
}
