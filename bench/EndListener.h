#pragma once

// The device listener of the benchmark programs: it lets the main thread wait
// until playing has ended, and reports a failure on standard error first.

#include "media/device/MediaDevice.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>

class EndListener final : public tarnview::media::DeviceListener {
public:
    explicit EndListener(std::string program) : m_program(std::move(program)) {}

    void deviceReachedEnd() override
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    void deviceFailed(tarnview::media::MediaError error) override
    {
        std::cerr << m_program << ": " << error.text() << '\n';
        deviceReachedEnd();
    }
    void waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended; });
    }

private:
    const std::string m_program;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};
