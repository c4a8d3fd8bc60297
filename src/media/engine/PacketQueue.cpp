/*
 * Keeps packets in order under one mutex, with running totals of their bytes and durations, so
 * that asking how full the queue is never walks it. Adding a packet, the end of the stream and an
 * interrupt each wake a consumer waiting in pop.
 */
#include "media/engine/PacketQueue.h"

#include "rtl/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace tarnview::media {

namespace {

// A packet's duration as the queue counts it: a damaged one may state any,
// and the sum of those held must neither overflow nor shrink.
int64_t heldDuration(const AVPacket& packet)
{
    return std::clamp<int64_t>(packet.duration, 0, std::numeric_limits<int32_t>::max());
}

} // namespace

void PacketQueue::push(PacketPtr packet)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before the move below, which leaves |packet| null.
        m_bytes += static_cast<std::size_t>(packet->size);
        m_duration += heldDuration(*packet);
        m_packets.push_back(std::move(packet));
    }
    m_changed.notify_all();
}

void PacketQueue::pushEndOfStream()
{
    {
        std::lock_guard lock(m_mutex);
        m_endOfStream = true;
    }
    m_changed.notify_all();
}

PacketQueue::Popped PacketQueue::pop(Wait wait)
{
    std::unique_lock lock(m_mutex);
    if (wait == Wait::Blocking && m_onStarved && m_packets.empty() && !m_endOfStream &&
        !m_interrupted) {
        // Unlocked, the callback may use this queue. A packet pushed meanwhile is not missed: the
        // wait tests its condition before it sleeps.
        lock.unlock();
        m_onStarved();
        lock.lock();
    }
    if (wait == Wait::Blocking)
        m_changed.wait(lock, [&] { return !m_packets.empty() || m_endOfStream || m_interrupted; });
    // Packets held go out first, even when interrupted; once they are gone, the end outranks an
    // interrupt.
    if (m_packets.empty()) {
        if (m_endOfStream)
            return {PopStatus::EndOfStream, nullptr};
        return {m_interrupted ? PopStatus::Interrupted : PopStatus::Empty, nullptr};
    }
    Popped popped{PopStatus::Packet, std::move(m_packets.front())};
    m_packets.pop_front();
    m_bytes -= static_cast<std::size_t>(popped.packet->size);
    // Clamped as in push, so that the sum returns to zero with the last packet.
    m_duration -= heldDuration(*popped.packet);
    return popped;
}

// Leaves m_interrupted as it is: only interrupt() changes that.
void PacketQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_packets.clear();
    m_bytes = 0;
    m_duration = 0;
    m_endOfStream = false;
}

bool PacketQueue::dropEndingBefore(int64_t timestamp)
{
    std::lock_guard lock(m_mutex);
    bool dropped = false;
    while (!m_packets.empty()) {
        const AVPacket* packet = m_packets.front().get();
        // Stops at the first packet that stays or has no time stamp, so no gap opens behind it.
        // One at 100 lasting 20 goes for |timestamp| 120 and stays for 119.
        if (packet->pts == AV_NOPTS_VALUE ||
            rtl::saturatingAdd(packet->pts, heldDuration(*packet)) > timestamp)
            break;
        m_bytes -= static_cast<std::size_t>(packet->size);
        m_duration -= heldDuration(*packet);
        m_packets.pop_front();
        dropped = true;
    }
    return dropped;
}

bool PacketQueue::enough(int64_t duration, std::size_t bytes) const
{
    std::lock_guard lock(m_mutex);
    return m_endOfStream || m_duration >= duration || m_bytes >= bytes;
}

double PacketQueue::fill(int64_t duration, std::size_t bytes) const
{
    std::lock_guard lock(m_mutex);
    if (m_endOfStream)
        return 1.0;
    if (m_packets.empty())
        return 0.0;
    // A limit of zero counts as reached, as in enough(), and is never divided by.
    const double byDuration = duration > 0 ? static_cast<double>(m_duration) / duration : 1.0;
    const double byBytes = bytes > 0 ? static_cast<double>(m_bytes) / bytes : 1.0;
    // Either limit is enough, so the fuller one counts: 30 % of the duration and 80 % of the bytes
    // give 0.8.
    return std::min(std::max(byDuration, byBytes), 1.0);
}

std::size_t PacketQueue::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

// Stays in force until called with false: meanwhile a blocking pop on an empty queue returns at
// once.
void PacketQueue::interrupt(bool interrupted)
{
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = interrupted;
    }
    m_changed.notify_all();
}

} // namespace tarnview::media
