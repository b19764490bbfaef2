#pragma once
#include <QtGlobal>

namespace db {
class Connection;
}

// Copies the row with id rowId of the table whose catalogue object is objectId into that
// table's "_history" twin, naming the table's columns (the twin may have more). Nothing
// happens when the object, the table or its twin does not exist. Runs in whatever
// transaction the caller has open, so that the copy and the change that follows commit or
// roll back together; it opens none itself. Database errors propagate as db::DbError.
void CopyToHistory(db::Connection &connection, qint32 objectId, qint64 rowId);
