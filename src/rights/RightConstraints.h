#pragma once
#include "meta/ResultIDs.h"
#include "shell/ConnectInfo.h"

#include <QString>

namespace db {
class Connection;
}

// What the current user may do with one dictionary, register or lookup: the object level,
// the level on a named rights object with the row condition it implies, and the saved
// filters that restrict a register's rows.
// Levels: 0 or below nothing may be seen, 1 only the rows _GetRightRows returns (and the
// window is read-only), 2 or above full right.
class TRightConstraints {
public:
    TRightConstraints() = default;
    TRightConstraints(const TRightConstraints &) = delete;
    TRightConstraints &operator=(const TRightConstraints &) = delete;

    void SetConnection(db::Connection *connection) { Connection = connection; }

    // Level and administrator flag of RightsObjectId (nothing when it is -1); with
    // CollectRowIds also the ids of the restricting saved filters (_Right_Objects.RFI).
    void LoadForObject();
    // The object query: columns Level, IsAdmin and RFI, one row per restricting filter.
    static QString ObjectStatement(qint32 objectId, qint32 userId);
    // Level of the named rights object for UserId; an empty name or a user without a row
    // for it keeps the full right, and so does an administrator.
    void LoadForName(const QString &name);
    // The text appended to a statement that already ends inside its WHERE clause:
    // " and 1 = 0" at level 0 or below, the sub-select over _GetRightRows at level 1,
    // nothing at level 2 or above. alias is the bracketed table alias, or empty.
    QString RowCondition(const QString &alias = QString()) const;

    qint32 RightsObjectId = -1;
    qint32 ObjectLevel = 0;
    qint32 NamedLevel = 2;
    TResultIDs RowIds;
    bool IsAdmin = false;
    QString RightName;
    bool CollectRowIds = false;
    db::Connection *Connection = nullptr; // not owned
    // The user the levels are asked for; the owner sets it from the user context.
    qint32 UserId = ConnectInfo.UserId; // the logged-in user unless the owner sets another
};
