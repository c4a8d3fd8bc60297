#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/SubtitlePacketSink.h"
#include "media/subtitles/SubtitleReader.h"
#include "media/subtitles/SubtitleSet.h"

#include <filesystem>
#include <memory>

namespace tarnview::media {

// The subtitles of one media file: its own subtitle streams, whose packets
// the device's reading hands over (and, around a place sought, a short read
// of the file before it), then the subtitle files beside it, read on a
// thread of their own. The chosen track is drawn for the frame on screen by
// the process's SubtitleRenderer: text by libass, with the fonts attached to
// the file, bitmaps scaled from their canvas. Every call may come from any
// thread, and none waits for a read or a drawing; closing neither.
class Subtitles final : public SubtitleSource, public SubtitlePacketSink {
public:
    // Lists the subtitle streams of |probed|, the device's own opening of
    // |path| (media times count from its start), chooses the one to show,
    // and starts reading the files beside it. |storedSize| is the coded size
    // of its pictures. Never fails: a track that cannot be read is left out
    // with a line on standard error.
    static std::shared_ptr<Subtitles> open(const std::filesystem::path& path,
                                           const AVFormatContext& probed, VideoSize storedSize);

    std::vector<MediaTrack> tracks() const { return m_set->tracks(); }
    int chosen() const { return m_set->chosen(); }
    // -1 shows none; an index out of range is ignored.
    void choose(int index) { m_set->choose(index); }
    // The device moves to |place|: the events that began a little before it
    // (as the delay puts them) are read there.
    void seekingTo(Microseconds place) { m_reader.seekingTo(place - m_set->delay()); }
    // Every event shows |delay| later than its own time (earlier when negative).
    void setDelay(Microseconds delay) { m_set->setDelay(delay); }
    Microseconds delay() const { return m_set->delay(); }

    std::optional<SubtitleDrawing> drawingFor(Microseconds time, VideoSize area) override
    {
        return m_set->drawingFor(time, area);
    }
    std::optional<SubtitleSpan> eventAt(Microseconds time) const override
    {
        return m_set->eventAt(time);
    }
    bool caughtUp() const override { return m_reader.caughtUp(); }
    void setChangeListener(std::function<void()> listener) override
    {
        m_set->setChangeListener(std::move(listener));
    }
    void takeSubtitlePacket(const AVStream& stream, AVPacket& packet, Microseconds start,
                            Microseconds duration) override
    {
        m_set->take(stream.index, packet, start, duration);
    }

private:
    Subtitles(std::shared_ptr<SubtitleSet> set, const std::filesystem::path& path)
        : m_set(std::move(set)), m_reader(m_set, path)
    {
    }

    const std::shared_ptr<SubtitleSet> m_set;
    SubtitleReader m_reader;
};

} // namespace tarnview::media
