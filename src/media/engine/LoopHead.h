#pragma once

#include "media/engine/Demuxer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/Positioner.h"
#include "media/engine/VideoDecoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarnview::media {

// The start of a loop decoded before the jump back to it. Far from a
// keyframe the picture at the start takes every frame before it to decode,
// which the jump would spend with the clock standing still and the sound
// silent. So a second decoder, over the file opened once more, decodes up to
// that picture on a thread of its own once the loop is set, and again after
// each jump; the jump hands the engine's decoder that decoder's state, and
// the engine's demuxer reads on from the packet after the last one it was
// given, which costs reading, not decoding.
//
// Threads: the controlling thread calls prepare(); the command thread calls
// setDeinterlace() and, with the workers parked, take(); the head's own
// thread opens the file and decodes.
class LoopHead {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;

    // Before any thread reads |played|. Null when the media cannot be opened
    // a second time (read from the web or from memory).
    static std::unique_ptr<LoopHead> forMedia(const std::filesystem::path& path,
                                              const MediaFile& played, const VideoDecoder& decoder);
    ~LoopHead();
    LoopHead(const LoopHead&) = delete;
    LoopHead& operator=(const LoopHead&) = delete;

    // Decodes up to the picture at |start| from now on; none forgets it.
    void prepare(std::optional<Microseconds> start);
    // Pictures from now on are deinterlaced in |mode|, as the engine's are.
    void setDeinterlace(DeinterlaceMode mode) { m_deinterlace = mode; }

    // Waits up to |timeout| until the start asked for last is decoded, or
    // known not to be: for programs that drive the engine without a window.
    bool waitUntilPrepared(std::chrono::milliseconds timeout);

    struct Taken {
        FramePtr frame;                 // the picture at the start
        VideoDecoder::PacketMark until; // the last packet the state was given
    };
    // When the picture at |start| is ready in |decoder|'s mode: hands
    // |decoder| the state that stands right after it, and prepares the next
    // jump there.
    std::optional<Taken> take(Microseconds start, VideoDecoder& decoder);

private:
    // What the second opening must match, read before any thread starts.
    struct Streams {
        unsigned count = 0;
        int videoIndex = -1;
        AVCodecID codec = AV_CODEC_ID_NONE;
        int width = 0;
        int height = 0;
        AVRational timeBase{};
        Microseconds length{};
        Microseconds frameDuration{};
        bool operator==(const Streams&) const;
    };
    struct Ready {
        Microseconds start;
        DeinterlaceMode mode;
        FramePtr frame;
        VideoDecoder::PacketMark until;
    };
    // The second opening and what decodes it.
    struct Decoding {
        explicit Decoding(const std::filesystem::path& path, MediaFile file);
        Demuxer demuxer;
        FrameCache cache;
        std::unique_ptr<VideoDecoder> decoder;
        std::unique_ptr<Positioner> positioner;
    };
    // Asked for nothing: a seek's pictures on the way are not shown.
    class Unwatched final : public Positioner::Watcher {
    public:
        void passed(const FramePtr&, bool) override {}
    };

    LoopHead(const std::filesystem::path& path, Streams streams) : m_path(path), m_streams(streams)
    {
    }
    static Streams streamsOf(const MediaFile& file, const VideoDecoder& decoder);
    void run();
    std::unique_ptr<Decoding> openAgain() const;
    std::optional<Ready> decodeHead(Microseconds start);

    const std::filesystem::path m_path;
    const Streams m_streams;
    // Set under m_mutex by the head's thread, which alone uses it while
    // m_busy; take() uses it under m_mutex otherwise.
    std::unique_ptr<Decoding> m_decoding;
    Unwatched m_unwatched;
    std::atomic<std::uint64_t> m_requests = 0; // a newer request overtakes the head's decoding
    std::atomic<std::uint64_t> m_serving = 0;  // the request being decoded
    std::atomic<bool> m_closing = false;
    std::atomic<DeinterlaceMode> m_deinterlace = DeinterlaceMode::Auto;

    std::mutex m_mutex; // guards the members below
    std::condition_variable m_changed;
    std::optional<Microseconds> m_wanted; // the start asked for
    bool m_busy = false;                  // the head's thread decodes
    bool m_unusable = false;              // the media could not be opened again
    std::optional<Ready> m_ready;
    std::thread m_thread; // started by the first prepare()
};

} // namespace tarnview::media
