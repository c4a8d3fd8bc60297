#pragma once

#include <QImage>

#include <chrono>
#include <memory>

namespace tarnview::media {

class SubtitleSource;
struct VideoFrame;

// A still of a frame as the screen shows it, at the video's own display size:
// the sample aspect ratio applied and turned by its rotation (not the
// window's size), converted by the video surfaces' scaler, with |subtitles|
// over it when given, drawn for that frame at that size. Runs on the calling
// thread, which it keeps up to |subtitleWait| for the subtitles' drawing (they
// draw on a thread of their own); past it the still has none. A null image
// when the frame's format cannot be converted.
QImage snapshotOf(const std::shared_ptr<const VideoFrame>& frame, SubtitleSource* subtitles,
                  std::chrono::milliseconds subtitleWait = std::chrono::seconds(2));

} // namespace tarnview::media
