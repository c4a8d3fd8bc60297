#pragma once

#include "media/engine/Deinterlacer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/MediaFile.h"
#include "media/engine/PacketQueue.h"
#include "media/engine/StreamLightLevels.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarnview::media {

// How a decoder trades its pictures' finish for speed and memory.
struct DecoderProfile {
    unsigned threads = 0; // 0: one a core
    // Leaves out the deblocking filter: invisible in a picture shown a few
    // times smaller than it was coded, and a large share of the decoding.
    bool skipLoopFilter = false;
};

// Decodes the video stream into VideoFrames, one frame of look-ahead (peek,
// then take), and files every picture in the frame cache as it comes out.
// Pictures to deinterlace pass a Deinterlacer first, which holds one picture
// back; a progressive stream in DeinterlaceMode::Auto never builds one.
// Used by one thread at a time: the video thread while playing, the
// command thread while the workers are parked.
class VideoDecoder {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;
    using PacketSource = std::function<PacketQueue::Popped()>;
    enum class Status { Frame, EndOfStream, Interrupted, Failed };
    struct Next {
        Status status = Status::EndOfStream;
        FramePtr frame;
    };
    // A packet of the stream, known again when read a second time.
    struct PacketMark {
        int64_t dts = 0;
        int64_t position = 0; // in the file, -1 when unknown
        bool operator==(const PacketMark&) const = default;
    };

    static Result<std::unique_ptr<VideoDecoder>> open(const MediaFile& file, FrameCache& cache,
                                                      const std::filesystem::path& path,
                                                      DecoderProfile profile = {});

    VideoSize displaySize() const { return m_displaySize; }
    // Clockwise degrees (0, 90, 180 or 270) the pictures are turned to show.
    int rotation() const { return m_rotation; }
    Microseconds frameDuration() const { return m_frameDuration; }

    // The next frame in presentation order, decoding packets from |source|.
    Next peek(const PacketSource& source);
    // Consumes the frame that peek() returned.
    FramePtr take();
    // The frame taken last: the decoder continues after it. None once
    // decoding ended at a target (see setTarget).
    const FramePtr& previous() const { return m_endedAtTarget ? kNoFrame : m_previous; }
    // Until the next flush only the frame on screen at |target| and the
    // frames from |keepFrom| on are wanted: a non-reference frame before
    // |keepFrom| is left out when a frame already sent lies between it and
    // the target, so that it cannot be the one on screen there. With
    // |endsThere| nothing after the target is wanted either: the first
    // packet that lies after it in decoding order as well (so that no frame
    // still to come can be on screen there) is not sent, and the frames in
    // flight are drained out instead. A frame-threaded decoder gives a
    // picture out only once a packet for each of its threads follows it;
    // those would be decoded for nothing when the next command seeks. The
    // stream then ends there until the next flush.
    void setTarget(Microseconds target, Microseconds keepFrom, bool endsThere = false);
    // Whether a frame after the one taken last, and on screen at |time|, may
    // have been left out for a target beyond |time| (a search cut short):
    // decoding on from here would pass over it.
    bool mayMissFrameAt(Microseconds time) const;
    // Forgets everything in flight: the demuxer has moved. Decoding starts
    // again at the next keyframe, or at the first packet when the demuxer
    // stands at the start of the file.
    void flush(bool atStart);
    DeinterlaceMode deinterlace() const { return m_deinterlace; }
    // Applies to the pictures decoded after the next flush.
    void setDeinterlace(DeinterlaceMode mode);
    // The packet taken from the source last since the last flush.
    std::optional<PacketMark> lastPacket() const { return m_lastPacket; }
    // Trades where decoding stands (the codec's state, the frames in flight
    // and those held back) with |other|, a decoder of the same stream opened
    // with the same threads; each keeps its file, its cache and its count.
    // The decoder then goes on with the packets that follow other's last.
    void exchangeState(VideoDecoder& other);
    // How many pictures have come out so far; read from any thread.
    std::uint64_t framesDecoded() const { return m_framesDecoded.load(); }

private:
    VideoDecoder(const MediaFile& file, CodecContextPtr context, FrameCache& cache);
    void pass(AVFrame* picture);
    bool deinterlaces(const AVFrame& picture) const;
    FramePtr wrap(AVFrame* picture);
    void send(PacketPtr packet);
    bool skippable(Microseconds packetTime) const;
    bool liesPastTarget(const AVPacket& packet) const;
    void drain();

    static inline const FramePtr kNoFrame;

    const MediaFile& m_file;
    AVStream* m_stream;
    CodecContextPtr m_context;
    FrameCache& m_cache;
    VideoSize m_displaySize;
    int m_rotation = 0;
    Microseconds m_frameDuration{};
    StreamLightLevels m_lightLevels;
    AVFramePtr m_scratch{av_frame_alloc()};

    FramePtr m_peeked;
    FramePtr m_previous;
    std::optional<Microseconds> m_lastDecoded; // time of the frame decoded last
    Microseconds m_lastDuration{};             // and its duration
    bool m_atStart = true;                     // nothing decoded since the start of the file
    bool m_awaitingKeyframe = false;      // after a seek: packets before a keyframe are dropped
    std::optional<Microseconds> m_target; // see setTarget()
    Microseconds m_keepFrom{};
    std::optional<Microseconds> m_latestToTarget; // latest packet sent at or before m_target
    // Sent while non-reference frames were left out, each with the latest
    // packet sent then at or before the target, which lies after it.
    std::map<Microseconds, Microseconds> m_maybeSkipped;
    bool m_draining = false;
    bool m_endsAtTarget = false;  // see setTarget()
    bool m_endedAtTarget = false; // drained for it: nothing more comes until a flush
    DeinterlaceMode m_deinterlace = DeinterlaceMode::Auto;
    std::unique_ptr<Deinterlacer> m_deinterlacer; // until the next flush, once a picture needs it
    AVFramePtr m_held{av_frame_alloc()}; // a picture of a new size, waiting for the filter to empty
    bool m_cannotDeinterlace = false;    // the filter refused the stream's pictures
    bool m_ended = false;
    int m_failuresInARow = 0;
    std::optional<PacketMark> m_lastPacket;
    std::atomic<std::uint64_t> m_framesDecoded = 0;
};

} // namespace tarnview::media
