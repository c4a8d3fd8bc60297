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
// Pictures only: no frame kept but the one shown (the preview keeps its small
// finished pictures instead), and fewer decoder threads than cores, each of
// which holds pictures of its own. Measured over random seeks from a
// keyframe: at 4K, 8 threads took 130 ms and 4 twice that; at 1080p, 8
// threads took 80 MB less than 13 and 20 MB more than 4.
constexpr std::size_t kPicturesOnlyCacheBytes = 0;
constexpr unsigned kPicturesOnlyThreads = 8;
// While playing, only the frames around the one shown: a step back right
// after halting finds its frame there, and the first miss decodes the
// stretch before it into the full cache.
constexpr std::size_t kPlayingCacheFrames = 3;
// How long playing waits for the shown picture to reach the screen (a window
// being mapped) before the clock runs.
constexpr auto kScreenWait = 400ms;

// The place that shows |frame|: its time, rounded up to a whole millisecond so
// that seeking there shows the same frame.
Milliseconds placeOf(const VideoFrame& frame)
{
    return std::chrono::ceil<Milliseconds>(frame.time);
}

} // namespace

Result<std::unique_ptr<MediaDevice>> Engine::open(const std::filesystem::path& path,
                                                  DeviceListener& listener, DeviceOptions options,
                                                  OpenBreak breakOff)
{
    auto file = MediaFile::open(path, breakOff);
    if (auto* failure = std::get_if<MediaError>(&file))
        return *failure;
    return open(path, std::move(std::get<MediaFile>(file)), listener,
                ClockedPlayback::outputFor(options), options.picturesOnly);
}

Result<std::unique_ptr<MediaDevice>> openEngine(const std::filesystem::path& path,
                                                DeviceListener& listener, DeviceOptions options,
                                                OpenBreak breakOff)
{
    return Engine::open(path, listener, options, breakOff);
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
    return open(path, std::move(file), listener, openOutput, false);
}

Result<std::unique_ptr<MediaDevice>> Engine::open(const std::filesystem::path& path, MediaFile file,
                                                  DeviceListener& listener,
                                                  const AudioOutput::Opener& openOutput,
                                                  bool picturesOnly)
{
    std::unique_ptr<Engine> engine(new Engine(path, listener, std::move(file), picturesOnly));
    if (auto failure = engine->openDecoders(openOutput))
        return *failure;
    // Before the first reading, which meets the first events.
    if (engine->m_video && !picturesOnly) {
        const AVCodecParameters& stored = *engine->m_demuxer.file().videoStream()->codecpar;
        engine->m_subtitles = Subtitles::open(path, *engine->m_demuxer.file().format(),
                                              {stored.width, stored.height});
        engine->m_demuxer.passSubtitles(engine->m_subtitles.get());
    }
    if (auto failure = engine->showFirstPicture())
        return *failure;
    if (!engine->m_video) {
        engine->m_demuxer.passSubtitles(nullptr);
        engine->m_subtitles.reset();
    }
    engine->startWorkers();
    return std::unique_ptr<MediaDevice>(std::move(engine));
}

Engine::Engine(const std::filesystem::path& path, DeviceListener& listener, MediaFile file,
               bool picturesOnly)
    : m_path(path), m_picturesOnly(picturesOnly), m_listener(listener),
      m_demuxer(path, std::move(file)),
      m_cache(kFrameCacheFrames, picturesOnly ? kPicturesOnlyCacheBytes : kFrameCacheBytes),
      m_playback(*this, m_playingEnds, path)
{
}

