#include "media/sequencer/Sequencer.h"
#include "media/sequencer/OpenSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Sound rendered ahead of the output: a few of its periods, and what a seek
// throws away.
constexpr Microseconds kRingLength = 200ms;
// Frames rendered at a time: about 12 ms.
constexpr std::size_t kRenderFrames = 512;
// How long the render thread with a full ring sleeps before it looks again.
constexpr Microseconds kIdlePoll = 10ms;
// Resuming may skip this much of the sound rendered before the pause rather
// than cut the notes that ring on by rendering the place again.
constexpr Microseconds kResumeSlack = 100ms;
// The one stream whose end ends playing.
constexpr unsigned kSong = 1;
// MIDI files are small; anything larger is not one worth reading whole.
constexpr std::uintmax_t kLargestFile = 64 * 1024 * 1024;

const char* const kSystemSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

Result<std::vector<uint8_t>> readWhole(const std::filesystem::path& path)
{
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    if (code)
        return MediaError{MediaErrorKind::DeviceFailure, path, "cannot read: " + code.message()};
    if (size > kLargestFile)
        return MediaError{MediaErrorKind::CorruptData, path, "too large for a MIDI file"};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in)
        return MediaError{MediaErrorKind::DeviceFailure, path, "cannot read the file"};
    return bytes;
}

} // namespace

std::filesystem::path Sequencer::chosenSoundFont()
{
    const char* named = std::getenv("TARNVIEW_SOUNDFONT");
    return named && *named ? named : kSystemSoundFont;
}

Result<std::unique_ptr<MediaDevice>> openSequencer(const std::filesystem::path& path,
                                                   DeviceListener& listener, DeviceOptions options)
{
    return Sequencer::open(path, listener, options, Sequencer::chosenSoundFont());
}

Result<std::unique_ptr<MediaDevice>> Sequencer::open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     DeviceOptions options,
                                                     const std::filesystem::path& soundFont)
{
    return open(path, listener, soundFont, ClockedPlayback::outputFor(options));
}

Result<std::unique_ptr<MediaDevice>> Sequencer::open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     const std::filesystem::path& soundFont,
                                                     const AudioOutput::Opener& openOutput)
{
    auto bytes = readWhole(path);
    if (auto* error = std::get_if<MediaError>(&bytes))
        return *error;
    auto song = MidiSong::parse(std::get<std::vector<uint8_t>>(bytes), path);
    if (auto* error = std::get_if<MediaError>(&song))
        return *error;
    auto synthesizer = SynthesizerPool::take(soundFont);
    if (auto* error = std::get_if<MediaError>(&synthesizer))
        return MediaError{error->kind, path, "no sound for MIDI: " + error->text()};
    return std::unique_ptr<MediaDevice>(
        new Sequencer(path, listener, std::move(std::get<MidiSong>(song)),
                      std::move(std::get<SynthesizerPool::Lease>(synthesizer)), openOutput));
}

Sequencer::Sequencer(const std::filesystem::path& path, DeviceListener& listener, MidiSong song,
                     SynthesizerPool::Lease synthesizer, const AudioOutput::Opener& openOutput)
    : m_song(std::move(song)), m_synthesizer(std::move(synthesizer)),
      m_ring(Synthesizer::kChannels, Synthesizer::kSampleRate,
             static_cast<std::size_t>(frameAt(kRingLength))),
      m_playback(*this, listener, path)
{
    m_playback.openOutput(openOutput, m_ring);
    m_playback.startWorker([this] { renderStep(); });
    parkRenderer();
    moveTo(0us);
}

Sequencer::~Sequencer()
{
    m_playback.shutdown([] {});
}

Milliseconds Sequencer::length() const
{
    return std::chrono::duration_cast<Milliseconds>(m_song.length);
}

// The frame that sounds at |time|, and back: at a speed, a frame of the
// ring stands for the speed's worth of the song's time.
int64_t Sequencer::frameAt(Microseconds time) const
{
    if (m_speed == 1.0)
        return time.count() * Synthesizer::kSampleRate / 1'000'000;
    return static_cast<int64_t>(static_cast<double>(time.count()) * Synthesizer::kSampleRate /
                                (1e6 * m_speed));
}

Microseconds Sequencer::timeOfFrame(int64_t frame) const
{
    if (m_speed == 1.0)
        return Microseconds{frame * 1'000'000 / Synthesizer::kSampleRate};
    return Microseconds{static_cast<int64_t>(static_cast<double>(frame) * 1e6 * m_speed /
                                             Synthesizer::kSampleRate)};
}

