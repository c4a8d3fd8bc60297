#include "media/engine/Engine.h"
#include "media/engine/OpenEngine.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Recently decoded pictures kept for steps back: a second at 25 fps, and no
// more than 20 frames of 3840x2160, so that steps back over a long group of
// pictures at 4K decode it once for a dozen steps or more.
constexpr std::size_t kFrameCacheFrames = 25;
constexpr std::size_t kFrameCacheBytes = 256 * 1024 * 1024;
// While playing, only the frames around the one shown: a step back right
// after halting finds its frame there, and the first miss decodes the
// stretch before it into the full cache.
constexpr std::size_t kPlayingCacheFrames = 3;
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
// Late frames the video thread passes over in a row before it shows one.
constexpr int kMaxFramesPassedOver = 4;
// Steps longer than this (a second at 25 fps) go by time, not frame by frame.
constexpr int kLongStepFrames = 25;
// Frames decoded past the one shown while halted, for the next steps and
// short seeks forward.
constexpr int kLookAheadFrames = 4;
// Packets the demuxer reads ahead: this much time of each stream...
constexpr Microseconds kReadAhead = 1s;
// ...or this many bytes of one stream, or of both together.
constexpr std::size_t kReadAheadBytes = 8 * 1024 * 1024;
constexpr std::size_t kReadAheadTotalBytes = 16 * 1024 * 1024;
// Where the file ends this much or more before the length it stated, it was
// cut short.
constexpr Microseconds kCutShortSlack = 2s;
// Audio decoded ahead of the output.
constexpr Microseconds kAudioRingLength = 500ms;
// Resuming may drop this much sound rather than seek the demuxer again.
constexpr Microseconds kAudioResumeSlack = 100ms;
// How long a worker with nothing to do sleeps before it looks again: the
// demuxer with full queues, the audio thread with a full ring. Short against
// what the queues and the ring hold, long enough to cost nothing.
constexpr Microseconds kIdlePoll = 40ms;
// The longest the video thread sleeps before it reads the clock again, which
// the audio output may have corrected meanwhile.
constexpr Microseconds kClockPoll = 50ms;
// How long playing waits for the shown picture to reach the screen (a window
// being mapped) before the clock runs, and how often it looks.
constexpr auto kScreenWait = 400ms;
constexpr Microseconds kScreenPoll = 2ms;

Milliseconds toMilliseconds(Microseconds time)
{
    return std::chrono::floor<Milliseconds>(time);
}

// The place that shows |frame|: its time, rounded up to a whole millisecond so
// that seeking there shows the same frame.
Milliseconds placeOf(const VideoFrame& frame)
{
    return std::chrono::ceil<Milliseconds>(frame.time);
}

