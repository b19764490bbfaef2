/*
 * Runs one SQL query on a worker thread over its own SQLite reader opened on the database file,
 * keeping the rows until take hands them over. Caller and worker meet in a Shared block guarded by
 * its mutex. The worker publishes its reader while reading, stores the rows, sets finished and
 * queues the finished signal to the owner's thread. The destructor stops the worker, interrupts
 * its reader and joins it.
 */
#include "BackgroundRead.h"

#include "Connection.h"
#include "DbError.h"
#include "SqliteDriver.h"

#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

struct BackgroundRead::Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool stopped = false;
    SqliteReader *reader = nullptr; // while the worker reads
    std::unique_ptr<PrefetchedRows> result;
    std::thread worker;
};

// One hook for all reads, run on the worker before it opens its reader; start copies it, so a
// later change leaves running reads alone.
std::function<void()> &BackgroundRead::beforeRead()
{
    static std::function<void()> hook;
    return hook;
}

std::unique_ptr<BackgroundRead> BackgroundRead::start(Connection &connection, const QString &sql)
{
    auto *sqlite = dynamic_cast<SqliteDriver *>(connection.driver());
    // No read is started over another driver, a closed one, or an open transaction, whose
    // uncommitted writes a second connection on the file would not see.
    if (!sqlite || !sqlite->isOpen() || sqlite->inTransaction())
        return nullptr;
    const QString path = sqlite->filePath();
    // Without a file path there is no file to open a second reader on.
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<BackgroundRead> read(new BackgroundRead);
    read->m_sql = sql;
    read->m_shared = std::make_shared<Shared>();
    // Translated and encoded here, so the worker needs neither the driver nor the connection.
    const QByteArray utf8 = sqlite->translate(sql).toUtf8();
    QPointer<BackgroundRead> owner(read.get());
    auto shared = read->m_shared;
    const std::function<void()> hook = beforeRead();
    shared->worker = std::thread([shared, path, utf8, sql, owner, hook] {
        if (hook)
            hook();
        auto result = std::make_unique<PrefetchedRows>();
        result->sql = sql;
        try {
            SqliteReader reader(path);
            bool stopped = false;
            {
                // Checked and published under the same lock as the destructor's stop, so a reader
                // is either never published or reached by its interrupt.
                const std::lock_guard lock(shared->mutex);
                stopped = shared->stopped;
                if (!stopped)
                    shared->reader = &reader;
            }
            // Unpublished before the reader closes, so an interrupt never meets a closed one.
            const auto unpublish = qScopeGuard([&shared] {
                const std::lock_guard lock(shared->mutex);
                shared->reader = nullptr;
            });
            if (stopped) {
                result.reset();
            } else {
                auto statement = reader.prepare(utf8);
                statement->run(&result->rows);
                for (int c = 0, n = statement->columnCount(); c < n; ++c)
                    result->columns.push_back(statement->column(c));
            }
        } catch (...) {
            // The query then runs the statement itself and tells the user why it failed.
            result.reset();
        }
        {
            const std::lock_guard lock(shared->mutex);
            // After a stop the rows are dropped with the worker; finished is set either way, so
            // wait always returns.
            if (!shared->stopped)
                shared->result = std::move(result);
            shared->finished = true;
        }
        shared->done.notify_all();
        // Queued to the owner's thread; dropped there when the owner is gone by then.
        QMetaObject::invokeMethod(
            owner.data(),
            [owner] {
                if (owner)
                    emit owner->finished();
            },
            Qt::QueuedConnection);
    });
    return read;
}

BackgroundRead::~BackgroundRead()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopped = true;
        if (m_shared->reader)
            m_shared->reader->interrupt();
    }
    // The join also waits out a read that was interrupted or never started.
    if (m_shared->worker.joinable())
        m_shared->worker.join();
}

bool BackgroundRead::isFinished() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->finished;
}

void BackgroundRead::wait()
{
    std::unique_lock lock(m_shared->mutex);
    // The predicate returns at once when the read already ended and ignores spurious wakeups.
    m_shared->done.wait(lock, [this] { return m_shared->finished; });
}

std::unique_ptr<PrefetchedRows> BackgroundRead::take()
{
    wait();
    const std::lock_guard lock(m_shared->mutex);
    // Null when the read failed or was stopped, and on any take after the first.
    return std::move(m_shared->result);
}

} // namespace db
