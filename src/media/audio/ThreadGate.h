#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tarnview::media {

// Lets a device's worker threads run only while the media plays. When the
// controller closes the gate it waits until every worker has parked, so that
// it may then use the demuxer and the decoders itself: paused seeks and steps
// run on the controlling thread with no hand-over to a worker.
class ThreadGate {
public:
    // How many workers park here; raised before each one starts.
    void setWorkerCount(int workers) { m_workers = workers; }

    // Worker side. Blocks while the gate is closed; false once shutting down.
    bool waitUntilOpen();
    // Sleeps up to |duration|; false when the gate closed meanwhile.
    bool sleepFor(std::chrono::microseconds duration);
    // Blocks until the gate closes (a worker with nothing left to do).
    void waitUntilClosed();
    bool isOpen() const { return m_open.load(std::memory_order_acquire); }

    // Controller side.
    void open();
    // Closes and waits until every worker has parked. |wakeWorkers| releases
    // workers blocked elsewhere (in a queue).
    void close(const std::function<void()>& wakeWorkers);
    // Closes without waiting: for a worker that ends playing itself.
    void closeFromWorker();
    void shutdown(const std::function<void()>& wakeWorkers);

private:
    int m_workers = 0;
    std::atomic<bool> m_open = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_parked = 0;        // guarded by m_mutex
    bool m_shutdown = false; // guarded by m_mutex
};

} // namespace tarnview::media
