#pragma once
#include <QString>

class TMetaTable;

// The browse statement of a dictionary over its main table: every stored column, the
// captions of links and selectors, the calculated columns, live rows only. The history
// variant reads the "_History" twin of the table, all versions, with who created and who
// last changed each. Empty without a main table or when its caption is empty.
QString DictionarySQL(const TMetaTable *mainTable, bool history);

// The clause that ends a browse statement once every condition is in: rows by key, so both
// engines list them alike (a server otherwise returns a changed row after the others).
QString DictionaryRowOrder(const TMetaTable *mainTable);
