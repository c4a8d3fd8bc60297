#pragma once

#include "media/device/MediaDevice.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnview::media {

// The subtitles over one picture, drawn for the size the picture is shown at:
// premultiplied ARGB pixels (0xAARRGGBB in native order) of the smallest
// rectangle holding them, placed at (x, y) in the picture's area.
struct SubtitlePicture {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height, row by row
};

// When the event shown stands on screen, in media time: [start, end).
struct SubtitleSpan {
    std::chrono::microseconds start{};
    std::chrono::microseconds end{};
    friend bool operator==(const SubtitleSpan&, const SubtitleSpan&) = default;
};

// The subtitles of the chosen track, asked for by the frame on screen. Free
// of Qt, so that a device makes them and the video surface draws them.
class SubtitleSource {
public:
    virtual ~SubtitleSource() = default;

    // Any thread. The subtitles over the picture of media time |time| shown
    // in an area of |area| pixels; nullptr when none show. While nothing
    // changes, the same picture again (a surface keeps what it made of it).
    virtual std::shared_ptr<const SubtitlePicture> pictureAt(std::chrono::microseconds time,
                                                             VideoSize area) = 0;
    // Any thread. The earliest event of the chosen track on screen at |time|.
    virtual std::optional<SubtitleSpan> eventAt(std::chrono::microseconds time) const = 0;
    // Whether every event of every track is known (the file read to its end).
    virtual bool fullyRead() const = 0;
    // Called on any thread when pictureAt may answer otherwise for a time
    // asked before (more of the file read, another track chosen); it only
    // queues. On return from a change, the previous listener is no longer
    // called.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

} // namespace tarnview::media
