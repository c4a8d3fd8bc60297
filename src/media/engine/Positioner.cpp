#include "media/engine/Positioner.h"

#include <algorithm>
#include <utility>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// A forward seek this short decodes on from the current picture rather than
// from a keyframe (slow motion moves 50 ms, the seek bar's keys 100 ms).
constexpr Microseconds kForwardDecodeLimit = 600ms;
// A random seek decodes every frame of this stretch before the target (and
// may leave out non-reference frames before it): more than the gap between
// any two frames of a constant-rate stream.
constexpr int kFullDecodeFrames = 3;
// When a seek lands after the target, the next one goes this much further
// back, then twice as far each time.
constexpr Microseconds kSeekBackStep = 1s;
// Steps longer than this (a second at 25 fps) go by time, not frame by frame.
constexpr int kLongStepFrames = 25;
// Frames decoded past the one shown while halted, for the next steps and
// short seeks forward.
constexpr int kLookAheadFrames = 4;
// What a frame-threaded decoder decodes past a seek's target to give it out:
// about a frame for each of a preview's threads.
constexpr double kFramesFedPastTarget = 8;

} // namespace

Positioner::Positioner(Demuxer& demuxer, FrameCache& cache, VideoDecoder* video, SoundFeed* sound,
                       Overtaken overtaken, bool onlySeeks)
    : m_demuxer(demuxer), m_cache(cache), m_video(video), m_sound(sound),
      m_overtaken(std::move(overtaken)), m_onlySeeks(onlySeeks)
{
}

Positioner::FramePtr Positioner::frameAt(Microseconds time, Watcher& watcher)
{
    const bool endsThere = seekEndsAt(time);
    m_cache.setFocus(time);
    if (FramePtr frame = m_cache.frameAt(time))
        return frame;
    return decodeTo(time, fullDecodeSpan(), &watcher, endsThere);
}

// A seek that ends its decoding saves the frames a frame-threaded decoder
// decodes past the target; one that does not keeps what it decoded for the
// next seek, which decodes on from there when it lies further on before the
// next keyframe. After a pointer that moved on (a little, or with no keyframe
// between) the next most likely lies further on; after a jump it may lie
// anywhere, so that the stretch before the next keyframe, against the whole
// length, says how likely, and the stretch since the last one what it saves.
bool Positioner::seekEndsAt(Microseconds target)
{
    const auto before = std::exchange(m_lastSeek, target);
    if (!m_onlySeeks)
        return false;
    if (before && *before <= target &&
        (target - *before <= kForwardDecodeLimit || !keyframeBetween(*before, target)))
        return false;
    const MediaLength& length = m_demuxer.length();
    const auto keyframe = indexedKeyframe(target, AVSEEK_FLAG_BACKWARD);
    if (!length.exact() || length.value() <= Microseconds{} || !keyframe)
        return true;
    const Microseconds next = indexedKeyframe(target + 1us, 0).value_or(length.value());
    const double chance = static_cast<double>(std::max(next - target, Microseconds{}).count()) /
                          static_cast<double>(length.value().count());
    const double saved = static_cast<double>((target - *keyframe).count()) /
                         static_cast<double>(m_video->frameDuration().count());
    return chance * saved < kFramesFedPastTarget;
}

// The time of the indexed keyframe at or before |time| (AVSEEK_FLAG_BACKWARD),
// or at or after it (0).
std::optional<Microseconds> Positioner::indexedKeyframe(Microseconds time, int direction) const
{
    const MediaFile& file = m_demuxer.file();
    AVStream* stream = file.videoStream();
    const int index = av_index_search_timestamp(stream, file.streamTime(stream, time), direction);
    const AVIndexEntry* keyframe = index < 0 ? nullptr : avformat_index_get_entry(stream, index);
    if (!keyframe)
        return std::nullopt;
    return file.mediaTime(stream, keyframe->timestamp);
}

