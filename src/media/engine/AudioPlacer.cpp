#include "media/engine/AudioPlacer.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// A chunk whose time is off by no more than this from where the sound before
// it ends continues it (container times are rounded to milliseconds).
constexpr Microseconds kSlack = 10ms;
// Silence is written in blocks of at most this many frames.
constexpr std::size_t kSilenceBlockFrames = 4096;

} // namespace

void AudioPlacer::restartAt(Microseconds time)
{
    m_base = time;
    m_frames = 0;
    m_continues = false;
}

void AudioPlacer::continueAt(Microseconds time)
{
    restartAt(time);
    m_continues = true;
}

Microseconds AudioPlacer::end() const
{
    return m_base + m_ring.durationOf(static_cast<std::size_t>(m_frames));
}

bool AudioPlacer::place(AudioDecoder::Chunk& chunk)
{
    const auto channels = static_cast<std::size_t>(m_ring.channels());
    for (;;) {
        const Microseconds next = end();
        // Only sound written before is continued; where the sound restarts
        // its time holds exactly, so that it starts in step with the picture.
        const Microseconds slack = m_continues || m_frames > 0 ? kSlack : Microseconds{0};
        if (chunk.time + slack < next) {
            // Overlaps what was written: only what comes after it is kept.
            const std::size_t early = m_ring.framesIn(next - chunk.time);
            const std::size_t dropped = std::min(early * channels, chunk.samples.size());
            chunk.samples.erase(chunk.samples.begin(),
                                chunk.samples.begin() + static_cast<std::ptrdiff_t>(dropped));
            chunk.time = next;
        }
        if (chunk.samples.empty())
            return true;
        std::size_t frames = chunk.samples.size() / channels;
        const float* samples = chunk.samples.data();
        std::vector<float> silence;
        if (chunk.time > next + slack) {
            const std::size_t gap = m_ring.framesIn(chunk.time - next);
            silence.resize(std::min(gap, kSilenceBlockFrames) * channels);
            frames = silence.size() / channels;
            samples = silence.data();
        }
        const std::size_t written = m_ring.write(samples, frames, next);
        m_frames += static_cast<int64_t>(written);
        if (silence.empty()) {
            chunk.samples.erase(chunk.samples.begin(),
                                chunk.samples.begin() +
                                    static_cast<std::ptrdiff_t>(written * channels));
            chunk.time = end();
        }
        if (written < frames)
            return false;
    }
}

} // namespace tarnview::media
