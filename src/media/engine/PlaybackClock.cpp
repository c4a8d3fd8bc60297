/*
 * Extrapolates from one pair, a media time and the steady moment it belongs to, which start and
 * sync replace and now reads.
 */
#include "media/engine/PlaybackClock.h"

#include <algorithm>

namespace tarnview::media {

void PlaybackClock::start(Microseconds mediaTime)
{
    std::lock_guard lock(m_mutex);
    m_mediaTime = mediaTime;
    m_startTime = mediaTime;
    // Only here may the reading go back.
    m_lastRead = mediaTime;
    m_setAt = std::chrono::steady_clock::now();
}

void PlaybackClock::sync(Microseconds mediaTime, SteadyTime at)
{
    std::lock_guard lock(m_mutex);
    m_mediaTime = std::max(mediaTime, m_startTime);
    m_setAt = at;
}

PlaybackClock::Microseconds PlaybackClock::now() const
{
    const auto steadyNow = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // After a reading of 1000 ms, a correction to 980 ms holds 1000 for the next 20 ms.
    m_lastRead = std::max(
        m_lastRead, m_mediaTime + std::chrono::duration_cast<Microseconds>(steadyNow - m_setAt));
    return m_lastRead;
}

PlaybackClock::Milliseconds PlaybackClock::place(Milliseconds length) const
{
    return std::clamp(std::chrono::floor<Milliseconds>(now()), Milliseconds{0}, length);
}

} // namespace tarnview::media
