#pragma once
#include <QString>
#include <vector>

namespace db {
class Query;
}

// One rights object the user may act on.
struct TUserRight {
    QString Name;
    QString LocalName;
    int ObjectTypeId = 0;
    int Level = 0; // 0: no right
};

// The user's administrator flag and the list of objects the user holds a right on, loaded
// once after login.
class TRightChecker {
public:
    // Reads the flag of `userId` and appends every live object of the kinds that carry
    // rights; the list is not cleared first. Database errors propagate as db::DbError and
    // leave the flag and the list unchanged.
    void LoadRights(db::Query &query, int userId);

    // True when an action guarded by the object (kind, name or local name) stays usable.
    bool HasRight(int kind, const QString &name, const QString &localName) const;

    bool IsAdmin = false;
    std::vector<TUserRight> Rights;
};
