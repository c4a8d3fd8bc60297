#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/LibassHandles.h"
#include "media/subtitles/SubtitleDecoder.h"
#include "media/subtitles/SubtitleTrack.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tarnview::media {

// The subtitle tracks of one media file: its own subtitle streams, then the
// subtitle files beside it, and the one chosen drawn for the picture on
// screen. The streams' events are read by a thread of its own from a second
// reading of the file, so that an event that began before a seek's target is
// known there; text is drawn by libass (with the fonts attached to the file),
// bitmaps scaled from their canvas. Every call may come from any thread.
class Subtitles final : public SubtitleSource {
public:
    // A file beside the media larger than this is no subtitle file (a film's
    // are some hundred kilobytes; heavily styled karaoke a few megabytes).
    static constexpr std::uintmax_t kMaxFileBytes = 32 * 1024 * 1024;

    // Lists the subtitle streams of |probed|, the device's own opening of
    // |path| (media times count from its start), loads the files beside it,
    // chooses the track to show, and starts reading. Never fails: a track
    // that cannot be read is left out with a line on standard error.
    // nullptr when there are no tracks at all.
    static std::shared_ptr<Subtitles> open(const std::filesystem::path& path,
                                           const AVFormatContext& probed, VideoSize videoSize);
    ~Subtitles() override;
    Subtitles(const Subtitles&) = delete;
    Subtitles& operator=(const Subtitles&) = delete;

    std::vector<MediaTrack> tracks() const;
    int chosen() const;
    // -1 shows none; an index out of range is ignored.
    void choose(int index);

    std::shared_ptr<const SubtitlePicture> pictureAt(Microseconds time, VideoSize area) override;
    std::optional<SubtitleSpan> eventAt(Microseconds time) const override;
    bool fullyRead() const override { return m_fullyRead.load(); }
    void setChangeListener(std::function<void()> listener) override;

private:
    Subtitles(const std::filesystem::path& path, VideoSize videoSize, Microseconds startTime);
    void addStreams(const AVFormatContext& probed);
    void addFilesBeside();
    void chooseAtOpen();
    void read();
    void setUpFonts();
    void readStreams();
    void takePacket(const AVStream& stream, AVPacket& packet, Microseconds start,
                    Microseconds duration);
    std::shared_ptr<const SubtitlePicture> renderText(const SubtitleTrack& track, Microseconds time,
                                                      VideoSize area);
    void changed();

    const std::filesystem::path m_path;
    const VideoSize m_videoSize;
    const Microseconds m_startTime;
    AssLibraryPtr m_library; // holds the fonts attached to the file
    // The streams' decoders, by stream index; only the reading thread uses
    // them once it runs.
    std::map<int, std::unique_ptr<SubtitleDecoder>> m_decoders;
    std::map<int, std::size_t> m_trackOfStream; // fixed at open
    std::set<std::size_t> m_fullTracks;         // the reading thread's: said so once

    mutable std::mutex m_mutex;          // leaf lock
    std::vector<SubtitleTrack> m_tracks; // guarded by m_mutex
    int m_chosen = -1;                   // guarded by m_mutex
    AssRendererPtr m_renderer;           // guarded by m_mutex; none until fonts are known
    VideoSize m_renderedArea;            // guarded by m_mutex
    std::shared_ptr<const SubtitlePicture> m_picture; // guarded by m_mutex: the last answer
    const void* m_pictureOf = nullptr;                // guarded by m_mutex: what it shows
    bool m_pictureValid = false;                      // guarded by m_mutex
    std::optional<Microseconds> m_lastAsked;          // guarded by m_mutex

    std::mutex m_listenerMutex;       // held while the listener runs
    std::function<void()> m_listener; // guarded by m_listenerMutex

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fullyRead{false};
    std::thread m_reader; // declared last: joined first
};

} // namespace tarnview::media
