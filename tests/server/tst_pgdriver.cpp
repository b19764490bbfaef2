/*
 * Runs the database layer against a PostgreSQL server to see that it behaves as it does on the
 * embedded file. Each test takes a cluster through LUMBREL_REQUIRE_PG, makes a PgDatabase on it
 * and connects, usually through withSchema, which loads types.sql and then the small schema below.
 * The cases cover logins, field types and names, parameters, edits through a joined query, server
 * errors, a rolled-back transaction, a lock wait, a large result and a killed session. Reads go
 * through Query and Field, and errors are caught as DbError and checked by kind and SQL state.
 */
#include "PgCluster.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QtTest>
#include <pwd.h>
#include <unistd.h>

using namespace db;
using testsupport::PgDatabase;
using testsupport::runServerScript;

namespace {

// The yesno, datetime and currency column types come from types.sql, so this script must run after
// it. The second person holds nulls in most columns, which the value tests read back.
const char *schema = R"(
create table hl_status (id serial primary key, name varchar(30), del yesno default 0);
create table hl_people (id serial primary key, fio varchar(100), adress varchar(255),
  status integer, del yesno default 0, born datetime, weight double precision,
  salary currency, share numeric(10,2), note text, photo bytea, tiny smallint);
create table hl_books (id serial primary key, name varchar(200) not null unique,
  people_id integer);
insert into hl_status (name) values ('Друг'), ('Коллега');
insert into hl_people (fio, adress, status, del, born, weight, salary, share, note)
  values ('Иванов', 'Москва', 1, 0, 45292.5, 70.5, 100.25, 3.5, 'длинный текст'),
         ('Петров', NULL, 2, 0, NULL, NULL, NULL, NULL, NULL);
insert into hl_books (name, people_id) values ('Книга о войне', 1), ('Стихи', NULL);
)";

// types.sql goes first because the schema's column types are declared there; the caller owns the
// returned connection.
std::unique_ptr<Connection> withSchema(const PgDatabase &database)
{
    auto connection = database.connect();
    runServerScript(*connection, testsupport::serverSchemaFile(QStringLiteral("types.sql")));
    runServerScript(*connection, QString::fromUtf8(schema));
    return connection;
}

// Name of the effective user, compared with the login the server reports for a socket connection;
// it is empty if the system has no entry for that user.
QString osUser()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