// From the file's index: a keyframe after |from| and at or before |to|.
bool Positioner::keyframeBetween(Microseconds from, Microseconds to) const
{
    const auto keyframe = indexedKeyframe(to, AVSEEK_FLAG_BACKWARD);
    return !keyframe || *keyframe > from;
}

Positioner::FramePtr Positioner::frameAfter(FramePtr current, int frames)
{
    if (std::abs(frames) > kLongStepFrames) {
        // Counted by the frame rate: thousands of frames (a tenth of the
        // length, as a media control's step starts out) are not decoded one
        // by one.
        const Microseconds target = std::clamp(current->time + m_video->frameDuration() * frames,
                                               Microseconds{0}, m_demuxer.length().value());
        FramePtr frame = m_cache.frameAt(target);
        return frame ? frame : decodeTo(target, fullDecodeSpan());
    }
    for (int i = 0; i < std::abs(frames) && !m_overtaken(); ++i) {
        FramePtr next = frames > 0 ? stepForwardFrom(current) : stepBackFrom(current);
        if (!next)
            break;
        current = std::move(next);
    }
    return current;
}

void Positioner::seekSound(Microseconds time)
{
    seekDemuxer(m_demuxer.file().audioStream(), time);
}

Positioner::FramePtr Positioner::rereadFrom(Microseconds time)
{
    if (!m_video) {
        seekSound(time);
        return nullptr;
    }
    return decodeFromKeyframe(time, fullDecodeSpan());
}

// Reading packets costs little beside decoding them.
bool Positioner::followPacket(Microseconds time, VideoDecoder::PacketMark last)
{
    m_demuxer.seek(m_demuxer.file().videoStream(), time);
    if (m_sound)
        m_sound->demuxerMoved();
    for (;;) {
        const auto popped = m_demuxer.videoPacketNow();
        // Reading goes forward in the file: past |last|, it was not met.
        if (popped.status != PacketQueue::PopStatus::Packet || popped.packet->pos > last.position)
            break;
        if (popped.packet->dts == last.dts && popped.packet->pos == last.position)
            return true;
    }
    m_video->flush(false);
    return false;
}

void Positioner::settleSoundAt(Microseconds time)
{
    if (m_sound)
        m_sound->settleAt(time);
}

bool Positioner::soundCanResumeAt(Microseconds time) const
{
    return !m_sound || (!m_demuxer.placeLost() && m_sound->canResumeAt(time));
}

bool Positioner::prepareForPlay(const FramePtr& current)
{
    const FramePtr& previous = m_video->previous();
    if (decoderStandsAt(current))
        return false;
    if (previous && current->time < previous->time && !m_demuxer.placeLost()) {
        Microseconds time = current->time;
        while (const FramePtr next = m_cache.nextOf(time)) {
            time = next->time;
            if (time >= previous->time)
                return true;
        }
    }
    decodeTo(current->time, fullDecodeSpan());
    return false;
}

std::optional<Microseconds> Positioner::lookAheadEnd(const FramePtr& current) const
{
    const FramePtr& decoded = m_video->previous();
    const Microseconds end = current->time + m_video->frameDuration() * kLookAheadFrames;
    if (!decoded || m_demuxer.placeLost() || decoded->time < current->time || decoded->time >= end)
        return std::nullopt;
    return end;
}

Microseconds Positioner::fullDecodeSpan() const
{
    return m_video->frameDuration() * kFullDecodeFrames;
}

// The frame at |target|, decoded on from the current picture when that is
// near, otherwise from the keyframe before; frames within |fullDecodeSpan|
// before the target are all decoded (and cached), earlier non-reference
// frames may be left out. The decoder stands right after the frame returned,
// or nowhere when its decoding |endsThere| (VideoDecoder::setTarget).
Positioner::FramePtr Positioner::decodeTo(Microseconds target, Microseconds fullDecodeSpan,
                                          Watcher* watcher, bool endsThere)
{
    if (!canDecodeForwardTo(target))
        return decodeFromKeyframe(target, fullDecodeSpan, watcher, endsThere);
    m_video->setTarget(target, target - fullDecodeSpan, endsThere);
    return decodeForwardTo(target, watcher);
}

