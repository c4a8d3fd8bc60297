/*
 * Changes the tempo of interleaved float sound by pushing it through a libavfilter graph: a buffer
 * source, the atempo chain, then a buffer sink. The constructor builds the graph through reset();
 * process() copies samples into a frame, feeds the source and drains the sink, and finish()
 * signals the end and drains the rest. After finish() the source takes no more sound until reset()
 * makes a new graph. One frame object serves both directions, so each use must leave it blank for
 * the next. Without a graph, process() and finish() append nothing.
 */
#include "media/audio/TimeStretcher.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdio>
#include <string>

namespace tarnview::media {

namespace {

// One atempo filter takes 0.5 to 100; below that, a chain of halves.
std::string filterChain(double speed)
{
    std::string chain;
    // The speed must be above zero, or halving would never end. At 0.25 one pass adds
    // "atempo=0.5," and leaves 0.5, so the chain is two filters of 0.5, which multiply to 0.25.
    while (speed < 0.5) {
        chain += "atempo=0.5,";
        speed /= 0.5;
    }
    char last[64];
    std::snprintf(last, sizeof last, "atempo=%.6f", speed);
    // drain() reads the output as interleaved floats, so the format is pinned here.
    return chain + last + ",aformat=sample_fmts=flt";
}

} // namespace

void TimeStretcher::GraphFree::operator()(AVFilterGraph* graph) const
{
    avfilter_graph_free(&graph);
}

void TimeStretcher::FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

TimeStretcher::TimeStretcher(int channels, int sampleRate, double speed)
    : m_channels(channels), m_sampleRate(sampleRate), m_speed(speed), m_frame(av_frame_alloc())
{
    reset();
}

TimeStretcher::~TimeStretcher() = default;

// A graph cannot be emptied: a fresh one costs a few allocations.
void TimeStretcher::reset()
{
    m_graph.reset(avfilter_graph_alloc());
    // These belonged to the graph just freed.
    m_source = nullptr;
    m_sink = nullptr;
    m_given = 0;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, m_channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    const std::string sourceArguments = "sample_rate=" + std::to_string(m_sampleRate) +
                                        ":sample_fmt=flt:channel_layout=" + layoutName;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    const bool made =
        m_graph && outputs && inputs &&
        avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in",
                                     sourceArguments.c_str(), nullptr, m_graph.get()) >= 0 &&
        avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                     nullptr, m_graph.get()) >= 0;
    bool configured = false;
    if (made) {
        // The names are seen from the chain's side: the source's open output feeds the chain's
        // input "in", and the chain's "out" feeds the sink.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        configured = avfilter_graph_parse_ptr(m_graph.get(), filterChain(m_speed).c_str(), &inputs,
                                              &outputs, nullptr) >= 0 &&
                     avfilter_graph_config(m_graph.get(), nullptr) >= 0;
    }
    // Parsing takes over the lists and updates both pointers; what remains is freed here, and null
    // is fine.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!configured) {
        // Only memory running out gets here: the sound is left out, the picture plays on.
        std::fprintf(stderr, "tarnview: cannot set up the sound at %.2fx\n", m_speed);
        m_graph.reset();
    }
}

void TimeStretcher::process(const float* samples, std::size_t frames, std::vector<float>& out)
{
    if (!m_graph || frames == 0)
        return;
    AVFrame* frame = m_frame.get();
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = m_sampleRate;
    av_channel_layout_default(&frame->ch_layout, m_channels);
    frame->nb_samples = static_cast<int>(frames);
    frame->pts = m_given;
    frame->time_base = AVRational{1, m_sampleRate};
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_unref(frame);
        return;
    }
    std::copy_n(samples, frames * m_channels, reinterpret_cast<float*>(frame->data[0]));
    // Counted in frames, the unit of time_base: after two calls of 1024 frames the next pts is
    // 2048.
    m_given += static_cast<int64_t>(frames);
    // Takes the frame's data and leaves it blank.
    if (av_buffersrc_add_frame(m_source, frame) < 0)
        av_frame_unref(frame);
    drain(out);
}

void TimeStretcher::finish(std::vector<float>& out)
{
    // A null frame marks the end of the stream, which makes atempo give up what it still buffers.
    if (m_graph && av_buffersrc_add_frame(m_source, nullptr) >= 0)
        drain(out);
}

void TimeStretcher::drain(std::vector<float>& out)
{
    AVFrame* frame = m_frame.get();
    // A negative result means either that more input is needed or that the stream has ended; both
    // stop the loop.
    while (av_buffersink_get_frame(m_sink, frame) >= 0) {
        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
        out.insert(out.end(), samples,
                   samples + static_cast<std::size_t>(frame->nb_samples) * m_channels);
        av_frame_unref(frame);
    }
}

} // namespace tarnview::media
