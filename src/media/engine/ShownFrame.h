#pragma once

#include "media/device/MediaDevice.h"
#include "media/engine/FrameCache.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tarnview::media {

// The picture on screen: the frame shown last and the sink it went to. The
// command thread shows frames while the workers are parked, the video thread
// presents them while playing; presenting asks whether playing goes on at the
// last moment, so that once a halt has stopped playing and finishHandOver()
// returned, the sink gets no picture until the next play.
//
// Locks: m_sinkMutex is held while the sink is called, so that pictures
// reach it one at a time and in order, and none after halt() or setSink()
// returned; inside it only the sink's own locks and m_mutex are taken, and
// the sink must not call back into the device. m_mutex is a leaf lock.
class ShownFrame {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;

    // |cache| keeps the frames around the one shown.
    explicit ShownFrame(FrameCache& cache) : m_cache(cache) {}

    void show(const FramePtr& frame);
    // A picture passed on the way to a seek's target: the cache keeps its
    // focus on the target.
    void showPassing(const FramePtr& frame);
    // The video thread's picture at its time, unless |stillWanted| (asked
    // with the sink's lock held) answers false: false then, showing nothing.
    bool present(const FramePtr& frame, const std::function<bool()>& stillWanted);
    // Returns once no picture is being handed over: a present() that found
    // itself still wanted before the call has reached the sink.
    void finishHandOver();
    FramePtr get() const;
    // A new sink gets the current picture at once.
    void setSink(VideoSink* sink);
    // Whether the sink has the picture on the screen (true without a sink).
    bool onScreen() const;
    // A frame was passed over, being late.
    void dropped();

private:
    void hand(const FramePtr& frame); // with m_sinkMutex held

    FrameCache& m_cache;
    mutable std::mutex m_sinkMutex; // see the class's comment
    VideoSink* m_sink = nullptr;    // guarded by m_sinkMutex
    mutable std::mutex m_mutex;     // leaf lock
    FramePtr m_frame;               // guarded by m_mutex
};

} // namespace tarnview::media
