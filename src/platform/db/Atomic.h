#pragma once
#include "Connection.h"
#include "DbError.h"

#include <type_traits>
#include <utility>

namespace db {

// How often a unit of work runs at most when the server keeps giving it up for a conflict.
constexpr int AtomicAttempts = 4;

namespace atomic_detail {
// The pause before attempt (counted from 1 for the first repeat): short and growing, with a
// little chance in it so that two clients that met once do not meet again in step.
void pauseBeforeAttempt(int attempt);
// The error the user is told when the attempts ran out: what happened, then the engine's own
// message and SQLSTATE.
DbError conflictGaveUp(const DbError &last);
} // namespace atomic_detail

// Runs work, which begins and ends a transaction of its own, again when the server gives
// that transaction up for a serialisation failure or a deadlock (DbErrorKind::Conflict), up
// to AtomicAttempts times in all; then the conflict is raised with a message saying so. Any
// other error is raised at once. Inside a transaction the caller already began, work runs
// once: only the outermost unit may repeat, since rolling back would undo the caller's part
// too.
//
// work must be able to run again from the start: it asks the user nothing, and the state it
// leaves in memory is made again (or undone) on the next run.
template <class Work> auto retryOnConflict(Connection &connection, Work &&work)
{
    if (connection.inTransaction())
        return work();
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DbError &error) {
            if (error.kind() != DbErrorKind::Conflict)
                throw;
            if (attempt >= AtomicAttempts)
                throw atomic_detail::conflictGaveUp(error);
        }
        atomic_detail::pauseBeforeAttempt(attempt);
    }
}

// The writes that must not interleave with another client's: work runs as one transaction,
// committed when it returns, rolled back when it throws, and repeated on a conflict as
// retryOnConflict says. Within a transaction already open, work simply runs in it.
template <class Work> auto runAtomically(Connection &connection, Work &&work)
{
    return retryOnConflict(connection, [&] {
        using Result = std::invoke_result_t<Work &>;
        if (connection.inTransaction())
            return work();
        Transaction transaction(connection);
        if constexpr (std::is_void_v<Result>) {
            work();
            transaction.commit();
        } else {
            Result result = work();
            transaction.commit();
            return result;
        }
    });
}

} // namespace db
