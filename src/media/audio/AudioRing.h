#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace tarnview::media {

// Decoded audio (interleaved float samples) between the audio decoder thread
// and the output, which drains it in real time. The ring knows the media time
// of its oldest sample; what is written to a non-empty ring continues it.
class AudioRing {
public:
    using Microseconds = std::chrono::microseconds;

    AudioRing(int channels, int sampleRate, std::size_t capacityFrames);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

    // Appends what fits and returns the number of frames taken.
    std::size_t write(const float* samples, std::size_t frames, Microseconds time);
    struct Read {
        std::size_t frames = 0;
        Microseconds time{}; // of the first frame read
    };
    Read read(float* out, std::size_t frames);
    // Drops the frames before |time|; all of them when they all are.
    void dropBefore(Microseconds time);
    void clear();

    // Room left, for a producer that renders no more than fits.
    std::size_t freeFrames() const;
    std::optional<Microseconds> frontTime() const;
    // The time just after the newest frame.
    std::optional<Microseconds> endTime() const;
    Microseconds durationOf(std::size_t frames) const;
    // How many whole frames last |duration| of media time.
    std::size_t framesIn(Microseconds duration) const;

    // Media time per frame is |speed| times the frame's own duration: the
    // ring holds time-stretched sound. Set while the ring is empty (after
    // clear()), since the frames in it keep the speed they were made for.
    void setSpeed(double speed) { m_speed = speed; }
    double speed() const { return m_speed.load(); }

private:
    Microseconds timeAtRead() const; // needs m_mutex

    const int m_channels;
    const int m_sampleRate;
    mutable std::mutex m_mutex;      // leaf lock; the output callback takes it briefly
    std::vector<float> m_samples;    // guarded by m_mutex
    std::size_t m_readFrame = 0;     // guarded by m_mutex
    std::size_t m_frames = 0;        // guarded by m_mutex
    Microseconds m_baseTime{};       // guarded by m_mutex: time at the read position...
    std::size_t m_readSinceBase = 0; // guarded by m_mutex: ...plus this many frames
    std::atomic<double> m_speed = 1.0;
};

} // namespace tarnview::media
