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

void AudioOutput::render(float* out, std::size_t frames, std::chrono::microseconds latency)
{
    if (m_clock.held()) {
        // Sound waits with the clock for the picture.
        std::fill(out, out + frames * m_ring.channels(), 0.0f);
        return;
    }
    const auto read = m_ring.read(out, frames);
    if (read.frames > 0)
        m_clock.sync(read.time - latency, std::chrono::steady_clock::now());
    std::fill(out + read.frames * m_ring.channels(), out + frames * m_ring.channels(), 0.0f);
}

} // namespace tarnview::media
