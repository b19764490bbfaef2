// Moving a catalogue between the file and the server: every row arrives, ids and counters
// are kept, and a copy that cannot be complete leaves nothing behind.
#include "CopyFixture.h"
#include "TestRunner.h"
#include "home/CatalogueSearch.h"
#include "platform/db/CatalogueCopy.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "shell/CopyCatalogueCommand.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace copytest;
using testsupport::PgDatabase;

namespace {

qint64 newNoteId(db::Connection &c)
{
    c.execute(QStringLiteral(
        "insert into _Note (type_id, object_id, note_text) values (2533, 2, 'новая')"));
    db::RowStore rows;
    rawRows(c,
            QStringLiteral("select max(id) from ") + c.driver()->quoteName(QStringLiteral("_Note")),
            rows);
    return rows.cell(0, 0).integer;
}

std::unique_ptr<db::Connection> open(const QString &connectionString)
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(connectionString);
    c->open();
    return c;
}

} // namespace

class TestCatalogueCopy : public QObject {
    Q_OBJECT
private slots:
    // File -> server -> new file: every table reads the same in all three, the counters are
    // ahead of the copied ids, and the progress went through every table to its end.
    void roundTripThroughTheServerKeepsEveryRow()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        PgDatabase server(cluster, true);
        const QString back = file.folder() + QStringLiteral("/обратно.db");

        QStringList tables;
        qint64 lastDone = 0, lastTotal = -1;
        bool forward = true;
        const db::CopyReport there = db::CopyCatalogue(
            fileConnection(file.path()), server.connectionString(), [&](const db::CopyStep &step) {
                forward = forward && step.done >= lastDone;
                // Every row is written before the first is read back.
                forward = forward && (!step.checking || step.done >= step.total / 2);
                forward = forward && (step.checking || step.done <= step.total / 2);
                lastDone = step.done;
                lastTotal = step.total;
                if (!tables.contains(step.table.toLower()))
                    tables << step.table.toLower();
                return true;
            });
        QVERIFY(!there.cancelled);
        QVERIFY(!there.createdFile);
        QVERIFY(forward);
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(lastTotal, there.rows * 2);

        const db::CopyReport home =
            db::CopyCatalogue(server.connectionString(), fileConnection(back));
        QVERIFY(home.createdFile);
        QCOMPARE(home.rows, there.rows);

        // And from one server catalogue to another.
        PgDatabase second(cluster, true);
        QCOMPARE(db::CopyCatalogue(server.connectionString(), second.connectionString()).rows,
                 there.rows);

        auto original = open(fileConnection(file.path()));
        auto onServer = server.connect();
        auto copy = open(fileConnection(back));
        const auto expected = dump(*original);
        compareDumps(dump(*second.connect()), expected);
        QVERIFY(expected[QStringLiteral("hl_books")].size() > 100);
        QCOMPARE(expected[QStringLiteral("hl_books_history")].size(), 4);
        compareDumps(dump(*onServer), expected);
        compareDumps(dump(*copy), expected);
        QCOMPARE(tables.size(), there.tables);
        QCOMPARE(there.tables, expected.size());

        // The server's key triggers are on again, as in a new catalogue.
        const QString triggersOn = QStringLiteral(
            "select count(*) from pg_trigger where tgname = 'keep_key_ahead' and tgenabled = 'O'");
        db::RowStore on, fresh;
        rawRows(*onServer, triggersOn, on);
        rawRows(*PgDatabase(cluster, true).connect(), triggersOn, fresh);
        QVERIFY(fresh.cell(0, 0).integer > 20);
        QCOMPARE(on.cell(0, 0).integer, fresh.cell(0, 0).integer);

