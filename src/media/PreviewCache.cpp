/*
 * Holds pictures in a deque under a byte budget, with m_bytes kept equal to the sum of their image
 * sizes. keep() evicts from the front to make room, and find() searches from the back. Finding a
 * picture does not renew its age.
 */
#include "media/PreviewCache.h"

#include "media/device/VideoFrame.h"
#include "media/video/PictureArea.h"

#include <algorithm>

namespace tarnview::media {

bool PreviewCache::shows(const VideoFrame& frame, Milliseconds place)
{
    const std::chrono::microseconds at = place;
    // The end is exclusive: a frame at 40 ms lasting 40 ms shows at 79 but not at 80. Without a
    // duration it has no end.
    return frame.time <= at &&
           (frame.duration <= std::chrono::microseconds{} || at < frame.time + frame.duration);
}

void PreviewCache::keep(const VideoFrame& frame, const QImage& image)
{
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    // Refusing an oversized picture also guarantees that the eviction loop below stops before the
    // deque is empty.
    if (image.isNull() || bytes > m_byteLimit)
        return;
    const auto same = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& kept) {
        return kept.frame->time == frame.time && kept.image.size() == image.size();
    });
    // Dropped before the eviction, so its bytes are not counted twice.
    if (same != m_kept.end())
        forget(same);
    while (m_bytes + bytes > m_byteLimit)
        forget(m_kept.begin());
    auto described = std::make_shared<VideoFrame>();
    described->time = frame.time;
    described->duration = frame.duration;
    described->displaySize = frame.displaySize;
    described->rotation = frame.rotation;
    m_kept.push_back(Kept{std::move(described), image});
    m_bytes += bytes;
}

void PreviewCache::clear()
{
    m_kept.clear();
    m_bytes = 0;
}

void PreviewCache::forget(std::deque<Kept>::iterator kept)
{
    // Subtracted first, since erase() invalidates the iterator.
    m_bytes -= static_cast<std::size_t>(kept->image.sizeInBytes());
    m_kept.erase(kept);
}

std::optional<PreviewCache::Kept> PreviewCache::find(Milliseconds place, QSize room) const
{
    const auto found = std::find_if(m_kept.rbegin(), m_kept.rend(), [&](const Kept& kept) {
        return shows(*kept.frame, place) &&
               kept.image.size() == pictureArea(shownShape(*kept.frame), room).size();
    });
    if (found == m_kept.rend())
        return std::nullopt;
    return *found;
}

} // namespace tarnview::media
