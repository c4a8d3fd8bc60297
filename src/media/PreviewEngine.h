#pragma once

#include "media/device/MediaDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tarnview::media {

// A second opening of the file that plays, showing the exact frame of another
// place (the preview over the seek bar): an engine of its own that reads only
// the pictures, so that playing and the main picture are never disturbed.
// Opening, seeking and closing run on a thread of the preview's own, so the
// caller never waits for them; the engine's threads hand the pictures to the
// sink, the frames on the way to a far place (its keyframe first) included.
// A newer place replaces one not yet reached.
class PreviewEngine {
public:
    // How long an opened file stays open with no place asked for: its
    // decoder's threads and pictures (about 90 MB at 1080p) go back to the
    // system, and the next place opens the file again.
    static constexpr Milliseconds kRestAfter{30'000};

    // |sink| outlives the preview engine.
    explicit PreviewEngine(VideoSink& sink, Milliseconds restAfter = kRestAfter);
    ~PreviewEngine();
    PreviewEngine(const PreviewEngine&) = delete;
    PreviewEngine& operator=(const PreviewEngine&) = delete;

    // Any thread: shows pictures of |path| from now on, in place of the file
    // before, which closes at once; |path| opens at the first show(). An
    // empty path closes only. A file that does not open (no video) shows
    // nothing. Returns what servingFile() gives while its pictures come.
    std::uint64_t open(std::filesystem::path path);
    // Any thread: the open whose pictures the sink gets now. Pictures of the
    // file before may still come after open() returns, never after this
    // gives the new one.
    std::uint64_t servingFile() const { return m_serving.load(); }
    // Any thread: the exact frame at |place| of the file opened last.
    void show(Milliseconds place);

private:
    // The preview never plays; nothing its device tells needs an answer.
    class QuietListener final : public DeviceListener {
    public:
        void deviceReachedEnd() override {}
        void deviceFailed(MediaError) override {}
    };

    void run(const std::stop_token& stop);

    VideoSink& m_sink;
    const Milliseconds m_restAfter;
    QuietListener m_listener;

    std::mutex m_mutex; // leaf lock
    std::condition_variable_any m_wake;
    std::optional<std::filesystem::path> m_openWanted; // guarded by m_mutex
    std::uint64_t m_opens = 0;                         // guarded by m_mutex
    std::atomic<std::uint64_t> m_serving = 0;
    std::optional<Milliseconds> m_placeWanted; // guarded by m_mutex

    std::jthread m_thread; // declared last: stopped and joined first
};

} // namespace tarnview::media
