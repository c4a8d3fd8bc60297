#pragma once

#include "media/engine/Demuxer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/SoundFeed.h"
#include "media/engine/VideoDecoder.h"

#include <functional>
#include <optional>

namespace tarnview::media {

// Finds the pictures that seeks and steps land on, and brings the sound to
// the place chosen. Called on the engine's command thread with the workers
// parked,
// so that it uses the demuxer and the decoders as they stand: a small forward
// seek decodes on from there, a step back or a seek to a place just decoded
// comes from the frame cache. Every search stops short once the command it
// serves is overtaken, with the demuxer and the decoders in order.
class Positioner {
public:
    using FramePtr = std::shared_ptr<const VideoFrame>;
    // True when the command under way is no longer wanted (a newer command,
    // a close): polled between pictures.
    using Overtaken = std::function<bool()>;

    // Follows a seek's decoding toward its target.
    class Watcher {
    public:
        // |frame| was decoded on the way and is not the one looked for;
        // |keyframe| when decoding started over from it.
        virtual void passed(const FramePtr& frame, bool keyframe) = 0;

    protected:
        ~Watcher() = default;
    };

    // |video| and |sound| are null for a stream the device does not play.
    // |onlySeeks| for a device that is only ever sought (a preview): a seek
    // may end its decoding at its target (VideoDecoder::setTarget) when the
    // next one will most likely start over from a keyframe anyway
    // (seekEndsAt).
    Positioner(Demuxer& demuxer, FrameCache& cache, VideoDecoder* video, SoundFeed* sound,
               Overtaken overtaken, bool onlySeeks = false);

    // The picture on screen at |time|; once overtaken, the latest picture
    // decoded toward it (at least one more than the decoder stood at, so
    // that seeks in quick succession each bring a new picture).
    FramePtr frameAt(Microseconds time, Watcher& watcher);
    // The picture |frames| frames from |current|: frame by frame, or by the
    // frame rate for a long step. Null when there is none; once overtaken,
    // the latest picture reached.
    FramePtr frameAfter(FramePtr current, int frames);
    // Moves the demuxer to |time| for the sound alone (no pictures to find).
    void seekSound(Microseconds time);
    // Reads both streams again from |time|: the sound is ahead of the
    // picture. The picture at |time| when there is video.
    FramePtr rereadFrom(Microseconds time);

    // The decoder was handed a state decoded elsewhere up to |last| (a
    // packet at or after |time|, whose place in the file is known): moves
    // the demuxer to the keyframe before |time| and reads on past |last|, so
    // that decoding goes on with the packet after it. False when |last| is
    // not met: the decoder is flushed.
    bool followPacket(Microseconds time, VideoDecoder::PacketMark last);

    void settleSoundAt(Microseconds time);
    bool soundCanResumeAt(Microseconds time) const;

    // Playing goes on from |current|. After steps back the decoder stands
    // further on: true when the frames in between all come from the cache,
    // otherwise the decoder goes back to |current|.
    bool prepareForPlay(const FramePtr& current);
    // Where decoding ahead of |current| while halted should stop; none when
    // the decoder does not stand at |current| or a little past it.
    std::optional<Microseconds> lookAheadEnd(const FramePtr& current) const;

private:
    Microseconds fullDecodeSpan() const;
    bool seekEndsAt(Microseconds target);
    FramePtr decodeTo(Microseconds target, Microseconds fullDecodeSpan, Watcher* watcher = nullptr,
                      bool endsThere = false);
    FramePtr decodeFromKeyframe(Microseconds target, Microseconds fullDecodeSpan,
                                Watcher* watcher = nullptr, bool endsThere = false);
    FramePtr decodeForwardTo(Microseconds target, Watcher* watcher = nullptr);
    bool canDecodeForwardTo(Microseconds target) const;
    std::optional<Microseconds> indexedKeyframe(Microseconds time, int direction) const;
    bool keyframeBetween(Microseconds from, Microseconds to) const;
    bool seekDemuxer(const AVStream* stream, Microseconds target);
    bool decoderStandsAt(const FramePtr& frame) const;
    FramePtr stepForwardFrom(const FramePtr& current);
    FramePtr stepBackFrom(const FramePtr& current);

    Demuxer& m_demuxer;
    FrameCache& m_cache;
    VideoDecoder* const m_video;
    SoundFeed* const m_sound;
    const Overtaken m_overtaken;
    const bool m_onlySeeks;
    std::optional<Microseconds> m_lastSeek; // the target of the seek before
};

} // namespace tarnview::media
