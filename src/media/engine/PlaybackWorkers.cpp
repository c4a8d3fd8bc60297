#include "media/engine/PlaybackWorkers.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Late frames the video thread passes over in a row before it shows one.
constexpr int kMaxFramesPassedOver = 4;
// How long the demuxer thread with full queues sleeps before it looks again:
// short against what the queues hold, long enough to cost nothing.
constexpr Microseconds kFullQueuesPoll = 40ms;
// The longest the video thread sleeps before it reads the clock again, which
// the audio output may have corrected meanwhile.
constexpr Microseconds kClockPoll = 50ms;
// How often the video thread looks whether the first picture reached the
// screen while the clock is held for it.
constexpr Microseconds kScreenPoll = 2ms;
// How long parking waits for a worker before it breaks off the read the
// worker may be blocked in (a stalled server): longer than a local read or a
// picture's decoding takes, since a read broken off loses the place.
constexpr auto kParkGrace = 250ms;

} // namespace

PlaybackWorkers::PlaybackWorkers(ClockedPlayback& playback, Demuxer& demuxer, FrameCache& cache,
                                 ShownFrame& shown, VideoDecoder* video, SoundFeed* sound,
                                 const std::filesystem::path& path, DeviceListener& listener,
                                 const LoopWatch& loop)
    : m_playback(playback), m_loop(loop), m_demuxer(demuxer), m_cache(cache), m_shown(shown),
      m_video(video), m_sound(sound), m_path(path),
      m_buffering(playback.clock(), listener, demuxer, demuxer.file().fromWeb())
{
}

unsigned PlaybackWorkers::streams() const
{
    return (m_video ? kVideoStream : 0u) | (m_sound ? kAudioStream : 0u);
}

void PlaybackWorkers::start()
{
    m_playback.startWorker([this] { demuxStep(); });
    if (m_video)
        m_playback.startWorker([this] { videoStep(); });
    if (m_sound)
        m_playback.startWorker([this] { audioStep(); });
    park();
}

void PlaybackWorkers::park()
{
    m_playback.gate().close([this] {
        m_demuxer.interrupt(true);
        m_demuxer.file().interrupt().tripAfter(kParkGrace);
    });
    m_demuxer.interrupt(false);
    m_lookingAhead = false;
    m_buffering.stop();
}

void PlaybackWorkers::shutdown()
{
    m_playback.shutdown([this] {
        m_demuxer.interrupt(true);
        m_demuxer.file().interrupt().trip();
    });
}

void PlaybackWorkers::prepareToPlay(bool replayFromCache)
{
    m_replayFromCache = replayFromCache;
    m_videoReported = false;
    m_audioReported = false;
}

void PlaybackWorkers::lookAheadUntil(Microseconds end)
{
    m_lookAheadUntil = end;
    m_lookingAhead = true;
    m_playback.gate().open();
}

void PlaybackWorkers::demuxStep()
{
    ThreadGate& gate = m_playback.gate();
    // Looking ahead, the video thread reads the file itself: the demuxer's
    // state is its own until the gate closes.
    if (m_lookingAhead || m_demuxer.ended()) {
        m_buffering.stop(); // what was read plays to the end
        gate.waitUntilClosed();
        return;
    }
    if (m_demuxer.hasReadAhead()) {
        m_buffering.update(m_demuxer);
        gate.sleepFor(kFullQueuesPoll);
        return;
    }
    if (auto failure = m_demuxer.readPacket()) {
        m_buffering.stop();
        m_playback.fail(std::move(*failure)); // the next play reads there again
        return;
    }
    if (m_demuxer.placeLost()) {
        gate.waitUntilClosed(); // broken off by a command or a close, which parks us
        return;
    }
    m_buffering.update(m_demuxer);
}

void PlaybackWorkers::videoStep()
{
    if (m_lookingAhead) {
        lookAheadStep();
        return;
    }
    if (m_videoReported) {
        m_playback.gate().waitUntilClosed();
        return;
    }
    if (m_replayFromCache && replayCachedFrame())
        return;
    m_replayFromCache = false;
    presentNextFrame();
}

// After steps back the frames up to the decoder's come from the cache; false
// once there is none left to show.
bool PlaybackWorkers::replayCachedFrame()
{
    const ShownFrame::FramePtr current = m_shown.get();
    const ShownFrame::FramePtr& previous = m_video->previous();
    if (!current || !previous || current->time >= previous->time)
        return false;
    const ShownFrame::FramePtr cached = m_cache.nextOf(current->time);
    if (!cached)
        return false;
    // Frames decoded ahead while paused may lie past a loop's end.
    if (loopEndsBefore(cached->time))
        return true;
    if (waitForClock(cached->time) && !m_shown.present(cached, m_stillPlaying))
        m_playback.gate().waitUntilClosed(); // a halt: parking follows
    return true;
}