// Either stream may fail while the other plays on alone; the error of the
// video comes first when neither plays.
std::optional<MediaError> Engine::openDecoders(const AudioOutput::Opener& openOutput)
{
    const MediaFile& file = m_demuxer.file();
    std::optional<MediaError> videoFailure;
    if (file.videoStream()) {
        const DecoderProfile profile =
            m_picturesOnly ? DecoderProfile{.threads = kPicturesOnlyThreads, .skipLoopFilter = true}
                           : DecoderProfile{};
        auto video = VideoDecoder::open(file, m_cache, m_path, profile);
        if (auto* failure = std::get_if<MediaError>(&video))
            videoFailure = *failure;
        else
            m_video = std::move(std::get<std::unique_ptr<VideoDecoder>>(video));
    }
    if (m_picturesOnly && !m_video)
        return videoFailure ? *videoFailure
                            : MediaError{MediaErrorKind::NoPlayableStream, m_path, "has no video"};
    if (file.audioStream() && !m_picturesOnly) {
        auto audio = AudioDecoder::open(file, m_path);
        if (auto* failure = std::get_if<MediaError>(&audio)) {
            if (!m_video)
                return videoFailure ? *videoFailure : *failure;
        } else {
            m_sound = std::make_unique<SoundFeed>(
                std::move(std::get<std::unique_ptr<AudioDecoder>>(audio)), m_demuxer);
            m_playback.openOutput(openOutput, m_sound->ring());
        }
    }
    if (videoFailure && !m_sound)
        return videoFailure;
    // The stream that failed is left out; the other plays on alone.
    m_demuxer.useStreams(m_video != nullptr, m_sound != nullptr);
    m_tags = file.tags();
    m_chapters = file.chapters();
    if (m_sound) {
        m_audioTracks = file.audioTracks();
        m_audioTrack = file.audioTrack();
    }
    return std::nullopt;
}

// The first picture, without waiting for the second: the place is 0.
std::optional<MediaError> Engine::showFirstPicture()
{
    if (!m_video)
        return std::nullopt;
    const auto first = m_video->peek([this] { return m_demuxer.videoPacketNow(); });
    if (first.status == VideoDecoder::Status::Frame) {
        m_shown.show(m_video->take());
        return std::nullopt;
    }
    if (!m_sound)
        return MediaError{MediaErrorKind::CorruptData, m_path,
                          "is damaged or cut short: no picture can be decoded"};
    // The sound plays on without pictures.
    m_video.reset();
    m_demuxer.useStreams(false, true);
    return std::nullopt;
}

void Engine::startWorkers()
{
    m_positioner = std::make_unique<Positioner>(
        m_demuxer, m_cache, m_video.get(), m_sound.get(), [this] { return m_commands.overtaken(); },
        m_picturesOnly);
    if (m_video && !m_picturesOnly)
        m_loopHead = LoopHead::forMedia(m_path, m_demuxer.file(), *m_video);
    m_workers =
        std::make_unique<PlaybackWorkers>(m_playback, m_demuxer, m_cache, m_shown, m_video.get(),
                                          m_sound.get(), m_path, m_listener, m_loop);
    m_workers->start();
    m_commandThread = std::thread([this] { runCommands(); });
}

void Engine::PlayingEnds::deviceReachedEnd()
{
    if (m_loop.jumpBack(true))
        return;
    m_commands.playingEnded();
    m_listener.deviceReachedEnd();
}

void Engine::PlayingEnds::deviceFailed(MediaError error)
{
    m_commands.playingEnded();
    m_listener.deviceFailed(std::move(error));
}

// Shutting the queue down overtakes the command under way and breaks off
// its reads and waits; the workers' reads break off as they end.
Engine::~Engine()
{
    m_commands.shutdown();
    if (m_commandThread.joinable())
        m_commandThread.join();
    if (m_workers)
        m_workers->shutdown();
}

Milliseconds Engine::length() const
{
    return std::chrono::floor<Milliseconds>(m_demuxer.length().value());
}

VideoSize Engine::naturalSize() const
{
    if (!m_video)
        return {};
    const VideoSize size = m_video->displaySize();
    return m_video->rotation() % 180 == 0 ? size : VideoSize{size.height, size.width};
}

std::vector<MediaTrack> Engine::subtitleTracks() const
{
    return m_subtitles ? m_subtitles->tracks() : std::vector<MediaTrack>{};
}

int Engine::subtitleTrack() const
{
    return m_subtitles ? m_subtitles->chosen() : -1;
}

void Engine::selectSubtitleTrack(int index)
{
    if (m_subtitles)
        m_subtitles->choose(index);
}

Milliseconds Engine::position() const
{
    if (const auto target = m_commands.pendingTarget())
        return *target;
    return m_playback.position();
}