// Frames that last at least |time|.
int64_t Sequencer::framesToCover(Microseconds time) const
{
    if (m_speed == 1.0)
        return (time.count() * Synthesizer::kSampleRate + 999'999) / 1'000'000;
    return static_cast<int64_t>(
        std::ceil(static_cast<double>(time.count()) * Synthesizer::kSampleRate / (1e6 * m_speed)));
}

// --- commands ---------------------------------------------------------------

// The song's events come sooner or later; the notes keep their pitch, as a
// change of tempo plays them. What was rendered is rendered again from the place.
void Sequencer::setSpeed(double speed)
{
    speed = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
    if (speed == m_speed)
        return;
    const bool wasPlaying = m_playback.playing();
    halt();
    m_speed = speed;
    m_playback.clock().setSpeed(speed);
    moveTo(Microseconds{m_playback.place()});
    if (wasPlaying)
        play();
}

void Sequencer::play()
{
    if (m_playback.playing())
        return;
    parkRenderer();
    const Microseconds start{m_playback.place()};
    if (start >= Microseconds{length()}) {
        m_playback.reportEndNow();
        return;
    }
    if (!soundGoesOnFrom(start))
        moveTo(start);
    m_ring.dropBefore(start);
    m_playback.start(start, kSong);
}

void Sequencer::halt()
{
    m_playback.stop();
    parkRenderer();
}

void Sequencer::seek(Milliseconds target)
{
    halt();
    const Milliseconds place = std::clamp(target, Milliseconds{0}, length());
    moveTo(place);
    m_playback.setPlace(place);
}

// --- controlling thread, render thread parked ----------------------------------

void Sequencer::parkRenderer()
{
    m_playback.gate().close([] {});
}

// Renders from |time| on as if the song had played to there: the notes that
// would sound are silent, and the controllers and programs are as the events
// before it left them.
void Sequencer::moveTo(Microseconds time)
{
    m_synthesizer->reset();
    m_nextEvent = 0;
    for (; m_nextEvent < m_song.events.size() && m_song.events[m_nextEvent].time < time;
         ++m_nextEvent) {
        const MidiEvent& event = m_song.events[m_nextEvent];
        if (!event.isNote())
            m_synthesizer->send(event, m_song);
    }
    m_ring.clear();
    m_ring.setSpeed(m_speed);
    m_renderedFrame = frameAt(time);
}

// Whether the sound rendered before a pause can go on at |time|.
bool Sequencer::soundGoesOnFrom(Microseconds time) const
{
    const Microseconds next = m_ring.frontTime().value_or(timeOfFrame(m_renderedFrame));
    return m_renderedFrame >= frameAt(time) && next <= time + kResumeSlack;
}

// --- render thread ---------------------------------------------------------------

void Sequencer::renderStep()
{
    const int64_t endFrame = framesToCover(m_song.length);
    if (m_renderedFrame >= endFrame) {
        if (m_ring.frontTime()) {
            m_playback.gate().sleepFor(kIdlePoll); // the output still plays the last of it
            return;
        }
        m_playback.finishStream(kSong);
        m_playback.gate().waitUntilClosed(); // at once when that was the end
        return;
    }
    if (m_ring.freeFrames() < kRenderFrames) {
        m_playback.gate().sleepFor(kIdlePoll);
        return;
    }
    renderSome(std::min(static_cast<int64_t>(kRenderFrames), endFrame - m_renderedFrame));
}

// Renders |frames| frames into the ring, sending each event at its frame.
void Sequencer::renderSome(int64_t frames)
{
    m_scratch.resize(static_cast<std::size_t>(frames) * Synthesizer::kChannels);
    const auto& events = m_song.events;
    int64_t done = 0;
    while (done < frames) {
        const int64_t frame = m_renderedFrame + done;
        while (m_nextEvent < events.size() && frameAt(events[m_nextEvent].time) <= frame)
            m_synthesizer->send(events[m_nextEvent++], m_song);
        int64_t until = frames;
        if (m_nextEvent < events.size())
            until = std::min(until, frameAt(events[m_nextEvent].time) - m_renderedFrame);
        m_synthesizer->render(m_scratch.data() + done * Synthesizer::kChannels,
                              static_cast<std::size_t>(until - done));
        done = until;
    }
    m_ring.write(m_scratch.data(), static_cast<std::size_t>(frames), timeOfFrame(m_renderedFrame));
    m_renderedFrame += frames;
}

} // namespace tarnview::media
