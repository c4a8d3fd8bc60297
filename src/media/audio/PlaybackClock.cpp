/*
 * Derives media time from an anchor, a media time paired with the steady time it held at, plus the
 * steady time elapsed since, scaled by the speed. Starting sets the anchor and sync moves it to
 * match the sound. Between starts a reading never goes back, and a frozen or held clock repeats
 * the last one. Even const reads update this state, so they lock too.
 */
#include "media/audio/PlaybackClock.h"

#include <algorithm>
#include <utility>

namespace tarnview::media {

PlaybackClock::PlaybackClock() : PlaybackClock([] { return std::chrono::steady_clock::now(); }) {}

PlaybackClock::PlaybackClock(TimeSource timeSource) : m_timeSource(std::move(timeSource)) {}

// Clears any hold or freeze, so a hold meant for this start has to be set after it.
void PlaybackClock::start(Microseconds mediaTime)
{
    std::lock_guard lock(m_mutex);
    m_mediaTime = mediaTime;
    m_startTime = mediaTime;
    m_lastRead = mediaTime;
    m_setAt = m_timeSource();
    m_heldUntil.reset();
    m_frozen = false;
}

void PlaybackClock::setSpeed(double speed)
{
    const auto steadyNow = m_timeSource();
    std::lock_guard lock(m_mutex);
    // Banks the time run at the old speed; otherwise 10 s already played would count as 20 s after
    // a change from 1 to 2.
    if (!m_frozen && !heldAt(steadyNow)) {
        m_mediaTime = readingAt(steadyNow);
        m_setAt = steadyNow;
    }
    m_speed = speed;
}

double PlaybackClock::speed() const
{
    std::lock_guard lock(m_mutex);
    return m_speed;
}

void PlaybackClock::freeze()
{
    const auto steadyNow = m_timeSource();
    std::lock_guard lock(m_mutex);
    // Called for its effect on the stored last reading, which a frozen clock returns; it has to
    // run before the flag is set.
    readingAt(steadyNow);
    m_heldUntil.reset();
    m_frozen = true;
}

void PlaybackClock::hold(SteadyTime deadline)
{
    std::lock_guard lock(m_mutex);
    m_heldUntil = deadline;
}

void PlaybackClock::release()
{
    const auto steadyNow = m_timeSource();
    std::lock_guard lock(m_mutex);
    if (heldAt(steadyNow)) {
        m_heldUntil.reset();
        m_setAt = steadyNow;
    }
}

bool PlaybackClock::held() const
{
    const auto steadyNow = m_timeSource();
    std::lock_guard lock(m_mutex);
    return heldAt(steadyNow);
}

// A hold past its deadline ends as if released then.
bool PlaybackClock::heldAt(SteadyTime steadyNow) const
{
    if (!m_heldUntil)
        return false;
    if (steadyNow < *m_heldUntil)
        return true;
    // The clock runs from the deadline, not from this call: asked 200 ms late, it has already run
    // 200 ms.
    m_setAt = *m_heldUntil;
    m_heldUntil.reset();
    return false;
}

void PlaybackClock::sync(Microseconds mediaTime, SteadyTime at)
{
    std::lock_guard lock(m_mutex);
    if (m_frozen || heldAt(at))
        return;
    // Subtracting the output's latency can land before the start: 5000 ms less 40 ms stays at
    // 5000.
    m_mediaTime = std::max(mediaTime, m_startTime);
    m_setAt = at;
}

PlaybackClock::Microseconds PlaybackClock::now() const
{
    const auto steadyNow = m_timeSource();
    std::lock_guard lock(m_mutex);
    return readingAt(steadyNow);
}

PlaybackClock::Microseconds PlaybackClock::readingAt(SteadyTime steadyNow) const
{
    if (m_frozen || heldAt(steadyNow))
        return m_lastRead;
    const auto elapsed = std::chrono::duration_cast<Microseconds>(steadyNow - m_setAt);
    const auto run =
        m_speed == 1.0
            ? elapsed
            : Microseconds{static_cast<int64_t>(static_cast<double>(elapsed.count()) * m_speed)};
    // After a sync from 1000 back to 980 ms, readings stay at 1000 until the anchor catches up.
    m_lastRead = std::max(m_lastRead, m_mediaTime + run);
    return m_lastRead;
}

PlaybackClock::Milliseconds PlaybackClock::place(Milliseconds length) const
{
    return std::clamp(std::chrono::floor<Milliseconds>(now()), Milliseconds{0}, length);
}

} // namespace tarnview::media
