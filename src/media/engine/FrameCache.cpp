/*
 * Keeps decoded pictures in a map ordered by time, linked to their decode neighbours by time, not
 * by pointer. insert() makes the links, then evicts; a lookup that follows a link to a dropped
 * neighbour gets null. The byte total changes by sizeOf() on insertion and removal, so a frame's
 * buffers must keep their size while it is held.
 */
#include "media/engine/FrameCache.h"

#include <algorithm>

namespace tarnview::media {

std::size_t FrameCache::sizeOf(const VideoFrame& frame)
{
    std::size_t bytes = sizeof(VideoFrame);
    for (const AVBufferRef* buffer : frame.picture->buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

void FrameCache::insert(const FramePtr& frame, std::optional<Microseconds> previous)
{
    // A time already held keeps its first frame; a repeat without |previous| leaves the known link
    // alone.
    auto [entry, added] = m_entries.try_emplace(frame->time, Entry{frame, previous, {}, false});
    if (added)
        m_bytes += sizeOf(*frame);
    else if (previous)
        entry->second.previous = previous;
    if (previous)
        if (auto before = m_entries.find(*previous); before != m_entries.end())
            before->second.next = frame->time;
    evict();
}

void FrameCache::markLast(Microseconds time)
{
    if (auto entry = m_entries.find(time); entry != m_entries.end())
        entry->second.last = true;
}

void FrameCache::setFocus(Microseconds time)
{
    m_focus = time;
}

void FrameCache::dropBefore(Microseconds time)
{
    const auto end = m_entries.lower_bound(time);
    for (auto entry = m_entries.begin(); entry != end; ++entry)
        m_bytes -= sizeOf(*entry->second.frame);
    m_entries.erase(m_entries.begin(), end);
}

FrameCache::FramePtr FrameCache::frameAt(Microseconds time) const
{
    auto after = m_entries.upper_bound(time);
    if (after == m_entries.begin())
        return nullptr;
    const Entry& entry = std::prev(after)->second;
    // The link suffices even after the next frame is evicted: with 0 linked to 40 ms, 39 ms gives
    // the frame at 0. With no link, what follows is unknown.
    if (entry.last || (entry.next && *entry.next > time))
        return entry.frame;
    return nullptr;
}

FrameCache::FramePtr FrameCache::previousOf(Microseconds time) const
{
    auto entry = m_entries.find(time);
    return entry == m_entries.end() ? nullptr : find(entry->second.previous);
}

FrameCache::FramePtr FrameCache::nextOf(Microseconds time) const
{
    auto entry = m_entries.find(time);
    return entry == m_entries.end() ? nullptr : find(entry->second.next);
}

FrameCache::Microseconds FrameCache::span(const VideoFrame& frame) const
{
    // Zero for a frame larger than the byte limit, though evict() would still keep one.
    return frame.duration *
           static_cast<int64_t>(std::min(m_frameLimit, m_byteLimit / sizeOf(frame)));
}

FrameCache::FramePtr FrameCache::find(std::optional<Microseconds> time) const
{
    if (!time)
        return nullptr;
    auto entry = m_entries.find(*time);
    return entry == m_entries.end() ? nullptr : entry->second.frame;
}

void FrameCache::evict()
{
    while ((m_bytes > m_byteLimit || m_entries.size() > m_frameLimit) && m_entries.size() > 1) {
        auto first = m_entries.begin();
        auto last = std::prev(m_entries.end());
        // A tie drops the later end. With focus 40 and frames from 0 to 100, 40 > 60 is false, so
        // the last goes, even if just inserted.
        auto farthest = (m_focus - first->first) > (last->first - m_focus) ? first : last;
        m_bytes -= sizeOf(*farthest->second.frame);
        m_entries.erase(farthest);
    }
}

} // namespace tarnview::media
