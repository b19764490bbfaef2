// The catalogue on the server: the same tables and rows as the file, the server functions the
// texts call, and the rules the database keeps itself.
#include "PgCluster.h"
#include "TestDatabase.h"
#include "TestRunner.h"
#include "dictionary/History.h"
#include "home/Lending.h"
#include "platform/db/DbError.h"
#include "platform/db/JetDate.h"
#include "platform/db/Query.h"

#include <QUuid>
#include <QtTest>
#include <array>
#include <barrier>
#include <sqlite3.h>
#include <thread>

using namespace db;
using testsupport::PgDatabase;

namespace {

// Returns column 0 of every row, keeping nulls as the field gives them. No DbError is caught here,
// so a failing query fails the calling test.
QList<QVariant> column(Connection &connection, const QString &sql)
{
    Query q(&connection);
    q.setParamCheck(false);
    q.setSql(sql);
    q.open();
    QList<QVariant> values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(0).value();
    return values;
}

// Server logins made for one test and dropped after it (after its database).
class Logins {
public:
    explicit Logins(testsupport::PgCluster *cluster) : m_cluster(cluster) {}
    // Drops each role made by make, ignoring errors so that one failed drop neither skips the rest
    // nor throws out of the destructor.
    ~Logins()
    {
        for (const QString &name : m_names) {
            try {
                m_cluster->admin(QStringLiteral("DROP ROLE IF EXISTS ") + name);
            } catch (const DbError &) {
            }
        }
    }
    // Builds a name from "u_" and the first 12 hex digits of a random UUID, so roles from
    // different runs do not clash. Creates the role as a login inside lumbrel_users and records it
    // for the destructor.
    QString make(const QString &password)
    {
        const QString name =
            QStringLiteral("u_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_cluster->admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE lumbrel_users")
                             .arg(name, password));
        m_names << name;
        return name;
    }

private:
    testsupport::PgCluster *m_cluster;
    QStringList m_names;
};

} // namespace

class TestServerSchema : public QObject {
    Q_OBJECT
private slots:
    // Every table of the file is on the server with the same columns and rows.
    void sameTablesAndRowsAsTheFile()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto server = database.connect();
        sqlite3 *file = nullptr;
        // Opens the test database file read-only, so the comparison cannot change it.
        QCOMPARE(sqlite3_open_v2(LUMBREL_TEST_DB, &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *tables = nullptr;
        // Lists the file's user tables in name order, skipping SQLite's internal sqlite% tables.
        sqlite3_prepare_v2(file,
                           "select name from sqlite_master where type = 'table' and name not "
                           "like 'sqlite%' order by name",
                           -1, &tables, nullptr);
        int checked = 0;
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const QString table =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
            QStringList fileColumns;
            sqlite3_stmt *info = nullptr;
            const QByteArray pragma =
                "select name from pragma_table_info('" + table.toUtf8() + "') order by cid";
            sqlite3_prepare_v2(file, pragma.constData(), -1, &info, nullptr);
            while (sqlite3_step(info) == SQLITE_ROW)
                fileColumns << QString::fromUtf8(
                                   reinterpret_cast<const char *>(sqlite3_column_text(info, 0)))
                                   .toLower();
            sqlite3_finalize(info);
            const QByteArray count = "select count(*) from \"" + table.toUtf8() + "\"";
            sqlite3_stmt *rows = nullptr;
            sqlite3_prepare_v2(file, count.constData(), -1, &rows, nullptr);
            sqlite3_step(rows);
            const qint64 fileRows = sqlite3_column_int64(rows, 0);
            sqlite3_finalize(rows);

            QStringList serverColumns;
            for (const QVariant &name :
                 column(*server, QStringLiteral("select column_name from "
                                                "information_schema.columns where table_name = "
                                                "'%1' order by ordinal_position")
                                     .arg(table.toLower())))
                serverColumns << name.toString();
            QCOMPARE(serverColumns, fileColumns);
            QCOMPARE(testsupport::scalar(*server, QStringLiteral("select count(*) from ") + table)
                         .toLongLong(),
                     fileRows);
            ++checked;
        }
        sqlite3_finalize(tables);
        sqlite3_close(file);
        // Requires more than 20 tables so that an empty or wrong file cannot pass by checking
        // nothing.
        QVERIFY(checked > 20);
    }

