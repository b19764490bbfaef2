#pragma once

struct sqlite3;

namespace db {

// Registers on a connection the Jet functions the generated texts use (SWITCH, CDate, Date,
// Now, Year, Month, Day, Int, IsNull, Nz, DateAdd, DateDiff) and a LIKE that ignores letter
// case for all of Unicode, and _GetRightForObject(object id, user id), the user's level on
// an object (2 when _Right_Objects has no row for the pair). Returns the engine's result code.
int registerJetFunctions(sqlite3 *db);

} // namespace db
