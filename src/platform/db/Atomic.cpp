/*
 * Helpers for retryOnConflict: a growing, randomised pause between attempts, and the error raised
 * once every attempt ended in a conflict.
 */
#include "Atomic.h"

#include <QRandomGenerator>
#include <QThread>

namespace db::atomic_detail {

void pauseBeforeAttempt(int attempt)
{
    // 10, 20, 40 ms and up to half as much again.
    const int base = 10 << qBound(0, attempt - 1, 6);
    // Attempt 1 sleeps 10 to 15 ms and attempt 3 sleeps 40 to 60 ms; the bound stops the base at
    // 640 ms.
    QThread::msleep(ulong(base + QRandomGenerator::global()->bounded(base / 2 + 1)));
}

DbError conflictGaveUp(const DbError &last)
{
    return DbError(QStringLiteral("Изменение не записано: другой пользователь в это же время "
                                  "изменял те же данные. Повторите действие.\n") +
                       last.message(),
                   last.kind(), last.sqlState());
}

} // namespace db::atomic_detail
