#pragma once

#include "media/device/MediaDevice.h"

#include <chrono>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace tarnview::media {

struct AVFrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameFree>;

// A decoded picture in the decoder's own pixel format (planes as FFmpeg gives
// them), shared read-only by the engine's frame queue, its step-back cache and
// the video surface, which converts and scales it for the screen.
struct VideoFrame {
    AVFramePtr picture;
    std::chrono::microseconds time{};     // presentation time from the start of the media
    std::chrono::microseconds duration{}; // until the next frame is due
    VideoSize displaySize;                // picture size with the sample aspect ratio applied
    int rotation = 0;                     // clockwise degrees 0/90/180/270 from the display matrix
};

} // namespace tarnview::media
