#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/LibassHandles.h"
#include "media/subtitles/SubtitleDecoder.h"

#include <string_view>

namespace tarnview::media {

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

    static SubtitleTrack text(MediaTrack info, ASS_Library& library, std::string_view assHeader);
    static SubtitleTrack bitmap(MediaTrack info);

    const MediaTrack& info() const { return m_info; }
    bool isText() const { return m_text != nullptr; }
    ASS_Track* assTrack() const { return m_text.get(); }

    // Adds the events of one packet. False when the track is full and left
    // them out.
    bool add(const DecodedSubtitle& subtitle);
    // The earliest event on screen at |time|.
    std::optional<SubtitleSpan> eventAt(Microseconds time) const;
    // The bitmap event on screen at |time|; nullptr for none.
    const BitmapEvent* bitmapAt(Microseconds time) const;

private:
    explicit SubtitleTrack(MediaTrack info) : m_info(std::move(info)) {}
    void addBitmap(const DecodedSubtitle& subtitle);

    MediaTrack m_info;
    AssTrackPtr m_text;
    std::vector<BitmapEvent> m_bitmaps; // by start; none overlaps the next
    std::size_t m_bytes = 0;
};

} // namespace tarnview::media
