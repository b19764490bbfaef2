#pragma once
// A copy of the server catalogue logged in as user 1, with a few books and people, and two
// ways for the server to fail the windows: a trigger that gives up the first N writes of a
// table with a chosen SQLSTATE (as the server does on a serialisation failure or a
// deadlock), counting its calls in a sequence, which no rollback takes back; and the end of
// the connection's server process.
#include "PgCluster.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "dictionary/Dictionary.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DialogRunner.h"
#include "shell/ConnectInfo.h"

#include <QLocale>
#include <memory>

namespace faulttest {

inline const char *catalogueSql = R"(
insert into hl_Category (id, Name) values (1, 'Роман'), (2, 'Поэзия');
insert into hl_People (id, FIO) values (1, 'Иванов'), (2, 'Петров'), (7, 'Сидоров');
insert into hl_Books (id, ID_Category, Name, Autor) values
  (1, 1, 'Война и мир', 'Толстой'), (2, 1, 'Анна Каренина', 'Толстой'),
  (3, 2, 'Стихи', 'Пушкин'), (4, 2, 'Онегин', 'Пушкин'), (5, NULL, 'Справочник', 'Даль');
)";

inline const char *conflictSql = R"(
create sequence test_conflict_calls;
create table test_conflict (failures integer not null, state char(5) not null);
insert into test_conflict values (0, '40001');
create function test_conflict() returns trigger language plpgsql as $$
declare
  c test_conflict%rowtype;
begin
  select * into c from test_conflict;
  if nextval('test_conflict_calls') <= c.failures then
    raise exception 'could not serialize access (test)' using errcode = c.state;
  end if;
  if tg_op = 'DELETE' then
    return old;
  end if;
  return new;
end $$;
)";

struct Session {
    testsupport::PgCluster *cluster;
    testsupport::PgDatabase database;
    db::Connection connection;
    testsupport::RecordingMessages messages;

    explicit Session(testsupport::PgCluster *c) : cluster(c), database(c, true)
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        connection.setConnectionString(database.connectionString());
        connection.open();
        connection.execute(QString::fromUtf8(catalogueSql));
        testsupport::runServerScript(connection, QString::fromUtf8(conflictSql));
        ConnectInfo.Connection = &connection;
        ConnectInfo.UserId = 1;
        ConnectInfo.Login = QStringLiteral("admin");
    }
    ~Session()
    {
        setDialogHandler({});
        ConnectInfo.Connection = nullptr;
        ConnectInfo.UserId = -1;
        ConnectInfo.Login.clear();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    QVariant scalar(const QString &sql) { return testsupport::scalar(connection, sql); }

    // The people dictionary opened as its browser opens it, on the person with id; null
    // when there is no such person.
    db::Query *openPeople(TDictionary &dictionary, qint64 id)
    {
        dictionary.SetConnection(&connection);
        dictionary.UserId = 1;
        dictionary.Load(QStringLiteral("Люди"));
        db::Query *query = dictionary.OpenQuery(QString(), false);
        return query && query->locate(id) ? query : nullptr;
    }

    // The next `failures` writes of the table fail with the SQLSTATE: at the statement, or
    // at the commit (a deferred trigger) when atCommit.
    void failWrites(const QString &table, int failures,
                    const QString &state = QStringLiteral("40001"), bool atCommit = false)
    {
        testsupport::runServerScript(
            connection,
            QStringLiteral("set client_min_messages = warning;"
                           "update test_conflict set failures = %1, state = '%2';"
                           "select setval('test_conflict_calls', 1, false);"
                           "drop trigger if exists test_conflict on %3;")
                    .arg(failures)
                    .arg(state, table) +
                (atCommit ? QStringLiteral("create constraint trigger test_conflict after insert "
                                           "or update or delete on %1 deferrable initially "
                                           "deferred for each row execute function "
                                           "test_conflict()")
                          : QStringLiteral("create trigger test_conflict before insert or update "
                                           "or delete on %1 for each row execute function "
                                           "test_conflict()"))
                    .arg(table));
    }
    // How often the trigger ran since failWrites; no rollback undoes the count.
    int triggerCalls()
    {
        return scalar(QStringLiteral("select case when is_called then last_value else 0 end "
                                     "from test_conflict_calls"))
            .toInt();
    }

    // Ends the server process of the connection and waits until it is gone; the connection
    // learns of it with its next statement.
    void dropConnection()
    {
        const qint64 pid = scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        cluster->admin(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid),
                       database.name());
    }
    // Another client changes the catalogue.
    void elsewhere(const QString &sql) { cluster->admin(sql, database.name()); }
};

inline const QString lostConnection = QStringLiteral("Соединение с сервером базы данных потеряно");

} // namespace faulttest
