/*
 * Plays media against a clock, with worker threads and an output that a detached thread opens.
 * start() waits for that output, sets the clock going and opens the gate; the workers then repeat
 * their steps until a stop, a failure or the end of the last stream. Each of these endings takes
 * m_endMutex, checks that m_playing is still set, stores the place and clears the flag, so only
 * the first one counts. The output is paused afterwards under m_outputMutex, and the two mutexes
 * are never held together.
 */
#include "media/audio/ClockedPlayback.h"

#include "media/audio/SilentAudioOutput.h"

#include <algorithm>
#include <cstdio>

namespace tarnview::media {

namespace {

// How often waiting for the output asks whether it is still wanted.
constexpr auto kAbandonPoll = std::chrono::milliseconds(10);
// How long closing waits for an output still opening before it leaves the
// opening behind: openers read the ring first, in microseconds, and only a
// sound server that does not answer takes longer.
constexpr auto kClosingWaitForOutput = std::chrono::milliseconds(150);

// What the exception being handled says.
std::string whatFailed()
{
    try {
        // Rethrows the exception in flight to sort it by type, so this may only be called from
        // inside a handler; elsewhere the bare throw ends the program.
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "an unknown failure";
    }
}

} // namespace

ClockedPlayback::ClockedPlayback(const MediaDevice& device, DeviceListener& listener,
                                 std::filesystem::path path)
    : m_device(device), m_listener(listener), m_path(std::move(path))
{
}

AudioOutput::Opener ClockedPlayback::outputFor(DeviceOptions options)
{
    const auto kind = options.silentAudio ? AudioOutput::Kind::Silent : AudioOutput::Kind::Device;
    return [kind](AudioRing& ring, PlaybackClock& clock) {
        return AudioOutput::open(ring, clock, kind);
    };
}

ClockedPlayback::~ClockedPlayback()
{
    if (!m_opening)
        return;
    std::unique_lock lock(m_opening->mutex);
    // The wait for the thread to begin has no limit, since it depends on no sound server; the wait
    // for the opener to finish has one. Marking it abandoned makes a later result die on its own
    // thread.
    m_opening->done.wait(lock, [&] { return m_opening->begun; });
    m_opening->done.wait_for(lock, kClosingWaitForOutput, [&] { return m_opening->finished; });
    m_opening->abandoned = true;
}

void ClockedPlayback::openOutput(const AudioOutput::Opener& open, AudioRing& ring)
{
    m_ring = &ring;
    m_opening = std::make_shared<OutputOpening>();
    // The limit counts from here, not from awaitOutput(): a wait that begins 1.5 s later has only
    // 0.5 s left.
    m_openingGivenUpAt = std::chrono::steady_clock::now() + kOutputOpenLimit;
    // Detached: close never waits long for a sound server (see Opener). An
    // opener that returns after the device is gone made an output nobody
    // started, which goes at once.
    std::thread([opening = m_opening, open, &ring, &clock = m_clock] {
        {
            std::lock_guard lock(opening->mutex);
            opening->begun = true;
            opening->done.notify_all();
        }
        std::unique_ptr<AudioOutput> output = open(ring, clock);
        std::unique_lock lock(opening->mutex);
        opening->finished = true;
        if (opening->abandoned) {
            lock.unlock();
            return; // |output| goes with this thread
        }
        opening->output = std::move(output);
        opening->done.notify_all();
    }).detach();
}

bool ClockedPlayback::awaitOutput(const std::function<bool()>& abandoned)
{
    if (!m_opening)
        return true;
    std::unique_ptr<AudioOutput> output;
    {
        std::unique_lock lock(m_opening->mutex);
        while (!m_opening->finished) {
            if (abandoned())
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (now >= m_openingGivenUpAt)
                break;
            m_opening->done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                               kAbandonPoll, m_openingGivenUpAt - now));
        }
        // The mutex is still held after the loop, so no opener can finish between this test and
        // the abandoned mark. A finished opener may have left nullptr, which is kept: no silent
        // output replaces it.
        if (m_opening->finished) {
            output = std::move(m_opening->output);
        } else {
            m_opening->abandoned = true;
            std::fprintf(stderr,
                         "tarnview: the sound output did not open within %lld s: "
                         "playing on without sound\n",
                         static_cast<long long>(kOutputOpenLimit.count()));
            output = std::make_unique<SilentAudioOutput>(*m_ring, m_clock);
        }
    }
    m_opening.reset();
    std::lock_guard lock(m_outputMutex);
    m_output = std::move(output);
    // A volume set during the opening went only into m_volume and is handed over here.
    if (m_output && m_volume)
        m_output->setVolume(*m_volume);
    return true;
}

