/*
 * Walks a hierarchical table through Parent_ID in two directions. MarkSubtreeDeleted goes down
 * breadth-first: each level takes one select of the rows whose parent is in the level and one
 * update of the new ids found. IsInSubtree goes up from a row, one select per step, until it
 * reaches the ancestor, a missing parent or an id it has already seen. Both build their statements
 * from the quoted table name.
 */
#include "Subtree.h"

#include "meta/SqlText.h"
#include "platform/db/Query.h"

#include <QSet>
#include <QStringList>

namespace {

// Joins ids with commas for an in (...) list, so {3, 17} gives "3,17". Only numbers are put into
// the text.
QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

} // namespace

int MarkSubtreeDeleted(db::Connection &connection, const QString &tableName, qint64 rootId,
                       bool deleted)
{
    const QString table = QuoteName(tableName);
    // The root starts as visited, so a row whose Parent_ID chain leads back to the root is never
    // marked.
    QSet<qint64> visited{rootId};
    QList<qint64> level{rootId};
    int marked = 0;
    db::Query query(&connection);
    query.setParamCheck(false);
    while (!level.isEmpty()) {
        query.close();
        query.setSql(QStringLiteral("select id, Del from ") + table +
                     QStringLiteral(" where Parent_ID in (") + idList(level) + QStringLiteral(")"));
        query.open();
        QList<qint64> next;
        for (query.first(); !query.eof(); query.next()) {
            const qint64 id = query.value(QStringLiteral("id")).toLongLong();
            // A row reached twice, through a cycle, is kept only the first time.
            if (!visited.contains(id)) {
                visited.insert(id);
                next.append(id);
            }
        }
        query.close();
        // When a level has no new children the walk stops, and no update is built with an empty in
        // () list.
        if (next.isEmpty())
            break;
        db::Query update(&connection);
        update.setSql(QStringLiteral("update ") + table +
                      QStringLiteral(" set Del = :del where id in (") + idList(next) +
                      QStringLiteral(")"));
        // Marking stores -1 and unmarking stores 0.
        update.setParam(QStringLiteral("del"), deleted ? -1 : 0);
        // Counts add up level by level. A root with 2 children that have 3 children each gives 2
        // and then 6, so 8 in all.
        marked += update.execSql();
        // Only rows first seen at this level are searched for children next.
        level = next;
    }
    return marked;
}

bool IsInSubtree(db::Connection &connection, const QString &tableName, qint64 ancestorId,
                 qint64 rowId)
{
    db::Query query(&connection);
    query.setSql(QStringLiteral("select Parent_ID from ") + QuoteName(tableName) +
                 QStringLiteral(" where id = :id"));
    QSet<qint64> visited;
    qint64 id = rowId;
    // An id of 0 or below ends the walk, as does an id seen before. For example, row 12 with
    // parent 5, whose parent is 0: asking about ancestor 5 returns true on the second step.
    while (id > 0 && !visited.contains(id)) {
        if (id == ancestorId)
            return true;
        visited.insert(id);
        query.close();
        query.setParam(QStringLiteral("id"), id);
        query.open();
        // A missing row gives 0, which ends the walk as if it had no parent.
        id = query.isEmpty() ? 0 : query.value(QStringLiteral("Parent_ID")).toLongLong();
    }
    query.close();
    return false;
}