class TestPgDriver : public QObject {
    Q_OBJECT
private slots:
    void logins_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("kind");
        // The kind column is read only for rows that must fail to open.
        QTest::newRow("operating-system user over the socket") << "socket" << true << 0;
        QTest::newRow("server login and password over TCP") << "password" << true << 0;
        // A wrong password and an unknown login both map to LoginRefused, while a missing database
        // is only Other.
        QTest::newRow("wrong password") << "wrong" << false << int(DbErrorKind::LoginRefused);
        QTest::newRow("unknown login") << "nobody" << false << int(DbErrorKind::LoginRefused);
        QTest::newRow("no such database") << "database" << false << int(DbErrorKind::Other);
    }
    void logins()
    {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        QFETCH(int, kind);
        LUMBREL_REQUIRE_PG(cluster);
        QString text;
        // The socket form names no login and relies on the operating-system user; "wrong" appends
        // x to the real password.
        if (how == QLatin1String("socket"))
            text = cluster->socketConnectionString(QStringLiteral("postgres"));
        else if (how == QLatin1String("password"))
            text = cluster->tcpConnectionString(QStringLiteral("postgres"), cluster->user(),
                                                cluster->password());
        else if (how == QLatin1String("wrong"))
            text = cluster->tcpConnectionString(QStringLiteral("postgres"), cluster->user(),
                                                cluster->password() + QStringLiteral("x"));
        else if (how == QLatin1String("nobody"))
            text = cluster->tcpConnectionString(QStringLiteral("postgres"),
                                                QStringLiteral("no_such_login"), QString());
        else
            text = cluster->socketConnectionString(QStringLiteral("no_such_database"));
        Connection connection;
        connection.setConnectionString(text);
        if (opens) {
            connection.open();
            QVERIFY(connection.isOpen());
            QCOMPARE(connection.provider(), QStringLiteral("PostgreSQL"));
            // Who logged in is what the server says, also without a User ID item.
            QCOMPARE(connection.login(),
                     how == QLatin1String("socket") ? osUser() : cluster->user());
        } else {
            try {
                connection.open();
                QFAIL("opened");
            } catch (const DbError &error) {
                QCOMPARE(int(error.kind()), kind);
                QVERIFY(!error.message().isEmpty());
            }
            // A failed open must leave the connection closed.
            QVERIFY(!connection.isOpen());
        }
    }

    void fieldTypesFollowDeclaredTypes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        // Size is the declared length for varchar and the precision 10 for numeric(10,2), and 0
        // for every other type. Serial reads as AutoInc, text as Memo and smallint as Integer.
        QTest::newRow("serial key") << "id" << int(FieldType::AutoInc) << 0;
        QTest::newRow("varchar") << "FIO" << int(FieldType::Text) << 100;
        QTest::newRow("integer") << "Status" << int(FieldType::Integer) << 0;
        QTest::newRow("yesno") << "Del" << int(FieldType::Boolean) << 0;
        QTest::newRow("datetime") << "Born" << int(FieldType::DateTime) << 0;
        QTest::newRow("double") << "Weight" << int(FieldType::Float) << 0;
        QTest::newRow("currency") << "Salary" << int(FieldType::Currency) << 0;
        QTest::newRow("numeric") << "Share" << int(FieldType::BCD) << 10;
        QTest::newRow("text is memo") << "Note" << int(FieldType::Memo) << 0;
        QTest::newRow("bytea") << "Photo" << int(FieldType::Blob) << 0;
        QTest::newRow("smallint") << "Tiny" << int(FieldType::Integer) << 0;
    }
    void fieldTypesFollowDeclaredTypes()
    {
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, size);
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        Query q(connection.get());
        // Columns are declared in lower case but asked here in mixed case, so fieldByName must
        // ignore letter case; the table name is written in brackets.
        q.setSql(QStringLiteral("select * from [hl_People] order by id"));
        q.open();
        Field &f = q.fieldByName(column);
        QCOMPARE(int(f.type()), type);
        QCOMPARE(f.size(), size);
    }

    void valuesAndExpressionsReadAsOnTheFile()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        Query q(connection.get());
        // Computed columns take their types from their expressions: integer times 2 is Integer, a
        // double divided by 2 is Float, || gives Text and = gives Boolean.
        q.setSql(QStringLiteral(
            "select P.FIO, P.Born, P.Weight, P.Salary, P.Del, P.Note, P.id * 2 AS Twice, "
            "P.Weight / 2 AS Half, P.FIO || '!' AS Shout, P.id = 1 AS IsFirst, "
            "timestamp '2024-01-01 12:00:00' AS Moment from hl_People AS P order by P.id"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fieldByName(QStringLiteral("FIO")).asString(), QStringLiteral("Иванов"));
        // The 45292.5 stored in born must read as noon on 1 January 2024, the same moment as the
        // timestamp literal in Moment.
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime(),
                 QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        QCOMPARE(q.fieldByName(QStringLiteral("Salary")).asFloat(), 100.25);
        QCOMPARE(q.fieldByName(QStringLiteral("Del")).asBoolean(), false);
        QCOMPARE(int(q.fieldByName(QStringLiteral("Twice")).type()), int(FieldType::Integer));
        QCOMPARE(int(q.fieldByName(QStringLiteral("Half")).type()), int(FieldType::Float));
        QCOMPARE(int(q.fieldByName(QStringLiteral("Shout")).type()), int(FieldType::Text));
        QCOMPARE(int(q.fieldByName(QStringLiteral("IsFirst")).type()), int(FieldType::Boolean));
        // Through asInteger, a true comparison reads as -1 and a false one as 0.
        QCOMPARE(q.fieldByName(QStringLiteral("IsFirst")).asInteger(), -1);
        QCOMPARE(q.fieldByName(QStringLiteral("Moment")).asDateTime(),
                 QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        q.next();
        // Nulls read as 0, "" and the zero date.
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime(), zeroDate());
        QCOMPARE(q.fieldByName(QStringLiteral("Weight")).asFloat(), 0.0);
        QCOMPARE(q.fieldByName(QStringLiteral("Note")).asString(), QString());
        QCOMPARE(q.fieldByName(QStringLiteral("IsFirst")).asInteger(), 0);
    }

    // The server answers unquoted names in lower case; the program knows them as the table
    // declares them or as the text writes an alias, like the embedded file answers them.
    void columnNamesAreSpelledAsOnTheFile()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = database.connect();
        runServerScript(*connection, testsupport::serverSchemaFile(QStringLiteral("types.sql")));
        // The create text is written in the embedded engine's form, with AUTOINCREMENT and BOOLEAN
        // DEFAULT 0, and must run as given; FIO and DateOut are declared in mixed case.
        connection->execute(QStringLiteral(
            "create table hl_Thing (id INTEGER PRIMARY KEY AUTOINCREMENT, FIO VARCHAR(20), "
            "DateOut DATETIME, Del BOOLEAN DEFAULT 0); insert into hl_Thing (FIO) values ('x')"));
        Query q(connection.get());
        // T.ID must come back as id, spelled as declared rather than as written. The bracketed
        // alias keeps its @ and its case, and Gone and NextDay keep the alias spelling.
        q.setSql(QStringLiteral("select T.*, T.ID, T.fio AS [Who@CNT], T.Del AS Gone, "
                                "T.DateOut + 1 AS NextDay from hl_Thing AS T"));
        q.open();
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i).name();
        QCOMPARE(names,
                 QStringList({"id", "FIO", "DateOut", "Del", "id", "Who@CNT", "Gone", "NextDay"}));
        // A union's columns have no table: they read as some table declares them.
        Query both(connection.get());
        both.setSql(QStringLiteral("select * from hl_Thing union all select * from hl_Thing"));
        both.open();
        QStringList unionNames;
        for (int i = 0; i < both.fieldCount(); ++i)
            unionNames << both.field(i).name();
        QCOMPARE(unionNames, QStringList({"id", "FIO", "DateOut", "Del"}));
        // Declared DATETIME and BOOLEAN columns must read as DateTime and Boolean.
        QCOMPARE(int(q.fieldByName(QStringLiteral("DateOut")).type()), int(FieldType::DateTime));
        QCOMPARE(int(q.fieldByName(QStringLiteral("Del")).type()), int(FieldType::Boolean));
    }

    // Values travel as parameters: nothing in them is ever read as SQL.
    void parametersAreServerParameters()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        // The value holds a quote, a double quote, a semicolon, a comment marker and placeholders
        // in three styles; none of them may act as SQL or as a parameter.
        const QString nasty = QStringLiteral("O'Brien\"; drop table hl_people; -- $1 :fio ?");
        QByteArray bytes;
        // Each byte value from 0 to 255 once, so the bytea round trip can be checked for loss.
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
        Query insert(connection.get());
        // :fio appears twice and must bind both times. The '::text' sits inside a string literal,
        // and :status::integer is a parameter followed by a cast, so neither :: may be taken for a
        // parameter name.
        insert.setSql(QStringLiteral("insert into hl_People (FIO, Adress, Born, Weight, Photo, "
                                     "Status) values (:fio, :fio || '::text', :born, :w, :photo, "
                                     ":status::integer + 1)"));
        insert.setParam(QStringLiteral("fio"), nasty);
        insert.setParam(QStringLiteral("born"), QDate(2024, 2, 29));
        insert.setParam(QStringLiteral("w"), 0.1);
        insert.setParam(QStringLiteral("photo"), bytes);
        insert.setParam(QStringLiteral("status"), 41);
        QCOMPARE(insert.execSql(), 1);

        Query q(connection.get());
        q.setSql(QStringLiteral("select * from hl_People where FIO = :fio and Born = :born"));
        q.setParam(QStringLiteral("fio"), nasty);
        q.setParam(QStringLiteral("born"), QDate(2024, 2, 29));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("FIO")).asString(), nasty);
        QCOMPARE(q.fieldByName(QStringLiteral("Adress")).asString(), nasty + "::text");
        QCOMPARE(q.fieldByName(QStringLiteral("Born")).asDateTime().date(), QDate(2024, 2, 29));
        QCOMPARE(q.fieldByName(QStringLiteral("Weight")).asFloat(), 0.1);
        QCOMPARE(q.fieldByName(QStringLiteral("Photo")).asBytes(), bytes);
        // 41 bound, plus the 1 the server adds, gives 42.
        QCOMPARE(q.fieldByName(QStringLiteral("Status")).asInteger(), 42);
        // Two seed rows plus the one insert give 3, which also shows that the drop table inside
        // the value never ran.
        QCOMPARE(testsupport::scalar(*connection, QStringLiteral("select count(*) from hl_People"))
                     .toInt(),
                 3);
    }

    // Edit, insert, post and resync through "Unique Table" of a joined statement.
    void editsReachTheUniqueTable()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        Query q(connection.get());
        q.setSql(QStringLiteral("select B.id, B.Name, B.People_ID, P.FIO from hl_Books AS B "
                                "left join hl_People AS P on P.id = B.People_ID order by B.id"));
        q.open();
        // Set after open: edits go to hl_Books alone, and after each post the resync command runs
        // with the row's key for ? to reload the joined FIO.
        q.setDynamicProperty(QStringLiteral("Unique Table"), QStringLiteral("[hl_Books]"));
        q.setDynamicProperty(QStringLiteral("Resync Command"),
                             QStringLiteral("select B.id, B.Name, B.People_ID, P.FIO from "
                                            "hl_Books AS B left join hl_People AS P on P.id = "
                                            "B.People_ID where B.id = ?"));
        // Goes to book 2, the one seeded without an owner.
        q.locate(2);
        q.edit();
        q.setValue(QStringLiteral("People_ID"), 2);
        q.post();
        // The resync command brought the joined name of the new owner.
        QCOMPARE(q.fieldByName(QStringLiteral("FIO")).asString(), QStringLiteral("Петров"));

        // The new row gets id 3 from the serial column, read back after post together with the
        // owner's name.
        q.insert();
        q.setValue(QStringLiteral("Name"), QStringLiteral("Новая"));
        q.setValue(QStringLiteral("People_ID"), 1);
        q.post();
        QCOMPARE(q.fieldByName(QStringLiteral("id")).asInteger(), 3);
        QCOMPARE(q.fieldByName(QStringLiteral("FIO")).asString(), QStringLiteral("Иванов"));

        // Another session changes the row; resync reads it again.
        auto other = database.connect();
        other->execute(QStringLiteral("update hl_Books set Name = 'Другая' where id = 3"));
        // resync reloads the current row from the server and picks up the other session's
        // committed name.
        q.resync();
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Другая"));

        // A separate query confirms that the edit reached the table and not just the loaded row.
        Query check(connection.get());
        check.setSql(QStringLiteral("select People_ID from hl_Books where id = 2"));
        check.open();
        QCOMPARE(check.field(0).asInteger(), 2);
    }

    void errorsCarryTheServerMessageAndState_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("kind");
        // Each case names its five-character SQLSTATE; only the unique violation has a kind of its
        // own.
        QTest::newRow("unique violation") << "insert into hl_Books (Name) values ('Стихи')"
                                          << "23505" << int(DbErrorKind::UniqueViolation);
        QTest::newRow("syntax") << "selec 1"
                                << "42601" << int(DbErrorKind::Other);
        QTest::newRow("missing table") << "select * from no_such_table"
                                       << "42P01" << int(DbErrorKind::Other);
        QTest::newRow("bad date") << "select CDate('31.02.2024')"
                                  << "22007" << int(DbErrorKind::Other);
    }
    void errorsCarryTheServerMessageAndState()
    {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(int, kind);
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        try {
            connection->execute(sql);
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.sqlState(), state);
            QCOMPARE(int(error.kind()), kind);
            QVERIFY2(error.message().contains(state), qPrintable(error.message()));
        }
        // The connection goes on working.
        QCOMPARE(testsupport::scalar(*connection, QStringLiteral("select 1 + 1")).toInt(), 2);
    }

    void aTransactionRollsBackOnTheServer()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        {
            // The transaction is never committed, so leaving the block must roll back the delete
            // and leave both seeded books.
            Transaction transaction(*connection);
            QVERIFY(connection->inTransaction());
            connection->execute(QStringLiteral("delete from hl_Books"));
        }
        QVERIFY(!connection->inTransaction());
        QCOMPARE(testsupport::scalar(*connection, QStringLiteral("select count(*) from hl_Books"))
                     .toInt(),
                 2);
    }

    // A write that meets a row another session holds fails after the wait instead of blocking
    // the window for good; the connection stays usable.
    void aHeldRowEndsTheWaitWithTheReason()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto holder = withSchema(database);
        auto waiter = database.connect();
        // Declared after both connections, holding is destroyed first and ends its transaction
        // while holder is still open; until then it keeps row 1 locked for the waiter's update.
        Transaction holding(*holder);
        holder->execute(QStringLiteral("update hl_Books set Name = 'занято' where id = 1"));
        try {
            waiter->execute(QStringLiteral("update hl_Books set Name = 'ждёт' where id = 1"));
            QFAIL("the held row was written");
        } catch (const DbError &error) {
            // 55P03 is the server's lock-not-available state.
            QCOMPARE(error.sqlState(), QStringLiteral("55P03"));
            QVERIFY(!error.message().isEmpty());
        }
        // The failed statement leaves the waiter outside any transaction and still able to read;
        // the holder's uncommitted change does not alter the count.
        QVERIFY(!waiter->inTransaction());
        QCOMPARE(
            testsupport::scalar(*waiter, QStringLiteral("select count(*) from hl_Books")).toInt(),
            2);
    }

    // The memory bound below allows 48 bytes per row on average, 9600000 bytes for the 200000 rows
    // of three columns.
    void aLargeResultLoadsRowByRow()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = database.connect();
        Query q(connection.get());
        // generate_series gives 200000 rows, each with an integer, a text and a numeric from n /
        // 3.0.
        q.setSql(QStringLiteral("select n AS id, 'row ' || n AS Name, n / 3.0 AS Part "
                                "from generate_series(1, 200000) AS n order by n"));
        q.open();
        QCOMPARE(q.recordCount(), 200000);
        // Record numbers start at 0, so 199999 is the last row, id 200000.
        q.setRecNo(199999);
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("row 200000"));
        QCOMPARE(q.fieldByName(QStringLiteral("id")).asInteger(), 200000);
        // The compact store: far less than a copy of each value as a separate object.
        QVERIFY2(q.memoryUsed() < 200000 * 48, qPrintable(QString::number(q.memoryUsed())));
    }

    void aDroppedConnectionIsReported()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster);
        auto connection = withSchema(database);
        // The server's process id for this session, so the cluster's admin connection can end
        // exactly this one.
        const int pid =
            testsupport::scalar(*connection, QStringLiteral("select pg_backend_pid()")).toInt();
        cluster->admin(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        Query q(connection.get());
        q.setSql(QStringLiteral("select * from hl_Books"));
        try {
            q.open();
            QFAIL("no error");
        } catch (const DbError &error) {
            // The next use of the killed session must report ConnectionLost, and the query must
            // stay closed.
            QCOMPARE(int(error.kind()), int(DbErrorKind::ConnectionLost));
            QVERIFY(!error.message().isEmpty());
        }
        QVERIFY(!q.isOpen());
    }
};
LUMBREL_TEST(TestPgDriver)
#include "tst_pgdriver.moc"