void PlaybackWorkers::presentNextFrame()
{
    const auto next =
        m_video->peek([this] { return m_demuxer.videoPackets().pop(PacketQueue::Wait::Blocking); });
    switch (next.status) {
    case VideoDecoder::Status::Interrupted:
        return;
    case VideoDecoder::Status::Frame:
        if (loopEndsBefore(next.frame->time))
            return;
        // A frame whose successor is already due is passed over, so that a
        // picture that fell behind catches up; a few in a row at most, so
        // that a machine too slow for every frame still shows some.
        if (m_playback.clock().now() >= next.frame->time + next.frame->duration &&
            m_framesPassedOver < kMaxFramesPassedOver) {
            ++m_framesPassedOver;
            m_video->take();
            m_shown.dropped();
            return;
        }
        if (!waitForClock(next.frame->time))
            return;
        // Taken only once shown: a halt meanwhile leaves it to the next play.
        if (!m_shown.present(next.frame, m_stillPlaying)) {
            m_playback.gate().waitUntilClosed(); // a halt: parking follows
            return;
        }
        m_framesPassedOver = 0;
        m_video->take();
        return;
    case VideoDecoder::Status::Failed:
        m_videoReported = true;
        m_playback.fail(MediaError{MediaErrorKind::CorruptData, m_path,
                                   "is damaged or cut short: its pictures cannot be decoded"});
        return;
    case VideoDecoder::Status::EndOfStream: {
        const ShownFrame::FramePtr current = m_shown.get();
        const ShownFrame::FramePtr& previous = m_video->previous();
        if (previous && (!current || previous->time > current->time))
            // The last frame was passed over: it stays on screen.
            m_shown.present(previous, m_stillPlaying);
        if (previous && !waitForClock(previous->time + previous->duration))
            return;
        m_videoReported = true;
        m_playback.finishStream(kVideoStream);
        return;
    }
    }
}

void PlaybackWorkers::audioStep()
{
    if (m_lookingAhead || m_audioReported) {
        m_playback.gate().waitUntilClosed();
        return;
    }
    // With pictures the video thread watches the loop, on the frames' times.
    if (!m_video && loopEndsBefore(m_playback.clock().now()))
        return;
    if (m_sound->feed(m_playback.gate())) {
        m_audioReported = true;
        m_playback.finishStream(kAudioStream);
    }
}

// Decodes one more frame, reading the file itself as positioning does: the
// demuxer thread stands still meanwhile.
void PlaybackWorkers::lookAheadStep()
{
    const ShownFrame::FramePtr& decoded = m_video->previous();
    if (decoded && decoded->time >= m_lookAheadUntil) {
        m_playback.gate().waitUntilClosed();
        return;
    }
    if (m_video->peek([this] { return m_demuxer.videoPacketNow(); }).status !=
        VideoDecoder::Status::Frame) {
        m_playback.gate().waitUntilClosed(); // the end, a fault or a command: positioning will see
        return;
    }
    m_video->take();
}

// Whether a loop's end comes before |time|: once the clock is there, the
// jump back is asked for, and the worker rests until the seek parks it.
bool PlaybackWorkers::loopEndsBefore(Microseconds time)
{
    const auto end = m_loop.end();
    if (!end || time < *end)
        return false;
    if (!waitForClock(*end))
        return true; // a command parks the workers
    if (!m_loop.jumpBack(false))
        return false; // the loop was cleared meanwhile: playing goes on
    m_playback.gate().waitUntilClosed();
    return true;
}

// Sleeps until the clock reaches |time|; false when the gate closed first.
bool PlaybackWorkers::waitForClock(Microseconds time)
{
    PlaybackClock& clock = m_playback.clock();
    ThreadGate& gate = m_playback.gate();
    for (;;) {
        if (clock.held()) {
            if (!m_buffering.waiting() && m_shown.onScreen())
                clock.release();
            else if (!gate.sleepFor(kScreenPoll))
                return false;
            continue;
        }
        const Microseconds early = time - clock.now();
        if (early <= 0us)
            return gate.isOpen();
        // Media time passes at the clock's speed.
        const Microseconds wait{
            static_cast<int64_t>(static_cast<double>(early.count()) / clock.speed())};
        if (!gate.sleepFor(std::clamp(wait, 1us, kClockPoll)))
            return false;
    }
}

} // namespace tarnview::media
