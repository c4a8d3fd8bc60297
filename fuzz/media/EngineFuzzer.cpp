// libFuzzer target for the playback engine: any bytes are read through an I/O
// context of ours, as a file would be. What opens is sought, stepped both
// ways and played for a few frames; what does not must say why.
#include "media/engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
constexpr int kIoBufferBytes = 4096;

// The input as a file that libavformat reads and seeks in.
struct MemoryFile {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;

    static int read(void* opaque, std::uint8_t* buffer, int wanted)
    {
        auto& file = *static_cast<MemoryFile*>(opaque);
        const std::size_t count =
            std::min(static_cast<std::size_t>(wanted), file.size - file.offset);
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, file.data + file.offset, count);
        file.offset += count;
        return static_cast<int>(count);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto& file = *static_cast<MemoryFile*>(opaque);
        const auto size = static_cast<int64_t>(file.size);
        int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(file.offset) + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        file.offset = static_cast<std::size_t>(target);
        return target;
    }
};

IoContextPtr readerOf(MemoryFile& file)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    IoContextPtr context(avio_alloc_context(buffer, kIoBufferBytes, 0, &file, &MemoryFile::read,
                                            nullptr, &MemoryFile::seek));
    if (!context)
        av_free(buffer);
    return context;
}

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
    MemoryFile input{data, size};
    IoContextPtr reader = readerOf(input);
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
