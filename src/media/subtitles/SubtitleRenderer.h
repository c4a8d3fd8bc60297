#pragma once

#include "media/device/MediaDevice.h"
#include "media/subtitles/LibassHandles.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

namespace tarnview::media {

// What a job on the renderer's thread draws text subtitles with.
class AssPainter {
public:
    explicit AssPainter(ASS_Renderer& renderer) : m_renderer(renderer) {}

    // libass's images of |track| at |time| for a picture shown in |frame|
    // pixels whose stored (coded) size is |storage|; null when none show.
    // |changed| says whether they differ from the images of |track| drawn
    // last (the renderer draws every media's tracks in turn). Valid until
    // the next call.
    const ASS_Image* render(ASS_Track& track, std::chrono::microseconds time, VideoSize frame,
                            VideoSize storage, bool& changed);
    // Whether render() has drawn anything yet.
    bool hasDrawn() const { return m_lastTrack != nullptr; }

private:
    ASS_Renderer& m_renderer;
    VideoSize m_frame;
    VideoSize m_storage;
    const ASS_Track* m_lastTrack = nullptr; // whose images libass compares with
};

// libass for the whole process: one library, which holds the fonts attached
// to the files opened, and one renderer, whose fonts fontconfig finds once.
// Both are used on a thread of its own, which carries out the jobs posted in
// their order. It lives as long as the process, so that nothing ever waits
// for it to end: fontconfig's first scan of the fonts may take seconds.
class SubtitleRenderer {
public:
    static SubtitleRenderer& process();

    // Any thread. The library tracks are made from; null when libass could
    // not start.
    ASS_Library* library() const { return m_library.get(); }
    // Any thread. Adds a font attached to a media file: text after it draws
    // with it. The same font again is added once.
    void addFont(std::string name, std::string data);

    // Any thread. |job| runs on the renderer's thread, with null when libass
    // could not start.
    using Job = std::function<void(AssPainter*)>;
    void post(Job job);

private:
    SubtitleRenderer();
    void run();
    // The libraries libass draws with (harfbuzz among them) free what they
    // hold when the process ends: from the first drawing on, the end of the
    // process waits for the job under way and runs no other.
    void finishAtExit();

    AssLibraryPtr m_library;
    // The thread's alone: fonts are set up when it starts.
    AssRendererPtr m_renderer;

    std::mutex m_mutex; // leaf lock
    std::condition_variable m_posted;
    std::condition_variable m_idle;
    bool m_busy = false;    // guarded by m_mutex: a job runs
    bool m_exiting = false; // guarded by m_mutex: the process ends
    std::deque<Job> m_jobs;                                              // guarded by m_mutex
    std::set<std::tuple<std::string, std::size_t, std::size_t>> m_fonts; // guarded by m_mutex
    std::thread m_thread;                                                // never joined
};

} // namespace tarnview::media
