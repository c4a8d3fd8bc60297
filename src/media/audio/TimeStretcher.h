#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace tarnview::media {

// Plays sound faster or slower with its pitch kept: libavfilter's atempo
// (WSOLA), chained for speeds below a half, which takes the sound in pieces
// of any size as it is decoded. What comes out continues what went in from
// its first frame on: output frame n holds the input at n times the speed.
// bench/stretch compares it with librubberband.
//
// Threads: one user at a time (the audio thread, or the command thread with
// the workers parked).
class TimeStretcher {
public:
    TimeStretcher(int channels, int sampleRate, double speed);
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
    void drain(std::vector<float>& out);

    struct GraphFree {
        void operator()(AVFilterGraph* graph) const;
    };
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    const int m_channels;
    const int m_sampleRate;
    const double m_speed;
    std::unique_ptr<AVFilterGraph, GraphFree> m_graph; // none when it could not be set up
    AVFilterContext* m_source = nullptr;               // m_graph's
    AVFilterContext* m_sink = nullptr;                 // m_graph's
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    int64_t m_given = 0; // frames given since the reset: the input's times
};

} // namespace tarnview::media
