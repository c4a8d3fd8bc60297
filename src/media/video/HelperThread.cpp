/*
 * Hands a job to a waiting thread and brings its bool back through fields under one mutex, with
 * one condition variable signalling both ways.
 */
#include "media/video/HelperThread.h"

#include <utility>

namespace tarnview::media {

HelperThread::HelperThread() : m_thread([this](std::stop_token stop) { run(stop); }) {}

void HelperThread::start(std::function<bool()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    m_changed.notify_all();
}

bool HelperThread::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    return m_result;
}

void HelperThread::run(const std::stop_token& stop)
{
    std::unique_lock lock(m_mutex);
    // On a stop this still gives true while a job waits, so that job runs before the loop ends.
    while (m_changed.wait(lock, stop, [this] { return static_cast<bool>(m_job); })) {
        const std::function<bool()> job = std::exchange(m_job, nullptr);
        // Unlocked while the job runs, so that finish() can take the mutex and wait.
        lock.unlock();
        const bool result = job();
        lock.lock();
        m_result = result;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace tarnview::media