    // _GetUsers(): an administrator may act as every user, anyone else only as themselves.
    void usersALoginMayActAs()
    {
        LUMBREL_REQUIRE_PG(cluster);
        Logins logins(cluster);
        const QString admin = logins.make(QStringLiteral("a-pw"));
        const QString plain = logins.make(QStringLiteral("p-pw"));
        const QString stranger = logins.make(QStringLiteral("s-pw"));
        PgDatabase database(cluster, true);
        auto owner = database.connect();
        // Row 10 is the administrator (IsAdmin -1), row 11 stores the plain login in upper case,
        // and row 12 is marked deleted. The expected "11" for plain therefore shows that login
        // matching ignores case. "1,10,11" for the administrator includes user 1 already present
        // and leaves out deleted row 12. The stranger has no _users row and gets nothing.
        owner->execute(QStringLiteral("insert into _users (id, Login, IsAdmin, Del) values "
                                      "(10, '%1', -1, 0), (11, '%2', 0, 0), (12, 'gone', 0, -1)")
                           .arg(admin, plain.toUpper()));
        const auto actingAs = [&](const QString &login, const QString &password) {
            Connection connection;
            connection.setConnectionString(
                cluster->tcpConnectionString(database.name(), login, password));
            connection.open();
            QStringList ids;
            for (const QVariant &id :
                 column(connection, QStringLiteral("select id from dbo._GetUsers() order by id")))
                ids << id.toString();
            return ids.join(QLatin1Char(','));
        };
        QCOMPARE(actingAs(admin, QStringLiteral("a-pw")), QStringLiteral("1,10,11"));
        QCOMPARE(actingAs(plain, QStringLiteral("p-pw")), QStringLiteral("11"));
        QCOMPARE(actingAs(stranger, QStringLiteral("s-pw")), QString());
    }

