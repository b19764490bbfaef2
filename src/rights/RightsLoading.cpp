// Kept apart from the checks so that windows using the checker do not pull in the data layer.
#include "RightChecker.h"
#include "platform/db/Query.h"

#include <QStringList>

void TRightChecker::LoadRights(db::Query &query, int userId)
{
    // Read first, keep afterwards: a failure leaves the checker as it was for the caller to
    // fall back on.
    query.close();
    // The id is an integer, so the decimal text cannot change the statement.
    query.setSql(QStringLiteral("select IsAdmin from _users where id = %1").arg(userId));
    query.open();
    const bool isAdmin =
        !query.isEmpty() && query.fieldByName(QStringLiteral("IsAdmin")).asBoolean();
    query.close();

    query.setSqlLines({QStringLiteral("select ObjectsTypes_id, Name, LocalName, 2 AS [Level]"),
                       QStringLiteral("from _objects o"),
                       QStringLiteral("where o.del = 0 and o.ObjectsTypes_id not in (2,3,8,9)")});
    query.open();
    std::vector<TUserRight> rights;
    for (query.first(); !query.eof(); query.next()) {
        TUserRight right;
        right.Name = query.fieldByName(QStringLiteral("Name")).asString();
        right.LocalName = query.fieldByName(QStringLiteral("LocalName")).asString();
        right.Level = int(query.fieldByName(QStringLiteral("Level")).asInteger());
        right.ObjectTypeId = int(query.fieldByName(QStringLiteral("ObjectsTypes_id")).asInteger());
        rights.push_back(right);
    }
    query.close();
    IsAdmin = isAdmin;
    Rights.insert(Rights.end(), rights.begin(), rights.end());
}
