#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tarnview::media {

// A second thread for a worker that splits its work in two: it runs one job
// at a time, handed to it and waited for by the one thread that owns it.
class HelperThread {
public:
    HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts job on the helper; the job before must have been finished.
    void start(std::function<bool()> job);
    // Waits for the job started last and gives its result.
    bool finish();

private:
    void run(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::function<bool()> m_job; // guarded by m_mutex; empty once taken
    bool m_busy = false;         // guarded by m_mutex; a job started and not done
    bool m_result = false;       // guarded by m_mutex

    std::jthread m_thread; // declared last: stopped and joined first
};

} // namespace tarnview::media