    void rightsFunctions()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto connection = database.connect();
        const QString level = QStringLiteral(
            "select dbo._GetRightForObject(o.id, 1 ) Level from _objects o where o.id = 2533");
        // Before any explicit right is inserted, user 1 gets level 2 on object 2533. The
        // _Right_Objects row then lowers it to 1.
        QCOMPARE(testsupport::scalar(*connection, level).toInt(), 2);
        connection->execute(QStringLiteral(
            "insert into _Right_Objects (object_id, user_id, Level) values (2533, 1, 1);"
            "insert into _Right_Rows (object_id, user_id, row_id) values (2533, 1, 7), "
            "(2533, 1, 9), (2533, 2, 8)"));
        QCOMPARE(testsupport::scalar(*connection, level).toInt(), 1);
        // Only user 1's rows, 7 and 9, come back; row 8 belongs to user 2.
        QCOMPARE(
            column(*connection, QStringLiteral("select id from dbo._GetRightRows ('hl_Books', 1) "
                                               "order by id")),
            QList<QVariant>({7, 9}));
    }

    // The database itself refuses a second open lending of one item.
    void oneOpenLendingPerItem()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto first = database.connect();
        auto second = database.connect();
        const QString give = QStringLiteral(
            "insert into hl_Out (Cat, Object_ID, People_ID, DateOut) values (2533, 1, 1, 45000)");
        // The second insert uses another connection, so the refusal comes from the database across
        // sessions.
        first->execute(give);
        try {
            second->execute(give);
            QFAIL("given twice");
        } catch (const DbError &error) {
            QCOMPARE(int(error.kind()), int(DbErrorKind::UniqueViolation));
            QVERIFY2(home::IsAlreadyGivenError(error), qPrintable(error.message()));
        }
        // Taken back, the item may go out again; deleted rows do not count.
        second->execute(QStringLiteral("update hl_Out set DateFact = 45001"));
        second->execute(give);
        second->execute(QStringLiteral("update hl_Out set Del = -1 where DateFact is null"));
        // Count trace: the first lending is closed, the second lending is marked deleted, and this
        // third one is accepted. That makes 3 rows, and the second one being deleted is what
        // allowed the third.
        first->execute(give);
        QCOMPARE(testsupport::scalar(*first, QStringLiteral("select count(*) from hl_Out")).toInt(),
                 3);
    }

    // Two users give the same item at the same moment, round after round: exactly one wins.
    void concurrentLendingHasOneWinner()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto setup = database.connect();
        constexpr int rounds = 25;
        // Creates books 1001 to 1025, one per round, so every round contends for a fresh item.
        for (int r = 1; r <= rounds; ++r)
            setup->execute(
                QStringLiteral("insert into hl_Books (id, Name) values (%1, 'b%1')").arg(1000 + r));
        setup->execute(QStringLiteral("insert into hl_People (id, FIO) values (1, 'А'), (2, 'Б')"));
        std::array<std::unique_ptr<Connection>, 2> connections{database.connect(),
                                                               database.connect()};
        std::array<std::array<int, rounds>, 2> won{};
        std::array<QString, 2> failures;
        // Both threads wait here at the start of every round, so their LendItem calls overlap as
        // closely as possible.
        std::barrier start(2);
        auto lend = [&](int who) {
            for (int r = 0; r < rounds; ++r) {
                start.arrive_and_wait();
                try {
                    // Records 1 when LendItem reports that this caller lent the item. The person
                    // id is who + 1, so the two threads lend to people 1 and 2.
                    won[size_t(who)][size_t(r)] =
                        home::LendItem(*connections[size_t(who)], home::KindBooks, 1001 + r,
                                       who + 1, QDate(2024, 3, 1))
                            ? 1
                            : 0;
                } catch (const DbError &error) {
                    // Errors are collected as text, not thrown, because an exception cannot leave
                    // the worker thread; they are checked after join.
                    failures[size_t(who)] += error.message() + QLatin1Char('\n');
                }
            }
        };
        std::thread other(lend, 1);
        lend(0);
        other.join();
        QVERIFY2(failures[0].isEmpty() && failures[1].isEmpty(),
                 qPrintable(failures[0] + failures[1]));
        // In every round exactly one of the two calls succeeded.
        for (int r = 0; r < rounds; ++r)
            QCOMPARE(won[0][size_t(r)] + won[1][size_t(r)], 1);
        // One open lending per book across all rounds, so the loser left no row behind.
        QCOMPARE(testsupport::scalar(*setup, QStringLiteral("select count(*) from hl_Out where "
                                                            "DateFact is null"))
                     .toInt(),
                 rounds);
    }

    // New rows get the local time as a day number; other tools read it as a timestamp.
    void dayNumbersAndTheirTimestamps()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto connection = database.connect();
        connection->execute(QStringLiteral("insert into hl_Books (id, Name) values (70, 'x')"));
        // DateCreate is read as a date-time and turned back into a day number. It must be within
        // one hour (1/24 of a day) of the current local time.
        const double created = toDayNumber(
            testsupport::scalar(*connection,
                                QStringLiteral("select DateCreate from hl_Books where id = 70"))
                .toDateTime());
        QVERIFY(qAbs(created - toDayNumber(QDateTime::currentDateTime())) < 1.0 / 24);
        QCOMPARE(testsupport::scalar(*connection,
                                     QStringLiteral("select to_char(DateCreate, 'YYYY-MM-DD') from "
                                                    "hl_books_dates where id = 70"))
                     .toString(),
                 QDate::currentDate().toString(Qt::ISODate));
        // The key goes on after the id written.
        connection->execute(QStringLiteral("insert into hl_Books (Name) values ('y')"));
        // Expects 71: the generated key continues after the explicitly written id 70.
        QCOMPARE(testsupport::scalar(*connection, QStringLiteral("select max(id) from hl_Books"))
                     .toInt(),
                 71);
    }

    void historyCopyOnTheServer()
    {
        LUMBREL_REQUIRE_PG(cluster);
        PgDatabase database(cluster, true);
        auto connection = database.connect();
        connection->execute(QStringLiteral("insert into hl_Books (id, Name, Del) values (5, "
                                           "'Старое', -1)"));
        // Copying before and after the rename leaves two history rows for id 5. Descending order
        // puts "Старое" before "Новое" because С sorts after Н.
        CopyToHistory(*connection, 2533, 5);
        connection->execute(QStringLiteral("update hl_Books set Name = 'Новое' where id = 5"));
        CopyToHistory(*connection, 2533, 5);
        QCOMPARE(column(*connection, QStringLiteral("select Name from hl_Books_history where "
                                                    "id = 5 order by Name desc")),
                 QList<QVariant>({QStringLiteral("Старое"), QStringLiteral("Новое")}));
        // The first copy was taken while Del was -1, so a minimum of -1 shows that the deleted
        // flag is copied into history.
        QCOMPARE(testsupport::scalar(*connection,
                                     QStringLiteral("select min(Del) from hl_Books_history"))
                     .toInt(),
                 -1);
    }
};
LUMBREL_TEST(TestServerSchema)
#include "tst_serverschema.moc"
