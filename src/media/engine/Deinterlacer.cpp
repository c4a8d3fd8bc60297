#include "media/engine/Deinterlacer.h"

#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

namespace tarnview::media {

namespace {

#if LIBAVUTIL_VERSION_MAJOR >= 58
int64_t& durationOf(AVFrame& picture)
{
    return picture.duration;
}
#else
int64_t& durationOf(AVFrame& picture)
{
    return picture.pkt_duration;
}
#endif

// bwdif rather than yadif: the same motion-adaptive choice per pixel, but it
// interpolates the missing lines with a cubic over four lines where yadif
// takes two, so that still detail and diagonal edges keep their shape; it
// has the same SIMD and the same cost. One picture out per picture in, so
// that a step moves one picture and a picture keeps its time.
std::string filterArguments(DeinterlaceMode mode)
{
    return std::string("mode=send_frame:parity=auto:deint=") +
           (mode == DeinterlaceMode::On ? "all" : "interlaced");
}

} // namespace

void Deinterlacer::GraphFree::operator()(AVFilterGraph* graph) const
{
    avfilter_graph_free(&graph);
}

std::unique_ptr<Deinterlacer> Deinterlacer::create(const AVFrame& like, AVRational timeBase,
                                                   DeinterlaceMode mode)
{
    const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(like.format));
    if (!format || timeBase.num <= 0 || timeBase.den <= 0)
        return nullptr;
    std::unique_ptr<Deinterlacer> deinterlacer(new Deinterlacer);
    deinterlacer->m_graph.reset(avfilter_graph_alloc());
    AVFilterGraph* graph = deinterlacer->m_graph.get();
    if (!graph)
        return nullptr;
    // On the decoder's own thread: bwdif's SIMD takes about 1.4 ms for a
    // 1920x1080 picture on one core, where slice threads would only add their
    // hand-overs, 25 to 30 times a second.
    graph->nb_threads = 1;
    const AVRational aspect = like.sample_aspect_ratio.num > 0 && like.sample_aspect_ratio.den > 0
                                  ? like.sample_aspect_ratio
                                  : AVRational{1, 1};
    const std::string source =
        "video_size=" + std::to_string(like.width) + "x" + std::to_string(like.height) +
        ":pix_fmt=" + format + ":time_base=" + std::to_string(timeBase.num) + "/" +
        std::to_string(timeBase.den) + ":pixel_aspect=" + std::to_string(aspect.num) + "/" +
        std::to_string(aspect.den);
    AVFilterContext* filter = nullptr;
    if (avfilter_graph_create_filter(&deinterlacer->m_source, avfilter_get_by_name("buffer"), "in",
                                     source.c_str(), nullptr, graph) < 0 ||
        avfilter_graph_create_filter(&filter, avfilter_get_by_name("bwdif"), "deinterlace",
                                     filterArguments(mode).c_str(), nullptr, graph) < 0 ||
        avfilter_graph_create_filter(&deinterlacer->m_sink, avfilter_get_by_name("buffersink"),
                                     "out", nullptr, nullptr, graph) < 0 ||
        avfilter_link(deinterlacer->m_source, 0, filter, 0) < 0 ||
        avfilter_link(filter, 0, deinterlacer->m_sink, 0) < 0 ||
        avfilter_graph_config(graph, nullptr) < 0)
        return nullptr;
    deinterlacer->m_width = like.width;
    deinterlacer->m_height = like.height;
    deinterlacer->m_format = like.format;
    return deinterlacer;
}

Deinterlacer::~Deinterlacer() = default;

bool Deinterlacer::accepts(const AVFrame& picture) const
{
    return picture.width == m_width && picture.height == m_height && picture.format == m_format;
}

void Deinterlacer::push(AVFrame* picture)
{
    const Times times{picture->pts, picture->best_effort_timestamp, durationOf(*picture)};
    const bool taken = av_buffersrc_add_frame_flags(m_source, picture, 0) >= 0;
    av_frame_unref(picture); // refused pictures too
    if (taken)
        m_inside.push_back(times);
}

void Deinterlacer::finish()
{
    m_finished = true;
    if (av_buffersrc_add_frame_flags(m_source, nullptr, 0) < 0)
        m_inside.clear(); // what it held is lost: pull() ends at once
}

int Deinterlacer::pull(AVFrame* picture)
{
    if (m_finished && m_inside.empty())
        return AVERROR_EOF;
    const int pulled = av_buffersink_get_frame(m_sink, picture);
    if (pulled < 0)
        return m_finished && pulled == AVERROR(EAGAIN) ? AVERROR_EOF : pulled;
    if (m_inside.empty()) { // never, one picture coming out for each one in
        av_frame_unref(picture);
        return AVERROR_BUG;
    }
    const Times times = m_inside.front();
    m_inside.pop_front();
    picture->pts = times.pts;
    picture->best_effort_timestamp = times.bestEffort;
    durationOf(*picture) = times.duration;
    return 0;
}

} // namespace tarnview::media
