#include "media/subtitles/SubtitleRenderer.h"

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <optional>

namespace tarnview::media {

namespace {

// Only libass's errors; its warnings about damaged styling would flood the
// terminal for a damaged file.
void assMessage(int level, const char* format, va_list arguments, void*)
{
    if (level > 1)
        return;
    std::fputs("tarnview: libass: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

} // namespace

const ASS_Image* AssPainter::render(ASS_Track& track, std::chrono::microseconds time,
                                    VideoSize frame, VideoSize storage, bool& changed)
{
    // libass drops its caches when the sizes change: only then are they set.
    if (frame != m_frame) {
        ass_set_frame_size(&m_renderer, frame.width, frame.height);
        m_frame = frame;
    }
    if (storage != m_storage) {
        ass_set_storage_size(&m_renderer, storage.width, storage.height);
        m_storage = storage;
    }
    int change = 0;
    const ASS_Image* images = ass_render_frame(
        &m_renderer, &track, std::chrono::floor<std::chrono::milliseconds>(time).count(), &change);
    // libass compares with the images it drew last, which may be another
    // track's; a track without events returns before drawing, and leaves
    // them standing.
    changed = change != 0 || &track != m_lastTrack;
    if (images)
        m_lastTrack = &track;
    return images;
}

// Never destroyed: its thread may be inside fontconfig when the process ends.
SubtitleRenderer& SubtitleRenderer::process()
{
    static SubtitleRenderer* const renderer = new SubtitleRenderer;
    return *renderer;
}

SubtitleRenderer::SubtitleRenderer() : m_library(ass_library_init())
{
    if (m_library)
        ass_set_message_cb(m_library.get(), assMessage, nullptr);
    m_thread = std::thread([this] { run(); });
}

void SubtitleRenderer::addFont(std::string name, std::string data)
{
    if (!m_library || data.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_fonts.emplace(name, data.size(), std::hash<std::string>{}(data)).second)
            return;
    }
    // The library's fonts change only on the thread that draws with them.
    post([this, name = std::move(name), data = std::move(data)](AssPainter*) mutable {
        ass_add_font(m_library.get(), name.c_str(), data.data(), static_cast<int>(data.size()));
    });
}

void SubtitleRenderer::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_posted.notify_one();
}

void SubtitleRenderer::run()
{
    if (m_library) {
        m_renderer.reset(ass_renderer_init(m_library.get()));
        if (m_renderer)
            ass_set_fonts(m_renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT,
                          nullptr, 1);
    }
    std::optional<AssPainter> painter;
    if (m_renderer)
        painter.emplace(*m_renderer);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_idle.notify_all();
            m_posted.wait(lock, [this] { return !m_jobs.empty() && !m_exiting; });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        job(painter ? &*painter : nullptr);
        // Registered once the libraries have set up their own handlers for
        // the end of the process, so that it runs before theirs.
        if (painter && painter->hasDrawn()) {
            static std::once_flag registered;
            std::call_once(registered, [] { std::atexit([] { process().finishAtExit(); }); });
        }
    }
}

void SubtitleRenderer::finishAtExit()
{
    std::unique_lock lock(m_mutex);
    m_exiting = true;
    m_idle.wait(lock, [this] { return !m_busy; });
}

} // namespace tarnview::media
