#pragma once

#include "media/device/MediaDevice.h"
#include "media/engine/FrameCache.h"

#include <memory>
#include <mutex>

namespace tarnview::media {

// The picture on screen: the frame shown last and the sink it went to. The
// command thread and the video thread both show frames; every call takes
// a leaf lock, and the sink only stores the frame.
class ShownFrame {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;

    // |cache| keeps the frames around the one shown.
    explicit ShownFrame(FrameCache& cache) : m_cache(cache) {}

    void show(const FramePtr& frame);
    // A picture passed on the way to a seek's target: the cache keeps its
    // focus on the target.
    void showPassing(const FramePtr& frame);
    FramePtr get() const;
    // A new sink gets the current picture at once.
    void setSink(VideoSink* sink);
    // Whether the sink has the picture on the screen (true without a sink).
    bool onScreen() const;
    // A frame was passed over, being late.
    void dropped();

private:
    void hand(const FramePtr& frame);

    FrameCache& m_cache;
    mutable std::mutex m_mutex;  // leaf lock
    VideoSink* m_sink = nullptr; // guarded by m_mutex
    FramePtr m_frame;            // guarded by m_mutex
};

} // namespace tarnview::media
