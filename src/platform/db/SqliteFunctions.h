#pragma once

struct sqlite3;

namespace db {

// Registers on a connection the Jet functions the generated texts use (SWITCH, CDate, Date,
// Now, Year, Month, Day, Int, IsNull, Nz, DateAdd, DateDiff) and a LIKE that ignores letter
// case for all of Unicode. Returns the engine's result code.
int registerJetFunctions(sqlite3 *db);

} // namespace db
