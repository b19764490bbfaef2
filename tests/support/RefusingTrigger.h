#pragma once
// A table that refuses some writes with the engine's own error, on either engine: the way to
// make a post, an insert or a delete fail half-way through.
#include "PgCluster.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"

namespace testsupport {

// A trigger named name before `event` ("insert", "update", "update of Del") on table, raising
// message when condition holds; condition reads the new row as "new.Column" on both engines.
inline void refuseWrites(db::Connection &connection, const QString &name, const QString &table,
                         const QString &event, const QString &condition, const QString &message)
{
    const QString quoted = QLatin1Char('\'') +
                           QString(message).replace(QStringLiteral("'"), QStringLiteral("''")) +
                           QLatin1Char('\'');
    if (!testEngineIsServer()) {
        connection.execute(QStringLiteral("create trigger %1 before %2 on %3 when %4 begin "
                                          "select raise(abort, %5); end")
                               .arg(name, event, table, condition, quoted));
        return;
    }
    runServerScript(connection,
                    QStringLiteral("create function %1() returns trigger language plpgsql as $$ "
                                   "begin if %4 then raise exception %5; end if; return new; "
                                   "end $$; create trigger %1 before %2 on %3 for each row "
                                   "execute function %1()")
                        .arg(name, event, table, condition, quoted));
}

} // namespace testsupport