bool Engine::playing() const
{
    if (const auto playing = m_commands.pendingPlaying())
        return *playing;
    return m_playback.playing();
}

void Engine::play()
{
    m_commands.push(CommandQueue::Play{m_playback.halts()});
}

// The place and the picture stop at once, not once the command thread gets
// to the halt: the clock stands still, and the picture on screen now is the
// last one the video thread shows.
void Engine::halt()
{
    const bool wasPlaying = m_playback.halt();
    m_shown.finishHandOver();
    if (const ShownFrame::FramePtr frame = m_shown.get(); frame && wasPlaying)
        keepPlaceAtPicture(*frame);
    m_commands.push(CommandQueue::Halt{wasPlaying});
}

void Engine::seek(Milliseconds target)
{
    m_commands.push(CommandQueue::Seek{clampedToLength(target)});
}

void Engine::step(int frames)
{
    if (m_video && frames != 0)
        m_commands.push(CommandQueue::Step{frames});
}

void Engine::setDeinterlace(DeinterlaceMode mode)
{
    if (m_video)
        m_commands.push(CommandQueue::Deinterlace{mode});
}

void Engine::selectAudioTrack(int index)
{
    if (index < 0 || index >= static_cast<int>(m_audioTracks.size()) || index == m_audioTrack)
        return;
    m_audioTrack = index;
    m_commands.push(CommandQueue::SelectAudio{index});
}

void Engine::setSpeed(double speed)
{
    speed = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
    if (speed == m_speed.load())
        return;
    m_speed = speed;
    m_commands.push(CommandQueue::SetSpeed{speed});
}

void Engine::setAudioDelay(Milliseconds delay)
{
    if (!m_sound || delay.count() == m_audioDelay.load())
        return;
    m_audioDelay = delay.count();
    m_commands.push(CommandQueue::SetAudioDelay{delay});
}

void Engine::setLoop(std::optional<LoopSpan> span)
{
    if (span)
        span->end = std::min(span->end, length());
    m_loop.setSpan(span);
    if (!m_loopHead)
        return;
    if (const auto kept = m_loop.span())
        m_loopHead->prepare(Microseconds{kept->start});
    else
        m_loopHead->prepare(std::nullopt);
}

// The jump back that follows the loop's end at once (the user marks it
// where playing stands) finds the start decoded already.
void Engine::prepareLoopStart(Milliseconds start)
{
    if (m_loopHead && !m_loop.span())
        m_loopHead->prepare(Microseconds{start});
}

void Engine::setSubtitleDelay(Milliseconds delay)
{
    m_subtitleDelay = delay.count();
    if (m_subtitles)
        m_subtitles->setDelay(delay);
}

bool Engine::waitForCommands(Milliseconds timeout) const
{
    // A loop is carried out once its start is decoded ahead of the jump.
    return m_commands.waitUntilCarriedOut(timeout) &&
           (!m_loopHead || m_loopHead->waitUntilPrepared(timeout));
}

std::uint64_t Engine::framesDecoded() const
{
    return m_video ? m_video->framesDecoded() : 0;
}

// Without a stated length the end is known once reading reached it, which a
// seek may do.
Milliseconds Engine::clampedToLength(Milliseconds place) const
{
    place = std::max(place, Milliseconds{0});
    return m_demuxer.length().exact() ? std::min(place, length()) : place;
}

void Engine::runCommands()
{
    while (const auto command = m_commands.next()) {
        try {
            carryOut(*command);
        } catch (const std::exception& failure) {
            m_listener.deviceFailed(MediaError{MediaErrorKind::DeviceFailure, m_path,
                                               std::string("a command failed: ") + failure.what()});
        }
    }
}

