#pragma once

#include "media/video/AlignedPlanes.h"
#include "media/video/ZimgGraph.h"

#include <cstdint>
#include <memory>

namespace tarnview::media {

class ToneMapper;

// How packed 8-bit RGB pixels lie in memory.
enum class PixelOrder {
    Bgrx, // 0xffRRGGBB in a little-endian word, as QImage::Format_RGB32
    Rgbx, // bytes R, G, B, 0xff, as QImage::Format_RGBA8888
};

// One horizontal band of a converted picture, rows [top, top + rows) of the
// target, with the zimg graphs that make it from the part of the source it
// shows (the filters still reach across the band's edges, so bands join
// without a seam) and the memory they work in. SDR: one graph straight to
// 8-bit RGB. HDR: one to linear BT.709 light, tone-mapped, then one to 8 bits;
// the light is at the source's size when that is the smaller, and scaled by
// the second graph.
class ZimgBand {
public:
    struct Shape {
        zimg_image_format source; // HDR sources carry their transfer and primaries
        unsigned width;           // of the whole target
        unsigned height;
        unsigned top; // the band's
        unsigned rows;
        bool toneMapped;
    };

    // Null when zimg has no graph for the shape.
    static std::unique_ptr<ZimgBand> build(const Shape& shape,
                                           const zimg_graph_builder_params& params);

    // Writes the band's rows of the picture (planes of the whole source) into
    // target (stride bytes per line, the whole target's first line).
    // toneMapper: for HDR bands.
    bool convert(const zimg_image_buffer_const& picture, const ToneMapper* toneMapper,
                 std::uint8_t* target, int stride, PixelOrder order);

private:
    ZimgBand(unsigned width, unsigned top, unsigned rows, unsigned sourceTop,
             unsigned subsampleHeight, unsigned lightWidth, unsigned lightLines)
        : m_width(width), m_top(top), m_rows(rows), m_sourceTop(sourceTop),
          m_subsampleHeight(subsampleHeight), m_lightWidth(lightWidth), m_lightLines(lightLines)
    {
    }

    bool pack(const ZimgGraph& graph, const zimg_image_buffer_const& planes, std::uint8_t* target,
              int stride, PixelOrder order);

    const unsigned m_width;
    const unsigned m_top;
    const unsigned m_rows;
    const unsigned m_sourceTop; // the first source line the graphs read
    const unsigned m_subsampleHeight;
    // HDR only: the size the light is tone-mapped at, the band's own or, when
    // smaller, that of the source lines it is made from.
    const unsigned m_lightWidth;
    const unsigned m_lightLines;
    std::unique_ptr<ZimgGraph> m_toRgb;     // SDR: to 8-bit RGB; HDR: to linear light
    std::unique_ptr<ZimgGraph> m_toDisplay; // HDR only: tone-mapped light to 8 bits
    AlignedPlanes m_light;                  // HDR only: the band in linear light
    AlignedPlanes m_lines;                  // the last 8-bit lines, until packed
};

} // namespace tarnview::media
