/*
 * Holds interleaved sound in a circular buffer and derives media times from a base time and a
 * count of frames taken since, instead of storing one per frame. A write into an empty ring sets
 * that base; reads and drops then move the read position and the count together. The time passed
 * with a write to a ring that still holds frames is ignored. One mutex covers the buffer and its
 * counters, while the speed is atomic.
 */
#include "media/audio/AudioRing.h"

#include <algorithm>

namespace tarnview::media {

AudioRing::AudioRing(int channels, int sampleRate, std::size_t capacityFrames)
    : m_channels(channels), m_sampleRate(sampleRate),
      m_samples(capacityFrames * static_cast<std::size_t>(channels))
{
}

std::size_t AudioRing::write(const float* samples, std::size_t frames, Microseconds time)
{
    std::lock_guard lock(m_mutex);
    const std::size_t capacity = m_samples.size() / m_channels;
    if (m_frames == 0) {
        m_baseTime = time;
        m_readSinceBase = 0;
    }
    // A full ring takes fewer frames than offered, possibly none: with capacity 8 and 6 held, an
    // offer of 5 takes 2, and the caller still has the other 3.
    const std::size_t taken = std::min(frames, capacity - m_frames);
    for (std::size_t i = 0; i < taken; ++i) {
        const std::size_t slot = (m_readFrame + m_frames + i) % capacity;
        std::copy_n(samples + i * m_channels, m_channels, &m_samples[slot * m_channels]);
    }
    m_frames += taken;
    return taken;
}

AudioRing::Read AudioRing::read(float* out, std::size_t frames)
{
    std::lock_guard lock(m_mutex);
    const std::size_t capacity = m_samples.size() / m_channels;
    // The time must be worked out before the count moves below, or it would belong to the frame
    // after those read.
    Read result{std::min(frames, m_frames), timeAtRead()};
    for (std::size_t i = 0; i < result.frames; ++i) {
        const std::size_t slot = (m_readFrame + i) % capacity;
        std::copy_n(&m_samples[slot * m_channels], m_channels, out + i * m_channels);
    }
    m_readFrame = (m_readFrame + result.frames) % capacity;
    m_frames -= result.frames;
    m_readSinceBase += result.frames;
    return result;
}

void AudioRing::dropBefore(Microseconds time)
{
    std::lock_guard lock(m_mutex);
    const std::size_t capacity = m_samples.size() / m_channels;
    const auto early = time - timeAtRead();
    if (early <= Microseconds{0})
        return;
    // Rounding down keeps a frame that straddles the given time.
    const auto dropped = std::min(m_frames, framesIn(early));
    m_readFrame = (m_readFrame + dropped) % capacity;
    m_frames -= dropped;
    m_readSinceBase += dropped;
}

void AudioRing::clear()
{
    std::lock_guard lock(m_mutex);
    m_frames = 0;
}

std::optional<AudioRing::Microseconds> AudioRing::endTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_frames == 0)
        return std::nullopt;
    return m_baseTime + durationOf(m_readSinceBase + m_frames);
}

std::size_t AudioRing::freeFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_samples.size() / m_channels - m_frames;
}

std::optional<AudioRing::Microseconds> AudioRing::frontTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_frames == 0)
        return std::nullopt;
    return timeAtRead();
}

// Takes no lock, so methods already holding the non-recursive mutex can call it. At 48000 Hz and
// speed 2, 480 frames last 20 ms of media time.
AudioRing::Microseconds AudioRing::durationOf(std::size_t frames) const
{
    const double speed = m_speed.load();
    if (speed == 1.0)
        return Microseconds{static_cast<int64_t>(frames) * 1'000'000 / m_sampleRate};
    return Microseconds{
        static_cast<int64_t>(static_cast<double>(frames) * 1e6 * speed / m_sampleRate)};
}

std::size_t AudioRing::framesIn(Microseconds duration) const
{
    if (duration <= Microseconds{0})
        return 0;
    const double speed = m_speed.load();
    if (speed == 1.0)
        return static_cast<std::size_t>(duration.count() * m_sampleRate / 1'000'000);
    return static_cast<std::size_t>(static_cast<double>(duration.count()) * m_sampleRate /
                                    (1e6 * speed));
}

// Converting the whole count at once keeps rounding errors from adding up, but a speed change
// before the next base would also rescale frames already read.
AudioRing::Microseconds AudioRing::timeAtRead() const
{
    return m_baseTime + durationOf(m_readSinceBase);
}

} // namespace tarnview::media
