#pragma once
#include <QString>

namespace db {

// The one rule by which logins are compared everywhere (the provider's password check, the
// identification after connecting, the choice of a user): without regard to letter case, for
// all of Unicode, folding each character as the LIKE of the SQLite provider does. A login
// names the first `_users` row, by id, whose Login is the same login.
bool sameLogin(const QString &a, const QString &b);

} // namespace db
