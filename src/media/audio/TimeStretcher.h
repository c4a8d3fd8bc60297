#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct RubberBandState_;

namespace tarnview::media {

// Plays sound faster or slower with its pitch kept: librubberband in its
// real-time mode, which takes the sound in pieces of any size as it is
// decoded. What comes out continues what went in from its first frame on,
// with no delay at the start: the stretcher's own start delay is padded in
// front and cut from what it gives, so that output frame n holds the input
// at n times the speed.
//
// Threads: one user at a time (the audio thread, or the command thread with
// the workers parked).
class TimeStretcher {
public:
    enum class Engine { Faster, Finer };
    TimeStretcher(int channels, int sampleRate, double speed, Engine engine = Engine::Faster);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    double speed() const { return m_speed; }
    // Appends to |out| (interleaved) what |frames| interleaved frames give so far.
    void process(const float* samples, std::size_t frames, std::vector<float>& out);
    // The end of the sound: appends all that is left.
    void finish(std::vector<float>& out);
    // Forgets what it was given: the next sound is not joined to the last.
    void reset();

private:
    void feed(const float* samples, std::size_t frames, bool final);
    void retrieve(std::vector<float>& out);

    struct StateDelete {
        void operator()(RubberBandState_* state) const;
    };
    const int m_channels;
    const double m_speed;
    std::unique_ptr<RubberBandState_, StateDelete> m_state;
    std::size_t m_toCut = 0;                 // output frames of the start delay still to drop
    std::vector<std::vector<float>> m_split; // one buffer a channel, for the library
};

} // namespace tarnview::media
