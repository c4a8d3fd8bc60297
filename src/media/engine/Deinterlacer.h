#pragma once

#include "media/device/MediaDevice.h"

#include <cstdint>
#include <deque>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;

namespace tarnview::media {

// libavfilter's bwdif for the pictures of one size and format: one picture
// out for each picture in, in the same order, each a picture later than it
// went in, since the filter weighs every picture against the ones before and
// after it (at the first and the last it has only one neighbour and leans on
// the picture's own lines). Only the pictures flagged interlaced are changed,
// or every one for DeinterlaceMode::On; a picture left alone comes out with
// the very planes it went in with. What comes out carries the times, the
// side data and the colour tags of the picture that went in.
class Deinterlacer {
public:
    // Null when the filter cannot take pictures like |like| (a pixel format
    // it does not know).
    static std::unique_ptr<Deinterlacer> create(const AVFrame& like, AVRational timeBase,
                                                DeinterlaceMode mode);
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer&) = delete;
    Deinterlacer& operator=(const Deinterlacer&) = delete;

    // Whether |picture| has the size and format this filter was made for.
    bool accepts(const AVFrame& picture) const;
    // Takes |picture|'s planes, leaving it blank; one the filter refuses
    // (out of memory) is lost.
    void push(AVFrame* picture);
    // No picture follows: the one held comes out.
    void finish();
    // The next picture into |picture|: 0, AVERROR(EAGAIN) while it needs the
    // next picture in, AVERROR_EOF once all are out after finish().
    int pull(AVFrame* picture);

private:
    struct GraphFree {
        void operator()(AVFilterGraph* graph) const;
    };
    // Restored on the way out: filters may count time in their own units.
    struct Times {
        int64_t pts = 0;
        int64_t bestEffort = 0;
        int64_t duration = 0;
    };

    Deinterlacer() = default;

    std::unique_ptr<AVFilterGraph, GraphFree> m_graph;
    AVFilterContext* m_source = nullptr; // owned by m_graph
    AVFilterContext* m_sink = nullptr;   // owned by m_graph
    int m_width = 0;
    int m_height = 0;
    int m_format = 0;
    bool m_finished = false;
    std::deque<Times> m_inside; // of the pictures pushed and not yet pulled, oldest first
};

} // namespace tarnview::media