void Engine::carryOut(const CommandQueue::Command& command)
{
    if (const auto* play = std::get_if<CommandQueue::Play>(&command))
        playNow(play->haltsSeen);
    else if (const auto* halt = std::get_if<CommandQueue::Halt>(&command))
        haltNow(halt->wasPlaying);
    else if (const auto* seek = std::get_if<CommandQueue::Seek>(&command))
        seekNow(seek->target);
    else if (const auto* step = std::get_if<CommandQueue::Step>(&command))
        stepNow(step->frames);
    else if (const auto* select = std::get_if<CommandQueue::SelectAudio>(&command))
        selectAudioNow(select->track);
    else if (const auto* deinterlace = std::get_if<CommandQueue::Deinterlace>(&command))
        deinterlaceNow(deinterlace->mode);
    else if (const auto* speed = std::get_if<CommandQueue::SetSpeed>(&command))
        setSpeedNow(speed->speed);
    else if (const auto* delay = std::get_if<CommandQueue::SetAudioDelay>(&command))
        setAudioDelayNow(delay->delay);
}

// The workers may have been broken off in a read: reads go on for the
// command under way.
void Engine::parkWorkers()
{
    m_workers->park();
    m_commands.resumeReads();
}

// Overtaken (a halt, a step, a seek, a close) before the clock runs, playing
// never starts: the decoders stand where positioning left them.
void Engine::playNow(std::optional<std::uint64_t> haltsSeen)
{
    if (m_playback.playing())
        return;
    parkWorkers();
    const Microseconds start{m_playback.place()};
    if (m_demuxer.length().exact() && start >= m_demuxer.length().value()) {
        m_playback.reportEndNow();
        return;
    }
    const ShownFrame::FramePtr current = m_shown.get();
    m_workers->prepareToPlay(m_video && current && m_positioner->prepareForPlay(current));
    m_positioner->settleSoundAt(start);
    if (!m_positioner->soundCanResumeAt(start)) {
        // The sound is ahead of the picture (after steps back): read both again.
        m_shown.show(m_positioner->rereadFrom(start));
        m_positioner->settleSoundAt(start);
    }
    const auto overtaken = [this] { return m_commands.overtaken(); };
    if (overtaken() || !m_playback.awaitOutput(overtaken))
        return;
    m_cache.setFrameLimit(kPlayingCacheFrames);
    std::optional<PlaybackClock::SteadyTime> holdUntil;
    if (m_video && !m_shown.onScreen())
        holdUntil = std::chrono::steady_clock::now() + kScreenWait;
    if (!m_playback.start(start, m_workers->streams(), holdUntil, haltsSeen))
        m_cache.setFrameLimit(kFrameCacheFrames);
}

void Engine::haltNow(bool wasPlaying)
{
    wasPlaying = m_playback.stop() || wasPlaying;
    m_shown.finishHandOver();
    parkWorkers();
    m_cache.setFrameLimit(kFrameCacheFrames);
    const ShownFrame::FramePtr frame = m_shown.get();
    if (!frame || !wasPlaying)
        return;
    keepPlaceAtPicture(*frame);
    // The few frames kept behind it would serve one step back, and the next
    // would decode again; without them the first step back fills the cache.
    m_cache.dropBefore(frame->time);
}

// The picture may be a hair ahead of the clock (the audio output corrects it
// in steps): playing stops no earlier than the picture shown.
void Engine::keepPlaceAtPicture(const VideoFrame& frame)
{
    m_playback.setPlace(std::max(m_playback.place(), std::min(placeOf(frame), length())));
}

void Engine::seekNow(Milliseconds target)
{
    // A seek while playing is followed by play, which would only wait for
    // the decoding ahead to stop.
    const bool wasPlaying = m_playback.playing();
    haltNow(false);
    Milliseconds place = clampedToLength(target);
    if (m_subtitles)
        m_subtitles->seekingTo(Microseconds{place});
    if (const ShownFrame::FramePtr head = loopHeadAt(Microseconds{place})) {
        m_shown.show(head);
        m_scrub.reached();
    } else if (m_video) {
        m_shown.show(m_positioner->frameAt(Microseconds{place}, m_scrub));
        if (m_commands.overtaken()) {
            m_scrub.cutShort();
            return; // the picture on the way will do; the newer seek settles the rest
        }
        m_scrub.reached();
    } else {
        m_positioner->seekSound(Microseconds{place});
    }
    place = clampedToLength(place);
    m_positioner->settleSoundAt(Microseconds{place});
    m_playback.setPlace(place);
    if (!wasPlaying)
        lookAhead();
}

