#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/LibassHandles.h"
#include "media/subtitles/SubtitleDecoder.h"

#include <functional>
#include <queue>
#include <string_view>

namespace tarnview::media {

using Milliseconds = std::chrono::milliseconds;

// A bitmap subtitle on screen from start until end.
struct BitmapEvent {
    Microseconds start{};
    Microseconds end{};
    VideoSize canvas;
    std::vector<BitmapPiece> pieces;
};

// The events of one subtitle track, bounded: text events as an ASS track
// that libass renders, bitmap events as pictures. Not thread-safe.
class SubtitleTrack {
public:
    // What one track may hold: far above any film's subtitles, far below
    // what would strain the machine.
    static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
    // Text events on screen at once: libass lays out every one for every
    // frame, and thousands at once would hold each frame for a second. The
    // densest typesetting of real films stays below this.
    static constexpr std::size_t kMaxTextEventsAtOnce = 500;

    static SubtitleTrack text(MediaTrack info, ASS_Library& library, std::string_view assHeader);
    static SubtitleTrack bitmap(MediaTrack info);

    const MediaTrack& info() const { return m_info; }
    bool isText() const { return m_text != nullptr; }
    ASS_Track* assTrack() const { return m_text.get(); }

    // Adds the events of one packet. False when the track is full, or has
    // too many text events on screen at their time, and left them out.
    // Events come in the order of their start (as containers and
    // libavformat's subtitle demuxers give them).
    bool add(const DecodedSubtitle& subtitle);
    // The earliest event on screen at |time|.
    std::optional<SubtitleSpan> eventAt(Microseconds time) const;
    // The bitmap event on screen at |time|; nullptr for none.
    const BitmapEvent* bitmapAt(Microseconds time) const;

private:
    explicit SubtitleTrack(MediaTrack info) : m_info(std::move(info)) {}
    void addBitmap(const DecodedSubtitle& subtitle);
    bool roomAt(Milliseconds start);

    MediaTrack m_info;
    AssTrackPtr m_text;
    std::vector<BitmapEvent> m_bitmaps; // by start; none overlaps the next
    std::size_t m_bytes = 0;
    // The ends of the text events on screen at the latest start added.
    std::priority_queue<Milliseconds, std::vector<Milliseconds>, std::greater<>> m_textEnds;
};

} // namespace tarnview::media
