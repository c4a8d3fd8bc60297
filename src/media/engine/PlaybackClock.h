#pragma once

#include <chrono>
#include <mutex>

namespace tarnview::media {

// The media time while playing: a value that runs on the monotonic clock from
// where play() started it, corrected by the audio output whenever it hands
// samples to the device, so that audio is the master while it plays. It never
// reads earlier than it read before: a correction back makes it wait.
class PlaybackClock {
public:
    using Microseconds = std::chrono::microseconds;
    using Milliseconds = std::chrono::milliseconds;
    using SteadyTime = std::chrono::steady_clock::time_point;

    void start(Microseconds mediaTime);
    // The audio output: the sample of |mediaTime| is heard at |at|.
    void sync(Microseconds mediaTime, SteadyTime at);
    Microseconds now() const;
    // now() in whole milliseconds, held within 0..length: the clock runs on a
    // little past the end before playing stops.
    Milliseconds place(Milliseconds length) const;

private:
    mutable std::mutex m_mutex;        // leaf lock, held for a few instructions
    Microseconds m_mediaTime{};        // guarded by m_mutex
    SteadyTime m_setAt{};              // guarded by m_mutex
    Microseconds m_startTime{};        // guarded by m_mutex; the clock never reads earlier
    mutable Microseconds m_lastRead{}; // guarded by m_mutex: ...nor than this
};

} // namespace tarnview::media
