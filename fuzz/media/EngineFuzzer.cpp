// libFuzzer target for the playback engine: any bytes are read through an I/O
// context of ours, as a file would be. What opens is sought, stepped both
// ways and played for a few frames; what does not must say why.
#include "media/engine/Engine.h"
#include "media/engine/MemoryInput.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace std::chrono_literals;
using namespace tarnview::media;

// Playing stops after this many pictures, this much media time, or this long
// a wait for either, whichever comes first.
constexpr int kPicturesToPlay = 3;
constexpr Milliseconds kTimeToPlay = 120ms;
constexpr auto kPlayWait = 250ms;

// Counts what the engine reports from its threads and lets the fuzzer wait
// for enough of it.
class Watcher final : public DeviceListener, public VideoSink {
public:
    void deviceReachedEnd() override
    {
        note([&] { m_ended = true; });
    }
    void deviceFailed(MediaError error) override
    {
        if (error.reason.empty())
            std::abort();
        note([&] { m_failed = true; });
    }
    void showFrame(std::shared_ptr<const VideoFrame> frame) override
    {
        if (!frame)
            std::abort();
        note([&] { ++m_pictures; });
    }

    void waitWhilePlaying(const MediaDevice& device)
    {
        std::unique_lock lock(m_mutex);
        const int before = m_pictures;
        m_changed.wait_for(lock, kPlayWait, [&] {
            return m_ended || m_failed || m_pictures - before >= kPicturesToPlay ||
                   device.position() >= kTimeToPlay;
        });
    }

private:
    template <class Change> void note(Change change)
    {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;  // guarded by m_mutex
    bool m_failed = false; // guarded by m_mutex
    int m_pictures = 0;    // guarded by m_mutex
};

void checkPlace(const MediaDevice& device)
{
    const Milliseconds place = device.position();
    if (place < 0ms || place > std::max(device.length(), Milliseconds{0}) + 1ms)
        std::abort();
}

void exercise(MediaDevice& device, Watcher& watcher)
{
    device.setVideoSink(&watcher);
    const Milliseconds length = device.length();
    if (length < 0ms)
        std::abort();
    device.seek(length / 2);
    checkPlace(device);
    device.step(1);
    device.step(-2);
    device.seek(length);
    device.step(-1);
    device.seek(0ms);
    checkPlace(device);
    device.play();
    watcher.waitWhilePlaying(device);
    device.halt();
    device.step(1);
    device.setVideoSink(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryInput input({data, size});
    IoContextPtr reader = input.reader();
    if (!reader)
        return 0;
    auto file = MediaFile::open("fuzz input", std::move(reader));
    if (const auto* error = std::get_if<MediaError>(&file)) {
        if (error->reason.empty())
            std::abort();
        return 0;
    }
    Watcher watcher;
    auto device = Engine::open("fuzz input", std::move(std::get<MediaFile>(file)), watcher,
                               [](AudioRing& ring, PlaybackClock& clock) {
                                   return AudioOutput::open(ring, clock, AudioOutput::Kind::Silent);
                               });
    if (const auto* error = std::get_if<MediaError>(&device)) {
        if (error->reason.empty())
            std::abort();
        return 0;
    }
    exercise(*std::get<std::unique_ptr<MediaDevice>>(device), watcher);
    return 0;
}
