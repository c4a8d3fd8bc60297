#pragma once

#include "media/audio/AudioRing.h"
#include "media/audio/PlaybackClock.h"
#include "media/device/MediaDevice.h"

#include <atomic>

#include <functional>
#include <memory>

namespace tarnview::media {

// Drains the audio ring in real time and tells the clock when the samples it
// takes will be heard. An SDL2 device when one opens; otherwise a silent
// output that keeps the same timing, since no audio device is not an error.
class AudioOutput {
public:
    enum class Kind { Device, Silent };
    static std::unique_ptr<AudioOutput> open(AudioRing& ring, PlaybackClock& clock, Kind kind);
    // Makes a device's output for its ring and clock: open() with a kind, or
    // an output of the caller's (tests listen to what is played). It may be
    // left running when the device closes while a sound server keeps it
    // waiting: it reads the ring before anything that may block, and an
    // output it makes then is destroyed unstarted.
    using Opener =
        std::function<std::unique_ptr<AudioOutput>(AudioRing& ring, PlaybackClock& clock)>;

    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    virtual void start() = 0;
    // On return no samples are taken until the next start().
    virtual void pause() = 0;

    // Any thread. Scales what render() hands out from its next call on, so
    // that a change is heard after no more than the device's own buffer, not
    // after the sound waiting in the ring.
    void setVolume(Volume volume);

protected:
    AudioOutput(AudioRing& ring, PlaybackClock& clock) : m_ring(ring), m_clock(clock) {}

    // Fills |out| with |frames| frames from the ring, silence where it runs
    // dry; the first of them will be heard after |latency|.
    void render(float* out, std::size_t frames, std::chrono::microseconds latency);

    AudioRing& m_ring;

private:
    PlaybackClock& m_clock;
    std::atomic<float> m_gain = 1.0f; // the factor on every sample
};

} // namespace tarnview::media
