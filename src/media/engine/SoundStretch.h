#pragma once

#include "media/audio/TimeStretcher.h"
#include "media/engine/AudioDecoder.h"

#include <deque>
#include <memory>
#include <optional>

namespace tarnview::media {

// Decoded sound made to play at a speed with its pitch kept: each chunk that
// comes out carries the media time of its first frame, and each of its frames
// stands for the speed's worth of media time (AudioRing::setSpeed). At 1x the
// chunks pass unchanged. Sound that does not continue what came before (a
// hole, a seek) starts the stretching afresh. Used by whoever feeds the ring.
class SoundStretch {
public:
    SoundStretch(int channels, int sampleRate) : m_channels(channels), m_sampleRate(sampleRate) {}

    double speed() const { return m_speed; }
    // Forgets the sound given so far.
    void setSpeed(double speed);
    void reset();

    void add(AudioDecoder::Chunk chunk, std::deque<AudioDecoder::Chunk>& out);
    // The end of the sound: what the stretcher still holds.
    void finish(std::deque<AudioDecoder::Chunk>& out);

private:
    void deliver(std::vector<float> samples, std::deque<AudioDecoder::Chunk>& out);
    Microseconds inputDuration(std::size_t frames) const;

    const int m_channels;
    const int m_sampleRate;
    double m_speed = 1.0;
    std::unique_ptr<TimeStretcher> m_stretcher; // none at 1x
    std::optional<Microseconds> m_start;        // media time of the first frame since a reset
    Microseconds m_inputEnd{};                  // where the sound given so far ends
    std::size_t m_outFrames = 0;                // given out since the reset
};

} // namespace tarnview::media
