#include "media/audio/ClockedPlayback.h"

namespace tarnview::media {

namespace {

// What the exception being handled says.
std::string whatFailed()
{
    try {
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

void ClockedPlayback::openOutput(const AudioOutput::Opener& open, AudioRing& ring)
{
    m_opener = std::jthread([this, open, &ring] {
        std::unique_ptr<AudioOutput> output = open(ring, m_clock);
        std::lock_guard lock(m_outputMutex);
        m_output = std::move(output);
        if (m_output && m_volume)
            m_output->setVolume(*m_volume);
    });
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
    if (m_playing.load())
        return m_clock.place(m_device.length());
    return place();
}

void ClockedPlayback::start(PlaybackClock::Microseconds from, unsigned streams,
                            std::optional<PlaybackClock::SteadyTime> holdUntil)
{
    // Before the clock runs: it would otherwise run on while the output opens.
    if (m_opener.joinable())
        m_opener.join();
    {
        std::lock_guard lock(m_endMutex);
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
}

bool ClockedPlayback::stop()
{
    bool wasPlaying = false;
    {
        std::lock_guard lock(m_endMutex);
        wasPlaying = m_playing.load();
        if (wasPlaying) {
            m_place = m_clock.place(m_device.length()).count();
            m_playing = false;
        }
    }
    pauseOutput();
    return wasPlaying;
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
        m_finished |= stream;
        if (!m_playing.load() || m_finished != m_streams)
            return;
        m_place = m_device.length().count();
        m_playing = false;
    }
    parkFromWorker();
    m_listener.deviceReachedEnd();
}

void ClockedPlayback::fail(MediaError error)
{
    {
        std::lock_guard lock(m_endMutex);
        if (!m_playing.load())
            return;
        m_place = m_clock.place(m_device.length()).count();
        m_playing = false;
    }
    parkFromWorker();
    m_listener.deviceFailed(std::move(error));
}

void ClockedPlayback::parkFromWorker()
{
    m_gate.closeFromWorker();
    pauseOutput();
}

} // namespace tarnview::media
