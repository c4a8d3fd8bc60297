#pragma once

#include "media/device/VideoFrame.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>

namespace tarnview::media {

// Recently decoded pictures, kept so that a step back, or a seek to a place
// just decoded, costs no decoding. Each entry remembers the times of the
// frames decoded just before and after it, so the cache can tell which frame
// is on screen at a time without guessing across gaps. Bounded in frames
// and in bytes: when full it drops the frames farthest from the focus (the
// frame shown).
class FrameCache {
public:
    using Microseconds = std::chrono::microseconds;
    using FramePtr = std::shared_ptr<const VideoFrame>;

    FrameCache(std::size_t frameLimit, std::size_t byteLimit)
        : m_frameLimit(frameLimit), m_byteLimit(byteLimit)
    {
    }

    // Adds a frame; |previous| is the time of the frame decoded just before it
    // when nothing can lie between the two.
    void insert(const FramePtr& frame, std::optional<Microseconds> previous);
    // No frame follows the one at |time|.
    void markLast(Microseconds time);
    void setFocus(Microseconds time);
    // Takes effect at the next insert, so that the frames kept meanwhile can
    // still be shown.
    void setFrameLimit(std::size_t frames) { m_frameLimit = frames; }
    // Forgets the frames before |time|.
    void dropBefore(Microseconds time);

    // The frame on screen at |time| (the last one at or before it), when the
    // cache knows it for certain.
    FramePtr frameAt(Microseconds time) const;
    FramePtr previousOf(Microseconds time) const;
    FramePtr nextOf(Microseconds time) const;
    // How long a stretch of frames like |frame| fits in the cache.
    Microseconds span(const VideoFrame& frame) const;

    std::size_t bytes() const { return m_bytes; }

    static std::size_t sizeOf(const VideoFrame& frame);

private:
    struct Entry {
        FramePtr frame;
        std::optional<Microseconds> previous;
        std::optional<Microseconds> next;
        bool last = false;
    };
    FramePtr find(std::optional<Microseconds> time) const;
    void evict();

    std::size_t m_frameLimit;
    const std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
    Microseconds m_focus{};
    std::map<Microseconds, Entry> m_entries;
};

} // namespace tarnview::media
