#include "media/subtitles/SubtitleTrack.h"

#include <algorithm>
#include <limits>

namespace tarnview::media {

namespace {

constexpr Microseconds kForever{std::numeric_limits<Microseconds::rep>::max()};
// What an event costs besides its text or pixels (libass's event, the
// reading's note that it was seen): a flood of empty events fills a track too.
constexpr std::size_t kEventOverhead = 256;

} // namespace

SubtitleTrack SubtitleTrack::text(MediaTrack info, ASS_Library& library, std::string_view assHeader)
{
    SubtitleTrack track(std::move(info));
    track.m_text.reset(ass_new_track(&library));
    if (track.m_text && !assHeader.empty()) {
        std::string header(assHeader);
        ass_process_codec_private(track.m_text.get(), header.data(),
                                  static_cast<int>(header.size()));
    }
    return track;
}

SubtitleTrack SubtitleTrack::bitmap(MediaTrack info)
{
    return SubtitleTrack(std::move(info));
}

bool SubtitleTrack::add(const DecodedSubtitle& subtitle)
{
    std::size_t bytes = kEventOverhead;
    for (const std::string& line : subtitle.assLines)
        bytes += line.size();
    for (const BitmapPiece& piece : subtitle.pieces)
        bytes += piece.pixels.size() * sizeof(std::uint32_t);
    if (m_bytes + bytes > kMaxBytes)
        return false;
    if (!m_text) {
        m_bytes += bytes;
        addBitmap(subtitle);
        return true;
    }
    const auto start = std::chrono::floor<Milliseconds>(subtitle.start);
    // A text event without an end stays until the end of the media, which
    // libass counts in whole milliseconds.
    const Milliseconds duration =
        subtitle.end
            ? std::max(std::chrono::ceil<Milliseconds>(*subtitle.end) - start, Milliseconds{0})
            : Milliseconds(std::numeric_limits<int>::max());
    if (!roomAt(start))
        return false;
    m_bytes += bytes;
    for (std::size_t i = 0; i < subtitle.assLines.size(); ++i)
        m_textEnds.push(start + duration);
    for (const std::string& line : subtitle.assLines) {
        std::string chunk = line;
        ass_process_chunk(m_text.get(), chunk.data(), static_cast<int>(chunk.size()), start.count(),
                          duration.count());
    }
    return true;
}

bool SubtitleTrack::roomAt(Milliseconds start)
{
    while (!m_textEnds.empty() && m_textEnds.top() <= start)
        m_textEnds.pop();
    return m_textEnds.size() < kMaxTextEventsAtOnce;
}

// Bitmap events do not overlap: a new one (or a clearing one, without
// pieces) ends the one before it.
void SubtitleTrack::addBitmap(const DecodedSubtitle& subtitle)
{
    const auto later = std::upper_bound(
        m_bitmaps.begin(), m_bitmaps.end(), subtitle.start,
        [](Microseconds start, const BitmapEvent& event) { return start < event.start; });
    if (later != m_bitmaps.begin()) {
        BitmapEvent& before = *std::prev(later);
        before.end = std::min(before.end, subtitle.start);
    }
    if (subtitle.pieces.empty())
        return;
    Microseconds end = subtitle.end.value_or(kForever);
    if (later != m_bitmaps.end())
        end = std::min(end, later->start);
    m_bitmaps.insert(later, BitmapEvent{subtitle.start, end, subtitle.canvas, subtitle.pieces});
}

const BitmapEvent* SubtitleTrack::bitmapAt(Microseconds time) const
{
    const auto later = std::upper_bound(
        m_bitmaps.begin(), m_bitmaps.end(), time,
        [](Microseconds at, const BitmapEvent& event) { return at < event.start; });
    if (later == m_bitmaps.begin())
        return nullptr;
    const BitmapEvent& event = *std::prev(later);
    return time < event.end ? &event : nullptr;
}

std::optional<SubtitleSpan> SubtitleTrack::eventAt(Microseconds time) const
{
    if (!m_text) {
        const BitmapEvent* event = bitmapAt(time);
        if (!event)
            return std::nullopt;
        return SubtitleSpan{event->start, event->end};
    }
    const long long now = std::chrono::floor<Milliseconds>(time).count();
    std::optional<SubtitleSpan> earliest;
    for (int i = 0; i < m_text->n_events; ++i) {
        const ASS_Event& event = m_text->events[i];
        // An event without text (MP4 timed text fills gaps with them) shows nothing.
        if (event.Start > now || now >= event.Start + event.Duration || !event.Text || !*event.Text)
            continue;
        const Microseconds start = Milliseconds(event.Start);
        if (!earliest || start < earliest->start)
            earliest = SubtitleSpan{start, Milliseconds(event.Start + event.Duration)};
    }
    return earliest;
}

} // namespace tarnview::media
