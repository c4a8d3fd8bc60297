#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

extern "C" {
#include <libavformat/avio.h>
}

namespace tarnview::media {

// Lets a thread blocked in libavformat (a read, a connect, a seek on a slow
// disk, a stalled server or a pipe that gives nothing) give up: libavformat
// polls the callback while it waits and fails the call with AVERROR_EXIT once
// tripped. Tripped by whoever must not wait for the reader (close, a newer
// command); the reader resets it before it reads again.
class InputInterrupt {
public:
    using SteadyClock = std::chrono::steady_clock;

    void trip() { m_breakOffAt.store(kAtOnce, std::memory_order_relaxed); }
    // Trips once |grace| has passed, unless reset before: a read still under
    // way then is waiting for input rather than working through it. A read
    // broken off leaves the demuxer's place unknown, so that reads of a
    // local file, which end within the grace, are best left alone.
    void tripAfter(SteadyClock::duration grace)
    {
        const int64_t at = (SteadyClock::now() + grace).time_since_epoch().count();
        int64_t current = m_breakOffAt.load(std::memory_order_relaxed);
        while (at < current &&
               !m_breakOffAt.compare_exchange_weak(current, at, std::memory_order_relaxed)) {
        }
    }
    void reset() { m_breakOffAt.store(kNever, std::memory_order_relaxed); }
    bool tripped() const
    {
        const int64_t at = m_breakOffAt.load(std::memory_order_relaxed);
        return at != kNever && SteadyClock::now().time_since_epoch().count() >= at;
    }

    // For AVFormatContext::interrupt_callback; valid as long as this lives.
    AVIOInterruptCB callback() { return AVIOInterruptCB{&InputInterrupt::poll, this}; }

private:
    static constexpr int64_t kAtOnce = std::numeric_limits<int64_t>::min();
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    static int poll(void* self) { return static_cast<InputInterrupt*>(self)->tripped() ? 1 : 0; }

    // When reads break off, in SteadyClock ticks; kNever while not tripped.
    std::atomic<int64_t> m_breakOffAt{kNever};
};

} // namespace tarnview::media
