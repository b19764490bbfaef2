#pragma once
#include <QString>

// The catalogue statements that load a register: its row with the user's right, its
// tables, the columns of its tables and of its selectors' tables.
namespace registersql {

// The register named by caption (already trimmed; quoted here as a literal).
QString RegisterStatement(const QString &caption, int userId);
QString TablesStatement(qint32 registerId);
// Columns of every register table with the register's visibility, order and status, and
// the user's own filter visibility (SV).
QString ColumnsStatement(qint32 registerId, int userId);
QString SelectorColumnsStatement(qint32 registerId);
QString SelectorTablesStatement(qint32 selectorId);

} // namespace registersql
