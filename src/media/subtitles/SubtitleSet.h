#pragma once

#include "media/device/SubtitleSource.h"
#include "media/subtitles/SubtitleDecoder.h"
#include "media/subtitles/SubtitleRenderer.h"
#include "media/subtitles/SubtitleTrack.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace tarnview::media {

// The subtitle tracks of one media file (its subtitle streams, filled as
// their packets come, then the files beside it) and the drawings of the
// chosen one, made on the process's SubtitleRenderer for the frame on
// screen. Every call may come from any thread, and none waits for a drawing.
// Shared: a drawing under way or a read holds it past the media's closing.
class SubtitleSet : public std::enable_shared_from_this<SubtitleSet> {
public:
    // |storedSize| is the coded size of the media's pictures, which styled
    // subtitles are placed on; |path| names the media in messages.
    static std::shared_ptr<SubtitleSet> make(const std::filesystem::path& path,
                                             VideoSize storedSize);
    SubtitleSet(const SubtitleSet&) = delete;
    SubtitleSet& operator=(const SubtitleSet&) = delete;

    // Before any other thread uses it: the subtitle streams of |probed| as
    // tracks (the one flagged forced or default chosen), and the fonts
    // attached to it for the renderer.
    void addStreams(const AVFormatContext& probed);
    bool hasStreams() const { return !m_decoders.empty(); }
    // The track of a file beside the media; the first is shown unless a
    // track was chosen already.
    void addFileTrack(SubtitleTrack track);
    // A packet of the stream numbered |streamIndex| (see SubtitlePacketSink).
    // The same packet read again (after a seek) is left out.
    void take(int streamIndex, AVPacket& packet, Microseconds start, Microseconds duration);

    std::vector<MediaTrack> tracks() const;
    int chosen() const;
    // -1 shows none; an index out of range is ignored.
    void choose(int index);
    // Both in the media's time, |delay| later than the events' own (see setDelay).
    std::optional<SubtitleSpan> eventAt(Microseconds time) const;
    // See SubtitleSource.
    std::optional<SubtitleDrawing> drawingFor(Microseconds time, VideoSize area);
    // Every event shows |delay| later than its own time (earlier when
    // negative), from the next drawing on: the one on screen is drawn again.
    void setDelay(Microseconds delay);
    Microseconds delay() const { return Microseconds{m_delay.load()}; }
    void setChangeListener(std::function<void()> listener);

private:
    SubtitleSet(const std::filesystem::path& path, VideoSize storedSize);
    // On the renderer's thread: draws what was asked last.
    void draw(AssPainter* painter);
    std::shared_ptr<const SubtitlePicture> drawChosen(AssPainter* painter, Microseconds time,
                                                      VideoSize area);
    void drawAgainIfShownIn(Microseconds start, std::optional<Microseconds> end);
    void drawAgain();
    void askToDraw(); // with m_drawingMutex held
    void changed();

    const std::filesystem::path m_path;
    const VideoSize m_storedSize;

    // Fixed once the streams are added.
    std::map<int, std::size_t> m_trackOfStream;

    // The packets' side; taken before m_mutex.
    std::mutex m_intakeMutex;
    std::map<int, std::unique_ptr<SubtitleDecoder>> m_decoders; // guarded by m_intakeMutex
    // Packets taken, by stream, start, size and contents.
    std::set<std::tuple<int, int64_t, int, std::size_t>> m_taken; // guarded by m_intakeMutex
    std::set<std::size_t> m_fullTracks; // guarded by m_intakeMutex: said so once

    mutable std::mutex m_mutex;          // held while drawing; takes no other
    std::vector<SubtitleTrack> m_tracks; // guarded by m_mutex
    int m_chosen = -1;                   // guarded by m_mutex
    bool m_choiceMade = false;           // guarded by m_mutex: by a file beside or the user
    // The renderer's thread's, guarded by m_mutex: the last picture drawn.
    std::shared_ptr<const SubtitlePicture> m_picture;
    const void* m_pictureOf = nullptr; // the track or bitmap event it shows
    VideoSize m_pictureArea;
    bool m_pictureValid = false;

    struct Asked {
        Microseconds time{}; // in the events' time: the frame's less the delay
        VideoSize area;
        Microseconds delay{};
    };
    std::mutex m_drawingMutex;              // leaf lock besides the renderer's
    std::optional<Asked> m_asked;           // guarded by m_drawingMutex
    std::uint64_t m_generation = 0;         // guarded by m_drawingMutex: what shows changed
    std::atomic<int64_t> m_delay = 0;       // microseconds; changed under m_drawingMutex
    std::optional<SubtitleDrawing> m_drawn; // guarded by m_drawingMutex: the newest
    std::uint64_t m_drawnGeneration = 0;    // guarded by m_drawingMutex
    bool m_drawPosted = false;              // guarded by m_drawingMutex

    std::mutex m_listenerMutex;       // held while the listener runs
    std::function<void()> m_listener; // guarded by m_listenerMutex
};

} // namespace tarnview::media
