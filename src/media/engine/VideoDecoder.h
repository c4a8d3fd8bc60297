#pragma once

#include "media/engine/FrameCache.h"
#include "media/engine/MediaFile.h"
#include "media/engine/PacketQueue.h"

#include <functional>
#include <memory>
#include <optional>

namespace tarnview::media {

// Decodes the video stream into VideoFrames, one frame of look-ahead (peek,
// then take), and files every picture in the frame cache as it comes out.
// Used by one thread at a time: the video thread while playing, the
// controlling thread while the workers are parked.
class VideoDecoder {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;
    using PacketSource = std::function<PacketQueue::Popped()>;
    enum class Status { Frame, EndOfStream, Interrupted, Failed };
    struct Next {
        Status status = Status::EndOfStream;
        FramePtr frame;
    };

    static Result<std::unique_ptr<VideoDecoder>> open(const MediaFile& file, FrameCache& cache,
                                                      const std::filesystem::path& path);

    VideoSize displaySize() const { return m_displaySize; }
    Microseconds frameDuration() const { return m_frameDuration; }

    // The next frame in presentation order, decoding packets from |source|.
    Next peek(const PacketSource& source);
    // Consumes the frame that peek() returned.
    FramePtr take();
    // The frame taken last: the decoder continues after it.
    const FramePtr& previous() const { return m_previous; }
    // Leaves out non-reference frames whose packets come before |time|, as a
    // seek that only needs the frame at a later time can. Frames decoded
    // before |time| are not cached, since skipped ones may lie between them.
    void skipNonReferenceBefore(std::optional<Microseconds> time) { m_skipBefore = time; }
    // Forgets everything in flight: the demuxer has moved.
    void flush();

private:
    VideoDecoder(const MediaFile& file, CodecContextPtr context, FrameCache& cache);
    FramePtr wrap(AVFrame* picture);
    void send(PacketPtr packet);

    const MediaFile& m_file;
    AVStream* m_stream;
    CodecContextPtr m_context;
    FrameCache& m_cache;
    VideoSize m_displaySize;
    Microseconds m_frameDuration{};
    AVFramePtr m_scratch{av_frame_alloc()};

    FramePtr m_peeked;
    FramePtr m_previous;
    std::optional<Microseconds> m_lastDecoded; // time of the frame decoded last
    std::optional<Microseconds> m_skipBefore;
    bool m_draining = false;
    bool m_ended = false;
    int m_failuresInARow = 0;
};

} // namespace tarnview::media