// The demuxer's seek may land after the target, or (in transport and program
// streams) on any packet, so that the first picture comes after the target or
// none comes: what the decoder gives shows whether the seek worked, and if
// not, a seek further back tries again, down to the start of the file.
Positioner::FramePtr Positioner::decodeFromKeyframe(Microseconds target,
                                                    Microseconds fullDecodeSpan, Watcher* watcher,
                                                    bool endsThere)
{
    const MediaLength& length = m_demuxer.length();
    Microseconds back{};
    for (;;) {
        const bool atStart = seekDemuxer(m_demuxer.file().videoStream(), target - back);
        m_video->setTarget(target, target - fullDecodeSpan, endsThere);
        FramePtr frame = decodeForwardTo(target, watcher);
        if (atStart || m_overtaken() || (frame && frame->time <= target))
            return frame;
        if (length.exact())
            target = std::min(target, length.value()); // the seek went past the end
        back = std::max(back * 2, kSeekBackStep);
    }
}

// Once overtaken, stops: for a seek (with |watcher|) after the first frame it
// decoded, so that seeks in quick succession each bring a new picture and
// decoding still advances.
// A frame is reported passed once the next one is known to come before the
// target as well, so that the picture looked for is never among them.
Positioner::FramePtr Positioner::decodeForwardTo(Microseconds target, Watcher* watcher)
{
    FramePtr best = m_video->previous();
    bool keyframe = !best; // the decoder was flushed: its first frame starts over
    for (bool decodedOne = false;; decodedOne = true) {
        if ((decodedOne || !watcher) && m_overtaken())
            break;
        const auto next = m_video->peek([this] { return m_demuxer.videoPacketNow(); });
        if (next.status != VideoDecoder::Status::Frame)
            break;
        if (next.frame->time > target && best)
            break;
        if (decodedOne && watcher)
            watcher->passed(best, std::exchange(keyframe, false));
        best = m_video->take();
    }
    return best;
}

bool Positioner::canDecodeForwardTo(Microseconds target) const
{
    const FramePtr& previous = m_video->previous();
    if (!previous || previous->time > target || m_demuxer.placeLost() ||
        m_video->mayMissFrameAt(target))
        return false;
    // Without a keyframe between here and the target, a seek would land behind us.
    return target - previous->time <= kForwardDecodeLimit ||
           !keyframeBetween(previous->time, target);
}

bool Positioner::seekDemuxer(const AVStream* stream, Microseconds target)
{
    const bool atStart = m_demuxer.seek(stream, target);
    if (m_sound)
        m_sound->demuxerMoved();
    if (m_video)
        m_video->flush(atStart);
    return atStart;
}

// The decoder's next picture is the one after |frame|.
bool Positioner::decoderStandsAt(const FramePtr& frame) const
{
    const FramePtr& previous = m_video->previous();
    return previous && previous->time == frame->time && !m_demuxer.placeLost();
}

Positioner::FramePtr Positioner::stepForwardFrom(const FramePtr& current)
{
    if (FramePtr next = m_cache.nextOf(current->time))
        return next;
    if (!decoderStandsAt(current))
        decodeTo(current->time, fullDecodeSpan());
    const auto next = m_video->peek([this] { return m_demuxer.videoPacketNow(); });
    if (next.status != VideoDecoder::Status::Frame)
        return nullptr;
    return m_video->take();
}

Positioner::FramePtr Positioner::stepBackFrom(const FramePtr& current)
{
    if (FramePtr previous = m_cache.previousOf(current->time))
        return previous;
    // A miss: decode the stretch before, filling the cache so that the next
    // steps back hit.
    m_cache.setFocus(current->time);
    FramePtr previous = decodeTo(current->time - 1us, m_cache.span(*current));
    if (!previous || previous->time >= current->time)
        return nullptr;
    return previous;
}

} // namespace tarnview::media
