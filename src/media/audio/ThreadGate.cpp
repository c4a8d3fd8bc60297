/*
 * Parks and releases worker threads through two flags and a count of parked workers, with one
 * condition variable for both directions: workers wait on it for the flags, the controller for the
 * count.
 */
#include "media/audio/ThreadGate.h"

namespace tarnview::media {

bool ThreadGate::waitUntilOpen()
{
    std::unique_lock lock(m_mutex);
    if (!m_open && !m_shutdown) {
        ++m_parked;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || m_shutdown; });
        --m_parked;
    }
    return !m_shutdown;
}

bool ThreadGate::sleepFor(std::chrono::microseconds duration)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, duration, [&] { return !m_open || m_shutdown; });
    return m_open && !m_shutdown;
}

void ThreadGate::waitUntilClosed()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_open || m_shutdown; });
}

void ThreadGate::open()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

void ThreadGate::close(const std::function<void()>& wakeWorkers)
{
    closeFromWorker();
    // Comes after the gate is closed, so a worker released from a queue finds it closed and parks
    // instead of working on.
    wakeWorkers();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_parked == m_workers || m_shutdown; });
}

void ThreadGate::closeFromWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
}

void ThreadGate::shutdown(const std::function<void()>& wakeWorkers)
{
    {
        std::lock_guard lock(m_mutex);
        // Nothing clears this again, so waitUntilOpen() returns false from now on, even after
        // another open().
        m_shutdown = true;
        m_open = false;
    }
    m_changed.notify_all();
    wakeWorkers();
}

} // namespace tarnview::media