// Formats whose times may jump (transport and program streams) find a time
// by searching the bytes, which may land a little after it: their start is
// their first byte.
void seekToStart(AVFormatContext* format)
{
    const int flags = format->iformat->flags;
    if ((flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
        return;
    av_seek_frame(format, -1, format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time,
                  AVSEEK_FLAG_BACKWARD);
}

} // namespace

Result<std::unique_ptr<MediaDevice>> Engine::open(const std::filesystem::path& path,
                                                  DeviceListener& listener, DeviceOptions options)
{
    const auto kind = options.silentAudio ? AudioOutput::Kind::Silent : AudioOutput::Kind::Device;
    return open(path, listener, [kind](AudioRing& ring, PlaybackClock& clock) {
        return AudioOutput::open(ring, clock, kind);
    });
}

Result<std::unique_ptr<MediaDevice>> openEngine(const std::filesystem::path& path,
                                                DeviceListener& listener, DeviceOptions options)
{
    return Engine::open(path, listener, options);
}

Result<std::unique_ptr<MediaDevice>> Engine::open(const std::filesystem::path& path,
                                                  DeviceListener& listener,
                                                  const AudioOutput::Opener& openOutput)
{
    auto file = MediaFile::open(path);
    if (auto* failure = std::get_if<MediaError>(&file))
        return *failure;
    return open(path, std::move(std::get<MediaFile>(file)), listener, openOutput);
}

Result<std::unique_ptr<MediaDevice>> Engine::open(const std::filesystem::path& path, MediaFile file,
                                                  DeviceListener& listener,
                                                  const AudioOutput::Opener& openOutput)
{
    std::unique_ptr<Engine> engine(new Engine(path, listener, std::move(file)));
    if (auto failure = engine->openDecoders(openOutput))
        return *failure;
    if (engine->m_video) {
        // The first picture, without waiting for the second: the place is 0.
        const auto first = engine->m_video->peek([&] { return engine->videoPacketNow(); });
        if (first.status == VideoDecoder::Status::Frame)
            engine->show(engine->m_video->take());
        else if (engine->m_audio)
            engine->dropVideo(); // the sound plays on without pictures
        else
            return MediaError{MediaErrorKind::CorruptData, path,
                              "is damaged or cut short: no picture can be decoded"};
    }
    engine->startWorkers();
    return std::unique_ptr<MediaDevice>(std::move(engine));
}

Engine::Engine(const std::filesystem::path& path, DeviceListener& listener, MediaFile file)
    : m_path(path), m_listener(listener), m_file(std::move(file)), m_length(m_file.length()),
      m_cache(kFrameCacheFrames, kFrameCacheBytes)
{
}

// Either stream may fail while the other plays on alone; the error of the
// video comes first when neither plays.
std::optional<MediaError> Engine::openDecoders(const AudioOutput::Opener& openOutput)
{
    std::optional<MediaError> videoFailure;
    if (m_file.videoStream()) {
        auto video = VideoDecoder::open(m_file, m_cache, m_path);
        if (auto* failure = std::get_if<MediaError>(&video))
            videoFailure = *failure;
        else
            m_video = std::move(std::get<std::unique_ptr<VideoDecoder>>(video));
    }
    if (m_file.audioStream()) {
        auto audio = AudioDecoder::open(m_file, m_path);
        if (auto* failure = std::get_if<MediaError>(&audio)) {
            if (!m_video)
                return videoFailure ? *videoFailure : *failure;
            m_file.audioStream()->discard = AVDISCARD_ALL; // the picture plays on, silent
        } else {
            m_audio = std::move(std::get<std::unique_ptr<AudioDecoder>>(audio));
            const auto frames = static_cast<std::size_t>(kAudioRingLength.count() *
                                                         m_audio->sampleRate() / 1'000'000);
            m_ring =
                std::make_unique<AudioRing>(m_audio->channels(), m_audio->sampleRate(), frames);
            m_placer = std::make_unique<AudioPlacer>(*m_ring);
            m_output = openOutput(*m_ring, m_clock);
        }
    }
    if (videoFailure && !m_audio)
        return videoFailure;
    if (videoFailure)
        m_file.videoStream()->discard = AVDISCARD_ALL; // the sound plays on alone
    return std::nullopt;
}

void Engine::dropVideo()
{
    m_video.reset();
    m_file.videoStream()->discard = AVDISCARD_ALL;
    m_videoPackets.clear();
}

void Engine::startWorkers()
{
    m_gate.setWorkerCount(1 + (m_video ? 1 : 0) + (m_audio ? 1 : 0));
    m_workers.emplace_back([this] { runWorker(&Engine::demuxStep); });
    if (m_video)
        m_workers.emplace_back([this] { runWorker(&Engine::videoStep); });
    if (m_audio)
        m_workers.emplace_back([this] { runWorker(&Engine::audioStep); });
    parkWorkers();
}

Engine::~Engine()
{
    m_gate.shutdown([this] {
        m_videoPackets.interrupt(true);
        m_audioPackets.interrupt(true);
    });
    for (auto& worker : m_workers)
        worker.join();
    if (m_output)
        m_output->pause();
}

Milliseconds Engine::length() const
{
    return toMilliseconds(m_length.value());
}

VideoSize Engine::naturalSize() const
{
    if (!m_video)
        return {};
    const VideoSize size = m_video->displaySize();
    return m_video->rotation() % 180 == 0 ? size : VideoSize{size.height, size.width};
}

Milliseconds Engine::position() const
{
    if (m_playing.load())
        return clockPlace();
    return Milliseconds{m_positionMs.load()};
}

Milliseconds Engine::clockPlace() const
{
    return m_clock.place(length());
}

// --- commands ---------------------------------------------------------------

void Engine::play()
{
    if (m_playing.load())
        return;
    parkWorkers();
    const Microseconds start{Milliseconds{m_positionMs.load()}};
    if (m_length.exact() && start >= m_length.value()) {
        m_listener.deviceReachedEnd();
        return;
    }
    if (m_video)
        prepareVideoForPlay();
    settleAudioAt(start);
    if (m_audio && !audioCanResumeAt(start)) {
        // The sound is ahead of the picture (after steps back): read both again.
        if (m_video)
            show(decodeFromKeyframe(start, m_video->frameDuration() * kFullDecodeFrames));
        else
            seekDemuxer(m_file.audioStream(), start);
        settleAudioAt(start);
    }
    {
        std::lock_guard lock(m_endMutex);
        m_finished = 0;
        m_videoReported = false;
        m_audioReported = false;
        m_clock.start(start);
        if (m_video && !pictureOnScreen())
            m_clock.hold(std::chrono::steady_clock::now() + kScreenWait);
        m_playing = true;
    }
    m_cache.setFrameLimit(kPlayingCacheFrames);
    if (m_output)
        m_output->start();
    m_gate.open();
}

void Engine::halt()
{
    bool wasPlaying = false;
    {
        std::lock_guard lock(m_endMutex);
        wasPlaying = m_playing.load();
        if (wasPlaying) {
            m_positionMs = clockPlace().count();
            m_playing = false;
        }
    }
    if (m_output)
        m_output->pause();
    parkWorkers();
    m_cache.setFrameLimit(kFrameCacheFrames);
    const FramePtr frame = shown();
    if (!frame || !wasPlaying)
        return;
    // The picture may be a hair ahead of the clock (the audio output corrects
    // it in steps): playing stops no earlier than the picture shown.
    m_positionMs = std::max(m_positionMs.load(), std::min(placeOf(*frame), length()).count());
    // The few frames kept behind it would serve one step back, and the next
    // would decode again; without them the first step back fills the cache.
    m_cache.dropBefore(frame->time);
}

void Engine::seek(Milliseconds target)
{
    // A seek while playing is followed by play, which would only wait for
    // the decoding ahead to stop.
    const bool wasPlaying = m_playing.load();
    halt();
    // Without a stated length the end is known once reading reached it,
    // which this seek may do.
    Milliseconds place = std::max(target, Milliseconds{0});
    if (m_length.exact())
        place = std::min(place, length());
    const Microseconds time{place};
    if (m_video) {
        m_cache.setFocus(time);
        FramePtr frame = m_cache.frameAt(time);
        if (!frame)
            frame = decodeTo(time, m_video->frameDuration() * kFullDecodeFrames);
        show(frame);
    } else {
        seekDemuxer(m_file.audioStream(), time);
    }
    if (m_length.exact())
        place = std::min(place, length());
    settleAudioAt(Microseconds{place});
    m_positionMs = place.count();
    if (!wasPlaying)
        lookAhead();
}

void Engine::step(int frames)
{
    if (!m_video || frames == 0)
        return;
    halt();
    FramePtr current = shown();
    if (!current)
        return;
    if (std::abs(frames) > kLongStepFrames) {
        // Counted by the frame rate: thousands of frames (a tenth of the
        // length, as a media control's step starts out) are not decoded one
        // by one.
        const Microseconds target = std::clamp(current->time + m_video->frameDuration() * frames,
                                               Microseconds{0}, m_length.value());
        FramePtr frame = m_cache.frameAt(target);
        current = frame ? frame : decodeTo(target, m_video->frameDuration() * kFullDecodeFrames);
    } else {
        for (int i = 0; i < std::abs(frames); ++i) {
            FramePtr next = frames > 0 ? stepForwardFrom(current) : stepBackFrom(current);
            if (!next)
                break;
            current = std::move(next);
        }
    }
    if (!current)
        return;
    show(current);
    const Milliseconds place = std::min(placeOf(*current), length());
    settleAudioAt(Microseconds{place});
    m_positionMs = place.count();
    lookAhead();
}

void Engine::setVideoSink(VideoSink* sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = sink;
    if (m_sink && m_shown)
        m_sink->showFrame(m_shown);
}

// --- positioning, on the controlling thread with the workers parked ----------

void Engine::parkWorkers()
{
    m_gate.close([this] {
        m_videoPackets.interrupt(true);
        m_audioPackets.interrupt(true);
    });
    m_videoPackets.interrupt(false);
    m_audioPackets.interrupt(false);
    m_lookingAhead = false;
}

// While halted, the video thread decodes the few frames after the one shown
// into the cache, so that a step or a short seek forward finds them ready.
// It goes on from where the decoder stands, and only when that is the shown
// frame or a little past it; the next command parks it like any worker.
void Engine::lookAhead()
{
    const FramePtr current = shown();
    if (!m_video || !current)
        return;
    const FramePtr& decoded = m_video->previous();
    m_lookAheadUntil = current->time + m_video->frameDuration() * kLookAheadFrames;
    if (!decoded || decoded->time < current->time || decoded->time >= m_lookAheadUntil)
        return;
    m_lookingAhead = true;
    m_gate.open();
}

// The frame at |target|, decoded on from the current picture when that is
// near, otherwise from the keyframe before; frames within |fullDecodeSpan|
// before the target are all decoded (and cached), earlier non-reference
// frames may be left out. The decoder stands right after the frame returned.
Engine::FramePtr Engine::decodeTo(Microseconds target, Microseconds fullDecodeSpan)
{
    if (!canDecodeForwardTo(target))
        return decodeFromKeyframe(target, fullDecodeSpan);
    m_video->setTarget(target, target - fullDecodeSpan);
    return decodeForwardTo(target);
}

// The demuxer's seek may land after the target, or (in transport and program
// streams) on any packet, so that the first picture comes after the target or
// none comes: what the decoder gives shows whether the seek worked, and if
// not, a seek further back tries again, down to the start of the file.
Engine::FramePtr Engine::decodeFromKeyframe(Microseconds target, Microseconds fullDecodeSpan)
{
    Microseconds back{};
    for (;;) {
        const bool atStart = seekDemuxer(m_file.videoStream(), target - back);
        m_video->setTarget(target, target - fullDecodeSpan);
        FramePtr frame = decodeForwardTo(target);
        if (atStart || (frame && frame->time <= target))
            return frame;
        if (m_length.exact())
            target = std::min(target, m_length.value()); // the seek went past the end
        back = std::max(back * 2, kSeekBackStep);
    }
}

Engine::FramePtr Engine::decodeForwardTo(Microseconds target)
{
    FramePtr best = m_video->previous();
    for (;;) {
        const auto next = m_video->peek([this] { return videoPacketNow(); });
        if (next.status != VideoDecoder::Status::Frame)
            break;
        if (next.frame->time > target && best)
            break;
        best = m_video->take();
    }
    return best;
}

bool Engine::canDecodeForwardTo(Microseconds target) const
{
    const FramePtr& previous = m_video->previous();
    if (!previous || previous->time > target)
        return false;
    if (target - previous->time <= kForwardDecodeLimit)
        return true;
    // No keyframe between here and the target: a seek would land behind us.
    AVStream* stream = m_file.videoStream();
    const int index =
        av_index_search_timestamp(stream, m_file.streamTime(stream, target), AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* keyframe = index < 0 ? nullptr : avformat_index_get_entry(stream, index);
    return keyframe && m_file.mediaTime(stream, keyframe->timestamp) <= previous->time;
}

bool Engine::seekDemuxer(AVStream* stream, Microseconds target)
{
    AVFormatContext* format = m_file.format();
    bool atStart = target <= 0us;
    if (atStart || av_seek_frame(format, stream->index, m_file.streamTime(stream, target),
                                 AVSEEK_FLAG_BACKWARD) < 0) {
        seekToStart(format);
        atStart = true;
    }
    m_videoPackets.clear();
    m_audioPackets.clear();
    m_demuxEnded = false;
    m_lastDemuxed = atStart ? 0us : target; // reading goes on from the keyframe at or before it
    m_audioMustReset = true;
    if (m_video)
        m_video->flush(atStart);
    return atStart;
}

Engine::FramePtr Engine::stepForwardFrom(const FramePtr& current)
{
    if (FramePtr next = m_cache.nextOf(current->time))
        return next;
    const FramePtr& previous = m_video->previous();
    if (!previous || previous->time != current->time)
        decodeTo(current->time, m_video->frameDuration() * kFullDecodeFrames);
    const auto next = m_video->peek([this] { return videoPacketNow(); });
    if (next.status != VideoDecoder::Status::Frame)
        return nullptr;
    return m_video->take();
}

Engine::FramePtr Engine::stepBackFrom(const FramePtr& current)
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

// Brings the sound to |time| after the picture moved there: drops what was
// decoded before it, or starts afresh when the demuxer moved.
void Engine::settleAudioAt(Microseconds time)
{
    if (!m_audio)
        return;
    if (m_audioMustReset) {
        m_audio->flush();
        m_ring->clear();
        m_audioChunks.clear();
        m_audioInputEnded = false;
        m_audioMustReset = false;
        m_audioTakenUntil = time;
    }
    m_audioTakenUntil = std::max(m_audioTakenUntil, time);
    m_ring->dropBefore(time); // decoded sound before |time| is dropped as it is placed
    // The decoder must not join the sound on both sides of a hole.
    if (m_audioPackets.dropEndingBefore(m_file.streamTime(m_file.audioStream(), time)))
        m_audio->flush();
    m_placer->restartAt(m_ring->endTime().value_or(time));
}

// Whether the sound from |time| on is still to come: nothing after it has
// been played or dropped yet.
bool Engine::audioCanResumeAt(Microseconds time) const
{
    return m_ring->frontTime().value_or(m_audioTakenUntil) <= time + kAudioResumeSlack;
}

// Playing goes on from the picture shown. After steps back the decoder stands
// further on; the frames in between come from the cache when it has them all.
void Engine::prepareVideoForPlay()
{
    m_replayFromCache = false;
    const FramePtr current = shown();
    if (!current)
        return;
    const FramePtr& previous = m_video->previous();
    if (previous && previous->time == current->time)
        return;
    if (previous && current->time < previous->time) {
        Microseconds time = current->time;
        while (const FramePtr next = m_cache.nextOf(time)) {
            time = next->time;
            if (time >= previous->time) {
                m_replayFromCache = true;
                return;
            }
        }
    }
    decodeTo(current->time, m_video->frameDuration() * kFullDecodeFrames);
}

// The next video packet for the controlling thread, reading the file itself.
PacketQueue::Popped Engine::videoPacketNow()
{
    for (;;) {
        auto popped = m_videoPackets.pop(PacketQueue::Wait::NonBlocking);
        if (popped.status != PacketQueue::PopStatus::Empty)
            return popped;
        if (demuxOnePacket())
            endInput(); // positioning shows what could be read
    }
}

// Reads the next packet into its queue. A read that fails before the end of
// the file ends nothing: it returns the failure, and the caller decides.
std::optional<MediaError> Engine::demuxOnePacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    if (const int code = av_read_frame(m_file.format(), packet.get()); code < 0) {
        const AVIOContext* input = m_file.format()->pb;
        if (code != AVERROR_EOF || (input && input->error < 0))
            return MediaError{MediaErrorKind::CorruptData, m_path,
                              "is damaged or cut short: " +
                                  averrorText(input && input->error < 0 ? input->error : code)};
        if (endsBeforeItsLength())
            return MediaError{MediaErrorKind::CorruptData, m_path,
                              "is damaged or cut short: it ends at " +
                                  std::to_string(toMilliseconds(m_lastDemuxed).count() / 1000) +
                                  " s of " + std::to_string(length().count() / 1000) + " s"};
        endInput();
        return std::nullopt;
    }
    AVStream* stream = m_file.format()->streams[packet->stream_index];
    if (packet->pts != AV_NOPTS_VALUE) {
        m_lastDemuxed = m_file.mediaTime(stream, packet->pts);
        m_length.sawUntil(
            m_file.mediaTime(stream, packet->pts + std::max<int64_t>(packet->duration, 0)));
    }
    if (stream == m_file.videoStream() && m_video)
        m_videoPackets.push(std::move(packet));
    else if (stream == m_file.audioStream() && m_audio)
        m_audioPackets.push(std::move(packet));
    return std::nullopt;
}

void Engine::endInput()
{
    m_length.reachedEnd();
    m_demuxEnded = true;
    m_videoPackets.pushEndOfStream();
    m_audioPackets.pushEndOfStream();
}

// A file cut short after it opened ends without an error from the demuxer:
// its last packets fall short of the length it stated. Lengths estimated
// from the bit rate are no measure of that.
bool Engine::endsBeforeItsLength() const
{
    const AVFormatContext* format = m_file.format();
    return format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
           m_lastDemuxed + kCutShortSlack < m_file.length();
}

// --- either side -------------------------------------------------------------

void Engine::show(const FramePtr& frame)
{
    if (!frame)
        return;
    m_cache.setFocus(frame->time);
    std::lock_guard lock(m_sinkMutex);
    m_shown = frame;
    if (m_sink)
        m_sink->showFrame(frame);
}

bool Engine::pictureOnScreen() const
{
    std::lock_guard lock(m_sinkMutex);
    return !m_sink || m_sink->pictureOnScreen();
}

Engine::FramePtr Engine::shown() const
{
    std::lock_guard lock(m_sinkMutex);
    return m_shown;
}

void Engine::finishStream(StreamBit stream)
{
    const unsigned present = (m_video ? kVideoBit : 0u) | (m_audio ? kAudioBit : 0u);
    bool reachedEnd = false;
    {
        std::lock_guard lock(m_endMutex);
        m_finished |= stream;
        if (m_playing.load() && m_finished == present) {
            m_positionMs = length().count();
            m_playing = false;
            reachedEnd = true;
        }
    }
    if (!reachedEnd)
        return;
    m_gate.closeFromWorker();
    if (m_output)
        m_output->pause();
    m_listener.deviceReachedEnd();
}

// --- workers -----------------------------------------------------------------

void Engine::failPlaying(MediaError error)
{
    {
        std::lock_guard lock(m_endMutex);
        if (!m_playing.load())
            return;
        m_positionMs = clockPlace().count();
        m_playing = false;
    }
    m_gate.closeFromWorker();
    if (m_output)
        m_output->pause();
    m_listener.deviceFailed(std::move(error));
}

void Engine::runWorker(void (Engine::*work)())
{
    while (m_gate.waitUntilOpen()) {
        try {
            (this->*work)();
        } catch (const std::exception& failure) {
            failPlaying(MediaError{MediaErrorKind::DeviceFailure, m_path,
                                   std::string("playing stopped: ") + failure.what()});
            m_gate.waitUntilClosed();
        }
    }
}

void Engine::demuxStep()
{
    if (m_demuxEnded || m_lookingAhead) {
        m_gate.waitUntilClosed();
        return;
    }
    const int64_t videoAhead = m_video ? m_file.streamTime(m_file.videoStream(), kReadAhead) -
                                             m_file.streamTime(m_file.videoStream(), 0us)
                                       : 0;
    const int64_t audioAhead = m_audio ? m_file.streamTime(m_file.audioStream(), kReadAhead) -
                                             m_file.streamTime(m_file.audioStream(), 0us)
                                       : 0;
    const bool videoFull = !m_video || m_videoPackets.enough(videoAhead, kReadAheadBytes);
    const bool audioFull = !m_audio || m_audioPackets.enough(audioAhead, kReadAheadBytes);
    const bool tooMuch = m_videoPackets.bytes() + m_audioPackets.bytes() >= kReadAheadTotalBytes;
    if ((videoFull && audioFull) || tooMuch) {
        m_gate.sleepFor(kIdlePoll);
        return;
    }
    if (auto failure = demuxOnePacket())
        failPlaying(std::move(*failure)); // the next play reads there again
}

void Engine::videoStep()
{
    if (m_lookingAhead) {
        lookAheadStep();
        return;
    }
    if (m_videoReported) {
        m_gate.waitUntilClosed();
        return;
    }
    const FramePtr current = shown();
    const FramePtr& previous = m_video->previous();
    if (m_replayFromCache) {
        // After steps back the frames up to the decoder's come from the cache.
        FramePtr cached;
        if (current && previous && current->time < previous->time)
            cached = m_cache.nextOf(current->time);
        if (cached) {
            if (waitForClock(cached->time))
                show(cached);
            return;
        }
        m_replayFromCache = false;
    }
    const auto next =
        m_video->peek([this] { return m_videoPackets.pop(PacketQueue::Wait::Blocking); });
    switch (next.status) {
    case VideoDecoder::Status::Interrupted:
        return;
    case VideoDecoder::Status::Frame:
        // A frame whose successor is already due is passed over, so that a
        // picture that fell behind catches up; a few in a row at most, so
        // that a machine too slow for every frame still shows some.
        if (m_clock.now() >= next.frame->time + next.frame->duration &&
            m_framesPassedOver < kMaxFramesPassedOver) {
            ++m_framesPassedOver;
            m_video->take();
            const std::lock_guard lock(m_sinkMutex);
            if (m_sink)
                m_sink->frameDropped();
            return;
        }
        if (waitForClock(next.frame->time)) {
            m_framesPassedOver = 0;
            show(m_video->take());
        }
        return;
    case VideoDecoder::Status::Failed:
        m_videoReported = true;
        failPlaying(MediaError{MediaErrorKind::CorruptData, m_path,
                               "is damaged or cut short: its pictures cannot be decoded"});
        return;
    case VideoDecoder::Status::EndOfStream:
        if (previous && (!current || previous->time > current->time))
            show(previous); // the last frame was passed over: it stays on screen
        if (previous && !waitForClock(previous->time + previous->duration))
            return;
        m_videoReported = true;
        finishStream(kVideoBit);
        return;
    }
}

void Engine::audioStep()
{
    if (m_lookingAhead) {
        m_gate.waitUntilClosed();
        return;
    }
    if (!m_audioChunks.empty()) {
        const bool whole = m_placer->place(m_audioChunks.front());
        m_audioTakenUntil = std::max(m_audioTakenUntil, m_placer->end());
        if (whole)
            m_audioChunks.pop_front();
        else
            m_gate.sleepFor(kIdlePoll); // the ring is full: wait for the output to drain it
        return;
    }
    if (m_audioReported) {
        m_gate.waitUntilClosed();
        return;
    }
    if (m_audioInputEnded) {
        if (m_ring->frontTime()) {
            m_gate.sleepFor(kIdlePoll);
            return;
        }
        m_audioReported = true;
        finishStream(kAudioBit);
        return;
    }
    std::vector<AudioDecoder::Chunk> chunks;
    auto popped = m_audioPackets.pop(PacketQueue::Wait::Blocking);
    switch (popped.status) {
    case PacketQueue::PopStatus::Packet:
        m_audio->decode(popped.packet.get(), chunks);
        break;
    case PacketQueue::PopStatus::EndOfStream:
        m_audio->decode(nullptr, chunks);
        m_audioInputEnded = true;
        break;
    case PacketQueue::PopStatus::Empty:
    case PacketQueue::PopStatus::Interrupted:
        return;
    }
    for (auto& chunk : chunks)
        m_audioChunks.push_back(std::move(chunk));
}

// Decodes one more frame, reading the file itself as positioning does: the
// demuxer thread stands still meanwhile.
void Engine::lookAheadStep()
{
    const FramePtr& decoded = m_video->previous();
    if (decoded && decoded->time >= m_lookAheadUntil) {
        m_gate.waitUntilClosed();
        return;
    }
    if (m_video->peek([this] { return videoPacketNow(); }).status != VideoDecoder::Status::Frame) {
        m_gate.waitUntilClosed(); // the end, a fault or a command: positioning will see
        return;
    }
    m_video->take();
}

// Sleeps until the clock reaches |time|; false when the gate closed first.
bool Engine::waitForClock(Microseconds time)
{
    for (;;) {
        if (m_clock.held()) {
            if (pictureOnScreen())
                m_clock.release();
            else if (!m_gate.sleepFor(kScreenPoll))
                return false;
            continue;
        }
        const Microseconds early = time - m_clock.now();
        if (early <= 0us)
            return m_gate.isOpen();
        if (!m_gate.sleepFor(std::min(early, kClockPoll)))
            return false;
    }
}

} // namespace tarnview::media
