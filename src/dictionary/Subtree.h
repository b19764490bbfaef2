#pragma once
#include <QString>
#include <QtGlobal>

namespace db {
class Connection;
}

// Walks of a hierarchical table over its Parent_ID column. Each id is visited once, so a
// Parent_ID cycle in the data ends the walk instead of looping. They run in whatever
// transaction the caller has open.

// Sets Del of every row below rootId (not the root itself) to deleted, level by level,
// leaving Editor and DateEdit alone. Returns how many rows were marked.
int MarkSubtreeDeleted(db::Connection &connection, const QString &tableName, qint64 rootId,
                       bool deleted);

// Whether rowId is ancestorId itself or lies below it, following Parent_ID upwards.
bool IsInSubtree(db::Connection &connection, const QString &tableName, qint64 ancestorId,
                 qint64 rowId);
