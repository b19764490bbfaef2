#pragma once
// Holds a worker thread at a point of a test's choosing until the test releases it.
#include <condition_variable>
#include <mutex>

namespace testsupport {

struct ThreadGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    // Called on the worker: returns once released.
    void pass()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

} // namespace testsupport
