#include "media/engine/WebBuffering.h"

#include <algorithm>
#include <cmath>

namespace tarnview::media {

WebBuffering::WebBuffering(PlaybackClock& clock, DeviceListener& listener, Demuxer& demuxer,
                           bool fromWeb)
    : m_clock(clock), m_listener(listener)
{
    if (!fromWeb)
        return;
    demuxer.videoPackets().setOnStarved([this] { starved(); });
    demuxer.audioPackets().setOnStarved([this] { starved(); });
}

void WebBuffering::starved()
{
    std::optional<int> report;
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting)
            return;
        // Set before the hold, so that no other thread ends the hold between.
        m_waiting = true;
        m_clock.hold(PlaybackClock::SteadyTime::max());
        report = figure(0.0); // a queue played is empty
    }
    if (report)
        m_listener.deviceBuffering(*report);
}

void WebBuffering::update(const Demuxer& demuxer)
{
    if (!m_waiting)
        return;
    const double fill = demuxer.readAheadFill();
    std::optional<int> report;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_waiting)
            return;
        report = fill >= 1.0 ? endWait() : figure(fill);
    }
    if (report)
        m_listener.deviceBuffering(*report);
}

void WebBuffering::stop()
{
    std::optional<int> report;
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting)
            report = endWait();
    }
    if (report)
        m_listener.deviceBuffering(*report);
}

std::optional<int> WebBuffering::endWait()
{
    m_clock.release();
    m_waiting = false;
    m_reported = -1;
    return 100;
}

// Each whole percent once, rising: the decoders take a little while the
// clock stands, which is no news to a user. Never 100 while still waiting.
std::optional<int> WebBuffering::figure(double fill)
{
    const int percent = std::clamp(static_cast<int>(std::floor(fill * 100.0)), 0, 99);
    if (percent <= m_reported)
        return std::nullopt;
    m_reported = percent;
    return percent;
}

} // namespace tarnview::media
