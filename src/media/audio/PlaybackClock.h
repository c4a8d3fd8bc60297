#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace tarnview::media {

// The media time while playing: a value that runs on the monotonic clock from
// where play() started it, corrected by the audio output whenever it hands
// samples to the device, so that audio is the master while it plays. It never
// reads earlier than it read before: a correction back makes it wait.
// A clock can be held where it starts, for the picture to reach the screen
// first: it runs on from release(), or from the hold's deadline. Frozen, it
// stands where it read at freeze() until the next start(). It runs at a
// speed: 2 makes a second of media pass in half a second.
class PlaybackClock {
public:
    using Microseconds = std::chrono::microseconds;
    using Milliseconds = std::chrono::milliseconds;
    using SteadyTime = std::chrono::steady_clock::time_point;
    // Where the clock reads monotonic time; tests pass a clock they move by hand.
    using TimeSource = std::function<SteadyTime()>;

    PlaybackClock();
    explicit PlaybackClock(TimeSource timeSource);

    void start(Microseconds mediaTime);
    // From now on; the reading so far is kept.
    void setSpeed(double speed);
    double speed() const;
    void freeze();
    // After start(): stands still until release() or until |deadline|.
    void hold(SteadyTime deadline);
    void release();
    bool held() const;
    // The audio output: the sample of |mediaTime| is heard at |at|.
    void sync(Microseconds mediaTime, SteadyTime at);
    Microseconds now() const;
    // now() in whole milliseconds, held within 0..length: the clock runs on a
    // little past the end before playing stops.
    Milliseconds place(Milliseconds length) const;

private:
    bool heldAt(SteadyTime steadyNow) const;            // with m_mutex held
    Microseconds readingAt(SteadyTime steadyNow) const; // with m_mutex held: what now() reads

    const TimeSource m_timeSource;     // set once; called without m_mutex
    mutable std::mutex m_mutex;        // leaf lock, held for a few instructions
    Microseconds m_mediaTime{};        // guarded by m_mutex
    mutable SteadyTime m_setAt{};      // guarded by m_mutex
    Microseconds m_startTime{};        // guarded by m_mutex; the clock never reads earlier
    mutable Microseconds m_lastRead{}; // guarded by m_mutex: ...nor than this
    mutable std::optional<SteadyTime> m_heldUntil; // guarded by m_mutex
    bool m_frozen = false;                         // guarded by m_mutex
    double m_speed = 1.0;                          // guarded by m_mutex
};

} // namespace tarnview::media
