#pragma once

#include <zimg.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tarnview::media {

// One zimg filter graph with the scratch memory it runs in: built once for a
// pair of formats, then run on picture after picture. One thread at a time.
class ZimgGraph {
public:
    // Called with the first line, and the columns [left, right), that the
    // graph is about to read or has just written.
    using LineCallback = int (*)(void* user, unsigned line, unsigned left, unsigned right);

    // Null when zimg cannot convert between the formats; error then says why.
    static std::unique_ptr<ZimgGraph> build(const zimg_image_format& source,
                                            const zimg_image_format& target,
                                            const zimg_graph_builder_params& params,
                                            std::string& error);
    ZimgGraph(const ZimgGraph&) = delete;
    ZimgGraph& operator=(const ZimgGraph&) = delete;

    // The lines of output the graph writes before it calls pack: a target
    // buffer may hold only that many (its mask from zimg_select_buffer_mask).
    unsigned outputLines() const { return m_outputLines; }

    // False when a callback failed or zimg reported an error.
    bool process(const zimg_image_buffer_const& source, const zimg_image_buffer& target,
                 LineCallback pack = nullptr, void* packUser = nullptr) const;

private:
    struct GraphFree {
        void operator()(zimg_filter_graph* graph) const { zimg_filter_graph_free(graph); }
    };
    struct AlignedFree {
        void operator()(void* memory) const;
    };

    ZimgGraph(zimg_filter_graph* graph, void* scratch, unsigned outputLines);

    std::unique_ptr<zimg_filter_graph, GraphFree> m_graph;
    std::unique_ptr<void, AlignedFree> m_scratch;
    unsigned m_outputLines = 0;
};

} // namespace tarnview::media
