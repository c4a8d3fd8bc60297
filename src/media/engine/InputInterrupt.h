#pragma once

#include <atomic>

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
    void trip() { m_tripped.store(true, std::memory_order_relaxed); }
    void reset() { m_tripped.store(false, std::memory_order_relaxed); }
    bool tripped() const { return m_tripped.load(std::memory_order_relaxed); }

    // For AVFormatContext::interrupt_callback; valid as long as this lives.
    AVIOInterruptCB callback() { return AVIOInterruptCB{&InputInterrupt::poll, this}; }

private:
    static int poll(void* self) { return static_cast<InputInterrupt*>(self)->tripped() ? 1 : 0; }

    std::atomic<bool> m_tripped{false};
};

} // namespace tarnview::media
