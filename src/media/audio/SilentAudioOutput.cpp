/*
 * Stands in for a sound device: a thread works out from the steady clock how many frames are due,
 * renders them into a scratch buffer and drops them. start(), pause() and the destructor set flags
 * under m_mutex and signal or wait for that thread.
 */
#include "media/audio/SilentAudioOutput.h"

namespace tarnview::media {

namespace {
constexpr auto kPeriod = std::chrono::milliseconds(20); // what a device takes at a time
}

SilentAudioOutput::SilentAudioOutput(AudioRing& ring, PlaybackClock& clock)
    : AudioOutput(ring, clock), m_thread([this] { run(); })
{
}

SilentAudioOutput::~SilentAudioOutput()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SilentAudioOutput::start()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_changed.notify_all();
}

void SilentAudioOutput::pause()
{
    std::unique_lock lock(m_mutex);
    m_running = false;
    // Once this returns no render() is running, so nothing more is taken from the ring until
    // start().
    m_changed.wait(lock, [&] { return !m_busy; });
}

void SilentAudioOutput::run()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_running) {
            m_changed.wait(lock, [&] { return m_running || m_quit; });
            continue;
        }
        // Frames due since this run began, counted from its start so that no
        // rounding accumulates; a device starts by taking a period at once.
        const auto began = Clock::now() - kPeriod;
        std::size_t taken = 0;
        while (m_running && !m_quit) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
            // At 48000 Hz, 20 ms make 960 frames due; if the next pass comes at 40.5 ms, 1944 are
            // due and 984 are rendered, so a late wake-up is made up for.
            const auto due =
                static_cast<std::size_t>(elapsed.count() * m_ring.sampleRate() / 1'000'000);
            m_busy = true;
            lock.unlock();
            m_scratch.resize((due - taken) * static_cast<std::size_t>(m_ring.channels()));
            render(m_scratch.data(), due - taken, std::chrono::microseconds{0});
            lock.lock();
            taken = due;
            m_busy = false;
            m_changed.notify_all();
            m_changed.wait_for(lock, kPeriod, [&] { return !m_running || m_quit; });
        }
    }
}

} // namespace tarnview::media