void ClockedPlayback::setVolume(Volume volume)
{
    std::lock_guard lock(m_outputMutex);
    m_volume = volume;
    if (m_output)
        m_output->setVolume(volume);
}

void ClockedPlayback::pauseOutput()
{
    std::lock_guard lock(m_outputMutex);
    if (m_output)
        m_output->pause();
}

Milliseconds ClockedPlayback::position() const
{
    // Endings store the place before they clear m_playing, so a reader that sees it cleared finds
    // the final place.
    if (m_playing.load())
        return m_clock.place(m_device.length());
    return place();
}

bool ClockedPlayback::start(PlaybackClock::Microseconds from, unsigned streams,
                            std::optional<PlaybackClock::SteadyTime> holdUntil,
                            std::optional<std::uint64_t> haltsSeen)
{
    // Before the clock runs: it would otherwise run on while the output opens.
    awaitOutput([] { return false; });
    {
        std::lock_guard lock(m_endMutex);
        // If halts() read 3 when the play was given and halt() has since made it 4, the play is
        // refused. The test shares its lock with setting m_playing, so a halt cannot slip in
        // between the two.
        if (haltsSeen && *haltsSeen != m_halts)
            return false;
        m_streams = streams;
        m_finished = 0;
        m_clock.start(from);
        if (holdUntil)
            m_clock.hold(*holdUntil);
        m_playing = true;
    }
    {
        std::lock_guard lock(m_outputMutex);
        if (m_output)
            m_output->start();
    }
    m_gate.open();
    return true;
}

bool ClockedPlayback::stop()
{
    bool wasPlaying = false;
    {
        std::lock_guard lock(m_endMutex);
        wasPlaying = m_playing.load();
        if (wasPlaying) {
            m_clock.freeze();
            m_place = m_clock.place(m_device.length()).count();
            m_playing = false;
        }
    }
    pauseOutput();
    return wasPlaying;
}

bool ClockedPlayback::halt()
{
    {
        std::lock_guard lock(m_endMutex);
        ++m_halts;
    }
    return stop();
}

std::uint64_t ClockedPlayback::halts() const
{
    std::lock_guard lock(m_endMutex);
    return m_halts;
}

void ClockedPlayback::startWorker(std::function<void()> step)
{
    m_gate.setWorkerCount(static_cast<int>(m_workers.size()) + 1);
    m_workers.emplace_back([this, step = std::move(step)] {
        while (m_gate.waitUntilOpen()) {
            try {
                step();
            } catch (...) {
                fail(MediaError{MediaErrorKind::DeviceFailure, m_path,
                                "playing stopped: " + whatFailed()});
                // When playing had already ended, fail() returns without closing the gate; without
                // this wait the loop could run the failing step again at once.
                m_gate.waitUntilClosed();
            }
        }
    });
}

void ClockedPlayback::shutdown(const std::function<void()>& wakeWorkers)
{
    m_gate.shutdown(wakeWorkers);
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    pauseOutput();
}

void ClockedPlayback::finishStream(unsigned stream)
{
    {
        std::lock_guard lock(m_endMutex);
        // With streams 0b11, finishing 0b01 leaves 0b01 and returns; 0b10 then completes the set.
        // Finishing a stream twice adds nothing, but a bit outside m_streams would keep the two
        // from ever being equal.
        m_finished |= stream;
        if (!m_playing.load() || m_finished != m_streams)
            return;
        m_place = m_device.length().count();
        m_playing = false;
    }
    parkFromWorker();
    // Called with no mutex held, so a listener that calls stop() or halt() from here does not
    // deadlock on m_endMutex.
    m_listener.deviceReachedEnd();
}

void ClockedPlayback::fail(MediaError error)
{
    {
        std::lock_guard lock(m_endMutex);
        if (!m_playing.load())
            return;
        m_clock.freeze();
        m_place = m_clock.place(m_device.length()).count();
        m_playing = false;
    }
    parkFromWorker();
    m_listener.deviceFailed(std::move(error));
}

void ClockedPlayback::parkFromWorker()
{
    // close() would wait here for the calling worker to park, which it cannot do while waiting.
    m_gate.closeFromWorker();
    pauseOutput();
}

} // namespace tarnview::media
