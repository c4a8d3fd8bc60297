/*
 * Builds a zimg graph with the scratch memory it runs in, then runs it on picture after picture. A
 * build ends either with an object that owns both or with null and a reason in error. Runs share
 * the one scratch block, so two runs of the same object must not overlap.
 */
#include "media/video/ZimgGraph.h"

#include <cstdlib>

namespace tarnview::media {

namespace {

// zimg reads and writes with 256-bit vectors, from memory aligned to them.
constexpr std::size_t kScratchAlignment = 64;

std::string lastError()
{
    char message[1024] = {};
    zimg_get_last_error(message, sizeof message);
    zimg_clear_last_error();
    return message;
}

} // namespace

void ZimgGraph::AlignedFree::operator()(void* memory) const
{
    std::free(memory);
}

ZimgGraph::ZimgGraph(zimg_filter_graph* graph, void* scratch, unsigned outputLines)
    : m_graph(graph), m_scratch(scratch), m_outputLines(outputLines)
{
}

std::unique_ptr<ZimgGraph> ZimgGraph::build(const zimg_image_format& source,
                                            const zimg_image_format& target,
                                            const zimg_graph_builder_params& params,
                                            std::string& error)
{
    std::unique_ptr<zimg_filter_graph, GraphFree> graph(
        zimg_filter_graph_build(&source, &target, &params));
    if (!graph) {
        error = lastError();
        return nullptr;
    }
    std::size_t scratchSize = 0;
    unsigned outputLines = 0;
    if (zimg_filter_graph_get_tmp_size(graph.get(), &scratchSize) != ZIMG_ERROR_SUCCESS ||
        zimg_filter_graph_get_output_buffering(graph.get(), &outputLines) != ZIMG_ERROR_SUCCESS) {
        error = lastError();
        return nullptr;
    }
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become (100 + 63)
    // / 64 * 64 = 128. Zero stays zero here and is raised to 64 below, since a null answer to an
    // empty request would read as a lack of memory.
    const std::size_t rounded =
        (scratchSize + kScratchAlignment - 1) / kScratchAlignment * kScratchAlignment;
    void* scratch =
        std::aligned_alloc(kScratchAlignment, rounded == 0 ? kScratchAlignment : rounded);
    if (!scratch) {
        error = "no memory for the scaler's scratch buffer";
        return nullptr;
    }
    return std::unique_ptr<ZimgGraph>(new ZimgGraph(graph.release(), scratch, outputLines));
}

bool ZimgGraph::process(const zimg_image_buffer_const& source, const zimg_image_buffer& target,
                        LineCallback pack, void* packUser) const
{
    const zimg_error_code_e result = zimg_filter_graph_process(
        m_graph.get(), &source, &target, m_scratch.get(), nullptr, nullptr, pack, packUser);
    if (result != ZIMG_ERROR_SUCCESS) {
        // The caller learns of the failure but not the reason, so zimg's message is dropped here.
        zimg_clear_last_error();
        return false;
    }
    return true;
}

} // namespace tarnview::media