        // The removed note's id is never handed out again, on either engine.
        QCOMPARE(newNoteId(*onServer), 901);
        QCOMPARE(newNoteId(*copy), 901);
        original->execute(QStringLiteral("insert into hl_Books (Name) values ('новая')"));
        onServer->execute(QStringLiteral("insert into hl_Books (Name) values ('новая')"));
        QCOMPARE(dump(*onServer)[QStringLiteral("hl_books")].size(),
                 dump(*original)[QStringLiteral("hl_books")].size());
        db::RowStore ids;
        rawRows(*onServer, QStringLiteral("select max(id) from hl_books"), ids);
        db::RowStore fileIds;
        rawRows(*original, QStringLiteral("select max(id) from hl_Books"), fileIds);
        QCOMPARE(ids.cell(0, 0).integer, fileIds.cell(0, 0).integer);
    }

    // A server login of the catalogue's users who does not own its tables copies too: the
    // key triggers stay on, the sequences are still set.
    void aServerUserWhoIsNotTheOwnerCopies()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        PgDatabase server(cluster, true);
        const QString login = QStringLiteral("copy_") + server.name();
        cluster->admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'kopia-1' IN ROLE "
                                      "lumbrel_users")
                           .arg(login));
        const QString to =
            cluster->tcpConnectionString(server.name(), login, QStringLiteral("kopia-1"));
        try {
            db::CopyCatalogue(fileConnection(file.path()), to);
        } catch (const db::DbError &error) {
            cluster->admin(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(login),
                           server.name());
            QFAIL(qPrintable(error.message()));
        }
        {
            auto onServer = server.connect();
            auto original = open(fileConnection(file.path()));
            compareDumps(dump(*onServer), dump(*original));
            QCOMPARE(newNoteId(*onServer), 901);
        }
        cluster->admin(QStringLiteral("DROP OWNED BY %1").arg(login), server.name());
        cluster->admin(QStringLiteral("DROP ROLE %1").arg(login));
    }

    // A target with rows of its own is refused before anything is written; one as it was
    // created (its description and the administrator) is not.
    void refusesATargetThatIsNotEmpty()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        PgDatabase server(cluster, true);
        auto target = server.connect();
        target->execute(QStringLiteral("insert into hl_People (FIO) values ('Сидоров')"));
        try {
            db::CopyCatalogue(fileConnection(file.path()), server.connectionString());
            QFAIL("copied into a catalogue with people");
        } catch (const db::DbError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Каталог-получатель не пуст: в таблице hl_people есть строки "
                                    "(1). Копировать можно только в пустой каталог."));
        }
        QCOMPARE(count(*target, QStringLiteral("hl_books")), 0);
        QCOMPARE(count(*target, QStringLiteral("hl_people")), 1);

        // A file whose administrator got a password is no longer as created.
        testsupport::TestDatabase used;
        execFile(used.path(), "UPDATE _users SET PasswordHash = 'x' WHERE id = 1;");
        QVERIFY_THROWS_EXCEPTION(
            db::DbError,
            db::CopyCatalogue(fileConnection(file.path()),
                              QStringLiteral("Provider=SQLite;User ID=Admin;Password=x;"
                                             "Data Source=%1;")
                                  .arg(used.path())));
        // A fresh file is empty in this sense.
        testsupport::TestDatabase fresh;
        const db::CopyReport report =
            db::CopyCatalogue(fileConnection(file.path()), fileConnection(fresh.path()));
        QVERIFY(report.rows > 0);
        auto copy = open(fileConnection(fresh.path()));
        auto original = open(fileConnection(file.path()));
        compareDumps(dump(*copy), dump(*original));
    }

    // A row the target refuses half way rolls the whole copy back and names its table; a
    // value the target keeps differently fails the check before the commit.
    void aFailureRollsEverythingBackAndNamesTheTable()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());

        struct Case {
            const char *sql;
            QString message;
        };
        const QList<Case> cases = {
            // Longer than VARCHAR(255): the file took it, the server does not.
            {"UPDATE hl_Books SET Name = printf('%.300c', 'я') WHERE id = 5;",
             QStringLiteral("Таблица hl_Books: value too long for type character varying(255)")},
            // A fraction in an integer column: the server rounds it, the check sees it.
            {"UPDATE hl_Books SET Name = substr(Name, 1, 10) WHERE id = 5;"
             "UPDATE hl_Video SET ID_TypeVideo = 2.5 WHERE id = 3;",
             QStringLiteral("Таблица hl_Video: проверка копии не прошла: значения в копии "
                            "отличаются от источника")},
        };
        for (const Case &c : cases) {
            execFile(file.path(), c.sql);
            PgDatabase server(cluster, true);
            try {
                db::CopyCatalogue(fileConnection(file.path()), server.connectionString());
                QFAIL(c.sql);
            } catch (const db::DbError &error) {
                QVERIFY2(error.message().startsWith(c.message), qPrintable(error.message()));
            }
            auto target = server.connect();
            // Tables copied before the failing one are empty again, the administrator back.
            QCOMPARE(count(*target, QStringLiteral("_right_rows")), 0);
            QCOMPARE(count(*target, QStringLiteral("hl_audio")), 0);
            QCOMPARE(count(*target, QStringLiteral("_users")), 1);
        }

        // The other way: a target file that refuses lending rows keeps nothing either.
        PgDatabase server(cluster, true);
        execFile(file.path(), "UPDATE hl_Video SET ID_TypeVideo = 2 WHERE id = 3;");
        db::CopyCatalogue(fileConnection(file.path()), server.connectionString());
        testsupport::TestDatabase refusing;
        execFile(refusing.path(), "CREATE TRIGGER no_out BEFORE INSERT ON hl_Out "
                                  "BEGIN SELECT RAISE(ABORT, 'выдача запрещена'); END;");
        try {
            db::CopyCatalogue(server.connectionString(), fileConnection(refusing.path()));
            QFAIL("copied past the trigger");
        } catch (const db::DbError &error) {
            QCOMPARE(error.message(), QStringLiteral("Таблица hl_out: выдача запрещена"));
        }
        auto target = open(fileConnection(refusing.path()));
        QCOMPARE(count(*target, QStringLiteral("hl_Books")), 0);
        QCOMPARE(count(*target, QStringLiteral("_users")), 1);
    }

    // Cancelling keeps nothing: no new file, no rows in a server catalogue.
    void cancelKeepsNothing()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        const QString fresh = file.folder() + QStringLiteral("/new.db");
        const QStringList before = QDir(file.folder()).entryList(QDir::Files | QDir::Hidden);
        int calls = 0;
        const auto cancelSoon = [&](const db::CopyStep &) { return ++calls < 5; };
        QVERIFY(db::CopyCatalogue(fileConnection(file.path()), fileConnection(fresh), cancelSoon)
                    .cancelled);
        QCOMPARE(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden), before);

        PgDatabase server(cluster, true);
        calls = 0;
        QVERIFY(
            db::CopyCatalogue(fileConnection(file.path()), server.connectionString(), cancelSoon)
                .cancelled);
        auto target = server.connect();
        QCOMPARE(count(*target, QStringLiteral("_users")), 1);
        QCOMPARE(count(*target, QStringLiteral("hl_category")), 0);
    }

    // The file's full-text index is the engine's own: it is not copied, a target file that
    // has one fills it as the rows arrive, and a new file builds its own when asked.
    void theSearchIndexIsRebuiltNotCopied()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        auto source = open(fileConnection(file.path()));
        QVERIFY(home::BuildSearchIndex(*source));
        const auto hits = [](db::Connection &c) {
            db::Query query(&c);
            home::OpenSearch(query, QStringLiteral("пушкин"));
            return query.recordCount();
        };
        const int expected = hits(*source);
        QVERIFY(expected > 0);

        PgDatabase server(cluster, true);
        db::CopyCatalogue(*source, server.connectionString());
        testsupport::TestDatabase indexed;
        {
            auto target = open(fileConnection(indexed.path()));
            QVERIFY(home::BuildSearchIndex(*target));
        }
        db::CopyCatalogue(server.connectionString(), fileConnection(indexed.path()));
        auto target = open(fileConnection(indexed.path()));
        QCOMPARE(hits(*target), expected);

        const QString fresh = file.folder() + QStringLiteral("/new.db");
        db::CopyCatalogue(*source, fileConnection(fresh));
        auto copy = open(fileConnection(fresh));
        QVERIFY(!home::HasSearchIndex(*copy));
        QVERIFY(home::BuildSearchIndex(*copy));
        QCOMPARE(hits(*copy), expected);
    }

    // The command line: exit codes, progress and result printed, never a password.
    void commandLineExitCodes()
    {
        LUMBREL_REQUIRE_PG(cluster);
        testsupport::TestDatabase file;
        fillDemo(file.path());
        PgDatabase server(cluster, true);
        const QString to =
            cluster->tcpConnectionString(server.name(), cluster->user(), cluster->password());
        QVERIFY(to.contains(cluster->password()));

        auto run = [](const QStringList &arguments, QString &out, QString &err) {
            QProcess process;
            process.start(QStringLiteral(LUMBREL_APP),
                          QStringList{QStringLiteral("--copy-catalogue")} + arguments);
            if (!process.waitForFinished(120000))
                return -100;
            out = QString::fromUtf8(process.readAllStandardOutput());
            err = QString::fromUtf8(process.readAllStandardError());
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        QString out, err;
        QCOMPARE(run({fileConnection(file.path()), to}, out, err), 0);
        QVERIFY2(out.contains(QStringLiteral("Каталог скопирован: таблиц ")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("hl_Books")));
        QVERIFY(out.contains(QStringLiteral("Password=***")));
        QVERIFY(!out.contains(cluster->password()));
        QVERIFY(err.isEmpty());

        // Into the same, now full, catalogue: refused with the reason, exit code 1.
        QCOMPARE(run({fileConnection(file.path()), to}, out, err), 1);
        QVERIFY2(
            err.startsWith(QStringLiteral("Каталог не скопирован: Каталог-получатель не пуст")),
            qPrintable(err));
        QVERIFY(!out.contains(cluster->password()) && !err.contains(cluster->password()));

        // A wrong password is refused by the server, and not shown either.
        QString wrong = to;
        wrong.replace(cluster->password(), QStringLiteral("неверный-пароль"));
        QCOMPARE(run({fileConnection(file.path()), wrong}, out, err), 1);
        QVERIFY(!out.contains(QStringLiteral("неверный-пароль")));
        QVERIFY(!err.contains(QStringLiteral("неверный-пароль")));

        // Interrupted half way: nothing written, exit code 1.
        execFile(file.path(),
                 "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 30000)"
                 " INSERT INTO hl_Books (Name, Autor) SELECT 'Книга ' || n, 'Автор' FROM s;");
        const QString fresh = file.folder() + QStringLiteral("/прерванный.db");
        const QStringList before = QDir(file.folder()).entryList(QDir::Files | QDir::Hidden);
        QProcess process;
        process.start(QStringLiteral(LUMBREL_APP),
                      {QStringLiteral("--copy-catalogue"), fileConnection(file.path()),
                       fileConnection(fresh)});
        while (!process.readAllStandardOutput().contains('%'))
            QVERIFY(process.waitForReadyRead(60000));
        process.terminate();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("Копирование прервано, ничего не записано.\n"));
        QCOMPARE(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden), before);

        // Wrong arguments: the usage, exit code 2.
        QCOMPARE(run({fileConnection(file.path())}, out, err), 2);
        QVERIFY(err.contains(QStringLiteral("--copy-catalogue")));

        // The catalogue onto itself.
        QTextStream o(&out), e(&err);
        err.clear();
        QCOMPARE(RunCopyCatalogueCommand({fileConnection(file.path()), fileConnection(file.path())},
                                         o, e),
                 1);
        QCOMPARE(err, QStringLiteral(
                          "Каталог не скопирован: Каталог нельзя скопировать в самого себя.\n"));
    }

    // A new file made by the program is the catalogue scripts/create-db.sh makes: the same
    // tables, indexes and rows; an existing file is never overwritten.
    void newFileIsTheCatalogueOfTheScripts()
    {
        testsupport::TestDatabase made;
        const QString path = made.folder() + QStringLiteral("/new.db");
        db::CreateCatalogueFile(path);
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::CreateCatalogueFile(path));
        auto created = open(fileConnection(path));
        auto scripted = open(fileConnection(made.path()));
        const QString schema = QStringLiteral(
            "select type || ' ' || name || ' ' || coalesce(sql, '') from sqlite_master "
            "where name not like 'sqlite%' order by type, name");
        db::RowStore a, b;
        rawRows(*created, schema, a);
        rawRows(*scripted, schema, b);
        QVERIFY(a.rowCount() > 40);
        QCOMPARE(a.rowCount(), b.rowCount());
        for (int r = 0; r < a.rowCount(); ++r)
            QCOMPARE(cellText(a.cell(r, 0)), cellText(b.cell(r, 0)));
        compareDumps(dump(*created), dump(*scripted));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
    }

    void displayedConnectionStringsHidePasswords()
    {
        QCOMPARE(db::ConnectionStringForDisplay(
                     QStringLiteral("Provider=PostgreSQL;User ID=anna;Password=\"a;b\";"
                                    "Initial Catalog=home")),
                 QStringLiteral("Provider=PostgreSQL;User ID=anna;Password=***;"
                                "Initial Catalog=home"));
        QCOMPARE(db::ConnectionStringForDisplay(QStringLiteral("Data Source=x.db;pwd=s")),
                 QStringLiteral("Data Source=x.db;pwd=***"));
    }
};

LUMBREL_TEST(TestCatalogueCopy)

#include "tst_copy.moc"
