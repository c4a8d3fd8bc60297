#include "media/PreviewEngine.h"

#include "media/engine/OpenEngine.h"

#include <malloc.h>
#include <memory>
#include <utility>

namespace tarnview::media {

PreviewEngine::PreviewEngine(VideoSink& sink, Milliseconds restAfter)
    : m_sink(sink), m_restAfter(restAfter), m_thread([this](std::stop_token stop) { run(stop); })
{
}

PreviewEngine::~PreviewEngine()
{
    m_thread.request_stop();
    m_wake.notify_all();
}

std::uint64_t PreviewEngine::open(std::filesystem::path path)
{
    std::uint64_t opens = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_openWanted = std::move(path);
        m_placeWanted.reset(); // a place of the file before
        opens = ++m_opens;
    }
    m_wake.notify_all();
    return opens;
}

void PreviewEngine::show(Milliseconds place)
{
    {
        const std::lock_guard lock(m_mutex);
        m_placeWanted = place;
    }
    m_wake.notify_all();
}

void PreviewEngine::run(const std::stop_token& stop)
{
    std::unique_ptr<MediaDevice> device;
    // Opened at the first place asked for: most files are played without
    // a look at the preview, and an open engine holds its decoder's threads
    // and their pictures. Closed again when no place was asked for a while.
    std::optional<std::filesystem::path> unopened;
    std::filesystem::path opened;
    const auto close = [&] {
        if (device)
            device->setVideoSink(nullptr);
        device.reset();
    };
    const auto asked = [this] { return m_openWanted || m_placeWanted; };
    for (;;) {
        std::optional<std::filesystem::path> toOpen;
        std::optional<Milliseconds> place;
        std::uint64_t opens = 0;
        {
            std::unique_lock lock(m_mutex);
            if (device && !m_wake.wait_for(lock, stop, m_restAfter, asked)) {
                if (stop.stop_requested())
                    break;
                lock.unlock();
                close();
                // Most of the decoder's pictures were carved from the heap,
                // which keeps freed pages until asked to give them back.
                malloc_trim(0);
                unopened = std::move(opened);
                continue;
            }
            m_wake.wait(lock, stop, asked);
            if (stop.stop_requested())
                break;
            toOpen = std::exchange(m_openWanted, std::nullopt);
            place = std::exchange(m_placeWanted, std::nullopt);
            opens = m_opens;
        }
        if (toOpen) {
            close(); // the device before gives no picture once this returns
            m_serving = opens;
            unopened = toOpen->empty() ? std::nullopt : std::move(toOpen);
        }
        if (place && unopened) {
            auto engine = openEngine(*unopened, m_listener, DeviceOptions{.picturesOnly = true});
            opened = *std::exchange(unopened, std::nullopt);
            if (auto* ready = std::get_if<std::unique_ptr<MediaDevice>>(&engine)) {
                device = std::move(*ready);
                device->setVideoSink(&m_sink);
            }
        }
        if (place && device)
            device->seek(*place);
    }
    close();
}

} // namespace tarnview::media
