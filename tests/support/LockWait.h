#pragma once
// Tells a test the moment a connection meets another writer's lock. The first busy call
// reports and hands the waiting back to the connection's own busy timeout, so what the test
// then proves is the driver's waiting, not a handler of the test's.
#include "platform/db/Connection.h"
#include "platform/db/SqliteDriver.h"

#include <chrono>
#include <future>
#include <sqlite3.h>

namespace testsupport {

class LockWaitReport {
public:
    // Made on an open connection, before the thread that will use it starts.
    explicit LockWaitReport(db::Connection &connection)
        : m_db(static_cast<db::SqliteDriver *>(connection.driver())->handle())
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA busy_timeout", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            m_timeoutMs = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_busy_handler(m_db, &LockWaitReport::busy, this);
    }
    ~LockWaitReport()
    {
        if (!m_handedBack)
            sqlite3_busy_timeout(m_db, m_timeoutMs);
    }
    LockWaitReport(const LockWaitReport &) = delete;
    LockWaitReport &operator=(const LockWaitReport &) = delete;

    // The connection's own busy timeout, which does the waiting after the report.
    int timeoutMs() const { return m_timeoutMs; }

    // True once the connection waits on a lock; false if it never did within a long time.
    bool waitForIt()
    {
        return m_future.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

private:
    static int busy(void *self, int)
    {
        auto *me = static_cast<LockWaitReport *>(self);
        sqlite3_busy_timeout(me->m_db, me->m_timeoutMs);
        me->m_handedBack = true;
        me->m_reported.set_value();
        return 1; // try again, from now on under the connection's own timeout
    }

    sqlite3 *m_db;
    int m_timeoutMs = 0;
    bool m_handedBack = false;
    std::promise<void> m_reported;
    std::future<void> m_future = m_reported.get_future();
};

} // namespace testsupport
