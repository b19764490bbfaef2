/*
 * Runs the rights queries behind TRightConstraints and turns the named level into WHERE text.
 * LoadForObject sets IsAdmin, ObjectLevel and RowIds from the rows of ObjectStatement. LoadForName
 * sets NamedLevel, which RowCondition reads. LoadForName's administrator override uses the IsAdmin
 * that an earlier LoadForObject left, so it takes effect only after that call.
 */
#include "RightConstraints.h"

#include "meta/SqlText.h"
#include "platform/db/Query.h"

// The ids go in as decimal text. With objectId 5 and userId 7 the statement ends "on u.id = 7)
// left join _Right_Objects AS ro on (ro.object_id = 5 and ro.user_id = 7)".
QString TRightConstraints::ObjectStatement(qint32 objectId, qint32 userId)
{
    // Every object is granted in full (level 2); the administrator flag is the user's own
    // and each restricting saved filter of the user on the object gives a row. There is
    // always one row, so an unknown user still reads level 2, as a non-administrator.
    const QString object = QString::number(objectId);
    const QString user = QString::number(userId);
    return QStringLiteral("select 2 AS [Level], IIF(u.IsAdmin <> 0, 1, 0) AS IsAdmin, "
                          "ro.RFI AS RFI from ((select 1 AS One) AS k left join _users AS u "
                          "on u.id = ") +
           user + QStringLiteral(") left join _Right_Objects AS ro on (ro.object_id = ") + object +
           QStringLiteral(" and ro.user_id = ") + user + QStringLiteral(")");
}

void TRightConstraints::LoadForObject()
{
    // Without a rights object the earlier level, flag and ids are kept, because the reset below is
    // skipped.
    if (RightsObjectId == -1)
        return;
    IsAdmin = false;
    ObjectLevel = 0;
    RowIds.Clear();
    db::Query query(Connection);
    query.setParamCheck(false);
    query.setSql(ObjectStatement(RightsObjectId, UserId));
    query.open();
    if (!query.isEmpty()) {
        query.first();
        ObjectLevel = qint32(query.fieldByName(QStringLiteral("Level")).asInteger());
        IsAdmin = query.fieldByName(QStringLiteral("IsAdmin")).asInteger() == 1;
        if (IsAdmin)
            ObjectLevel = 2;
        // The cursor already stands on the first row, so every row's RFI is read. The row that the
        // left join leaves without a filter has a null RFI and adds no id.
        if (CollectRowIds) {
            for (; !query.eof(); query.next()) {
                const db::Field &rfi = query.fieldByName(QStringLiteral("RFI"));
                if (!rfi.isNull())
                    RowIds.Add(qint32(rfi.asInteger()));
            }
        }
    }
    query.close();
}

void TRightConstraints::LoadForName(const QString &name)
{
    // These are set before the empty-name return, so an empty name gives full right and
    // RowCondition then appends nothing. When the user has several rows, the first row's level
    // wins.
    NamedLevel = 2;
    RightName = name;
    if (name.isEmpty())
        return;
    const QString user = QString::number(UserId);
    db::Query query(Connection);
    query.setParamCheck(false);
    // The name comes from the window or lookup that asks: quoted, never spliced raw.
    query.setSql(QStringLiteral("select dbo._GetRightForObject(o.id, ") + user +
                 QStringLiteral(" ) Level from _objects o") +
                 QStringLiteral(" join _Right_Objects ro on ro.object_id = o.id") +
                 QStringLiteral(" where Name = ") + QuoteLiteral(name) +
                 QStringLiteral(" and o.del = 0 and user_id = ") + user);
    query.open();
    if (!query.isEmpty()) {
        query.first();
        NamedLevel = qint32(query.fieldByName(QStringLiteral("Level")).asInteger());
        if (IsAdmin)
            NamedLevel = 2;
    }
    query.close();
}

QString TRightConstraints::RowCondition(const QString &alias) const
{
    if (NamedLevel <= 0)
        return QStringLiteral(" and 1 = 0");
    if (NamedLevel == 1) {
        // With alias [t] and UserId 7 this gives " and [t].id in  (select id from
        // dbo._GetRightRows (" followed by the quoted name and ", 7))".
        const QString head = alias.isEmpty()
                                 ? QStringLiteral(" and id in ")
                                 : QStringLiteral(" and ") + alias + QStringLiteral(".id in ");
        return head + QStringLiteral(" (select id from dbo._GetRightRows (") +
               QuoteLiteral(RightName) + QStringLiteral(", ") + QString::number(UserId) +
               QStringLiteral("))");
    }
    return {};
}
