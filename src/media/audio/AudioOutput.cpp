#include "media/audio/AudioOutput.h"

#include "media/audio/SdlAudioOutput.h"
#include "media/audio/SilentAudioOutput.h"

#include <algorithm>

namespace tarnview::media {

std::unique_ptr<AudioOutput> AudioOutput::open(AudioRing& ring, PlaybackClock& clock, Kind kind)
{
    if (kind == Kind::Device) {
        if (auto device = SdlAudioOutput::open(ring, clock))
            return device;
    }
    return std::make_unique<SilentAudioOutput>(ring, clock);
}

// Loudness is heard roughly as the cube of the amplitude's factor, so a cubic
// curve gives even steps across the range, as mpv's volume does: 50 % is an
// eighth of the amplitude (-18 dB).
void AudioOutput::setVolume(Volume volume)
{
    const float fraction = static_cast<float>(std::clamp(volume.percent, 0, 100)) / 100.0f;
    m_gain = volume.muted ? 0.0f : fraction * fraction * fraction;
}

void AudioOutput::render(float* out, std::size_t frames, std::chrono::microseconds latency)
{
    if (m_clock.held()) {
        // Sound waits with the clock for the picture.
        std::fill(out, out + frames * m_ring.channels(), 0.0f);
        return;
    }
    const auto read = m_ring.read(out, frames);
    // The device's buffer holds time-stretched sound: its media time runs at the speed.
    if (read.frames > 0)
        m_clock.sync(read.time - std::chrono::microseconds{static_cast<int64_t>(
                                     static_cast<double>(latency.count()) * m_ring.speed())},
                     std::chrono::steady_clock::now());
    if (const float gain = m_gain.load(); gain != 1.0f)
        std::for_each(out, out + read.frames * m_ring.channels(),
                      [gain](float& sample) { sample *= gain; });
    std::fill(out + read.frames * m_ring.channels(), out + frames * m_ring.channels(), 0.0f);
}

} // namespace tarnview::media
