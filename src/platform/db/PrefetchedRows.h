#pragma once
#include "Driver.h"
#include "RowStore.h"

#include <QString>
#include <vector>

namespace db {

// The rows and columns of one statement, read ahead of the query that opens it.
struct PrefetchedRows {
    QString sql; // the query's text, as set
    RowStore rows;
    std::vector<ColumnInfo> columns;
};

} // namespace db
