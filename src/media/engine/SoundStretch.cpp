/*
 * Stretches decoded chunks to the playing speed and stamps each with its media time. Chunks enter
 * through add(), pass the stretcher and leave through deliver(), which times them by the frames
 * given out since m_start. finish() brings out the tail when the sound ends. At 1x there is no
 * stretcher and add() hands chunks straight on.
 */
#include "media/engine/SoundStretch.h"

#include <cstdlib>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Sound within this of where the last chunk ended continues it (container
// times are rounded to milliseconds).
constexpr Microseconds kContinues = 10ms;

} // namespace

void SoundStretch::setSpeed(double speed)
{
    m_speed = speed;
    m_stretcher.reset();
    if (speed != 1.0)
        m_stretcher = std::make_unique<TimeStretcher>(m_channels, m_sampleRate, speed);
    reset();
}

void SoundStretch::reset()
{
    if (m_stretcher)
        m_stretcher->reset();
    m_start.reset();
    m_outFrames = 0;
}

void SoundStretch::add(AudioDecoder::Chunk chunk, std::deque<AudioDecoder::Chunk>& out)
{
    if (!m_stretcher) {
        out.push_back(std::move(chunk));
        return;
    }
    // A hole or an overlap of more than 10 ms starts a new run; what the stretcher still holds is
    // dropped, not delivered.
    if (m_start && std::abs((chunk.time - m_inputEnd).count()) > kContinues.count())
        reset();
    if (!m_start) {
        m_start = chunk.time;
        m_inputEnd = chunk.time;
    }
    const std::size_t frames = chunk.samples.size() / m_channels;
    m_inputEnd = chunk.time + inputDuration(frames);
    std::vector<float> stretched;
    m_stretcher->process(chunk.samples.data(), frames, stretched);
    deliver(std::move(stretched), out);
}

void SoundStretch::finish(std::deque<AudioDecoder::Chunk>& out)
{
    if (!m_stretcher || !m_start)
        return;
    std::vector<float> rest;
    m_stretcher->finish(rest);
    // Must come before reset(), which clears the m_start that deliver() counts from.
    deliver(std::move(rest), out);
    reset();
}

void SoundStretch::deliver(std::vector<float> samples, std::deque<AudioDecoder::Chunk>& out)
{
    if (samples.empty())
        return;
    // Counted from the start, so that no rounding adds up.
    const Microseconds time =
        *m_start + Microseconds{static_cast<int64_t>(static_cast<double>(m_outFrames) * 1e6 *
                                                     m_speed / m_sampleRate)};
    // Raised only after the time is taken: at speed 2 and 48000 Hz, 24000 frames given out before
    // put this chunk 1 s after m_start.
    m_outFrames += samples.size() / m_channels;
    out.push_back(AudioDecoder::Chunk{std::move(samples), time});
}

Microseconds SoundStretch::inputDuration(std::size_t frames) const
{
    return Microseconds{static_cast<int64_t>(frames) * 1'000'000 / m_sampleRate};
}

} // namespace tarnview::media
