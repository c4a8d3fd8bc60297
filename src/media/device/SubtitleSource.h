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

// The subtitles over one picture as drawn: for the frame of media time |time|
// shown in an area of |area| pixels.
struct SubtitleDrawing {
    std::chrono::microseconds time{};
    VideoSize area;
    std::shared_ptr<const SubtitlePicture> picture; // nullptr when none show
};

// The subtitles of the chosen track, asked for by the frame on screen. Free
// of Qt, so that a device makes them and the video surface draws them.
class SubtitleSource {
public:
    virtual ~SubtitleSource() = default;

    // Any thread; never waits. Asks for the subtitles over the picture of
    // media time |time| shown in an area of |area| pixels to be drawn (on a
    // thread of their own), and gives the newest drawing finished: the one
    // asked for once it is done, until then one for another frame or size;
    // none before the first. While nothing changes, the same picture again (a
    // surface keeps what it made of it).
    virtual std::optional<SubtitleDrawing> drawingFor(std::chrono::microseconds time,
                                                      VideoSize area) = 0;
    // Any thread. The earliest event of the chosen track on screen at |time|.
    virtual std::optional<SubtitleSpan> eventAt(std::chrono::microseconds time) const = 0;
    // Whether the subtitles know every event the device has reached: the
    // files beside the media read, and the stretch before the place sought
    // last read.
    virtual bool caughtUp() const = 0;
    // Called on any thread when a drawing asked for is done and shows
    // otherwise than the one before, and when drawingFor would answer
    // otherwise for the time asked last (more of the file read, another
    // track chosen); it only queues. On return from a change, the previous
    // listener is no longer called.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

} // namespace tarnview::media
