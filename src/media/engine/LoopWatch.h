#pragma once

#include "media/device/MediaDevice.h"

#include <functional>
#include <mutex>
#include <optional>

namespace tarnview::media {

// What the engine loops: a stretch of the media (A to B), the whole file, or
// nothing; and what a worker does once playing reaches the stretch's end or
// the file's: it asks for the jump back, which the command thread carries out
// as an exact seek to the start and a play.
//
// Threads: the controlling thread sets; workers read and ask for the jump.
class LoopWatch {
public:
    using Microseconds = std::chrono::microseconds;
    // Called on a worker: the jump back to |start| is wanted.
    using Jump = std::function<void(Milliseconds start)>;

    explicit LoopWatch(Jump jump) : m_jump(std::move(jump)) {}

    // None, or a stretch whose start lies before its end.
    void setSpan(std::optional<LoopSpan> span);
    std::optional<LoopSpan> span() const;
    void setWholeFile(bool on);
    bool wholeFile() const;

    // Worker: where playing of the stretch ends; none without one.
    std::optional<Microseconds> end() const;
    // Worker, at |end| or at the end of the media: asks for the jump back;
    // false when nothing loops there.
    bool jumpBack(bool atMediaEnd) const;

private:
    const Jump m_jump;
    mutable std::mutex m_mutex;     // leaf lock
    std::optional<LoopSpan> m_span; // guarded by m_mutex
    bool m_wholeFile = false;       // guarded by m_mutex
};

} // namespace tarnview::media
