#pragma once
#include <QString>

namespace db {

class Connection;

// The stored name of a table of the catalogue, found without regard to letter case; empty
// when there is none.
QString existingTable(Connection &connection, const QString &name);

} // namespace db