// The picture at a loop's start, decoded before the jump back: the decoder
// takes the state that stands right after it; null when there is none.
ShownFrame::FramePtr Engine::loopHeadAt(Microseconds place)
{
    if (!m_loopHead)
        return nullptr;
    const auto taken = m_loopHead->take(place, *m_video);
    if (!taken || !m_positioner->followPacket(place, taken->until))
        return nullptr;
    // Kept like a picture decoded here, for the steps back to it.
    m_cache.setFocus(place);
    m_cache.insert(taken->frame, std::nullopt);
    return taken->frame;
}

void Engine::stepNow(int frames)
{
    haltNow(false);
    const ShownFrame::FramePtr current = m_shown.get();
    if (!current)
        return;
    const ShownFrame::FramePtr frame = m_positioner->frameAfter(current, frames);
    if (!frame)
        return;
    m_shown.show(frame);
    const Milliseconds place = std::min(placeOf(*frame), length());
    m_positioner->settleSoundAt(Microseconds{place});
    m_playback.setPlace(place);
    lookAhead();
}

// The other track's sound starts at the place: both streams are read again
// from there, as for a seek, and playing goes on if it did. A seek waiting
// behind cuts the reading short (it reads both from its own target), and
// what it leaves of playing.
void Engine::selectAudioNow(int track)
{
    const bool wasPlaying = m_playback.playing();
    haltNow(false);
    if (m_sound->playTrack(track, m_path))
        rereadAtPlace();
    else
        m_audioTrack = m_demuxer.file().audioTrack(); // the one before plays on
    if (m_commands.overtaken())
        return;
    if (wasPlaying)
        playNow();
    else
        lookAhead();
}

// The pictures decoded so far were made in the mode before: the cache
// forgets them, and the picture at the place is decoded again, with the
// sound read again from there as for a change of track.
void Engine::deinterlaceNow(DeinterlaceMode mode)
{
    if (mode == m_video->deinterlace())
        return;
    changeAtPlaceNow(
        [&] {
            m_video->setDeinterlace(mode);
            if (m_loopHead)
                m_loopHead->setDeinterlace(mode);
            m_cache.dropBefore(Microseconds::max());
        },
        true);
}

// The clock runs at the new speed at once; the sound decoded for the old one
// is dropped and made again from the place, as for a change of track.
void Engine::setSpeedNow(double speed)
{
    changeAtPlaceNow(
        [&] {
            m_playback.clock().setSpeed(speed);
            if (m_sound)
                m_sound->setSpeed(speed);
        },
        m_sound != nullptr);
}

void Engine::setAudioDelayNow(Milliseconds delay)
{
    changeAtPlaceNow([&] { m_sound->setDelay(Microseconds{delay}); }, m_sound != nullptr);
}

// Halted, |change| makes what was decoded so far wrong; when it |rereads|,
// both streams are read again from the place; playing goes on if it did.
void Engine::changeAtPlaceNow(const std::function<void()>& change, bool rereads)
{
    const bool wasPlaying = m_playback.playing();
    haltNow(false);
    change();
    if (rereads)
        rereadAtPlace();
    if (m_commands.overtaken())
        return;
    if (wasPlaying)
        playNow();
    else
        lookAhead();
}

// Both streams are read again from the place, the sound made afresh.
void Engine::rereadAtPlace()
{
    const Microseconds place{m_playback.place()};
    m_shown.show(m_positioner->rereadFrom(place));
    m_positioner->settleSoundAt(place);
}

// While halted, the video thread decodes the few frames after the one shown
// into the cache, so that a step or a short seek forward finds them ready.
// It goes on from where the decoder stands, and only when that is the shown
// frame or a little past it; the next command parks it like any worker. A
// preview is never stepped: its pictures would be decoded for nothing.
void Engine::lookAhead()
{
    const ShownFrame::FramePtr current = m_shown.get();
    if (!m_video || !current || m_picturesOnly)
        return;
    if (const auto end = m_positioner->lookAheadEnd(current))
        m_workers->lookAheadUntil(*end);
}

} // namespace tarnview::media
