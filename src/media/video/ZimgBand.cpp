#include "media/video/ZimgBand.h"

#include "media/video/ToneMapper.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tarnview::media {

namespace {

// Where a graph's 8-bit lines go, as the graph finishes them.
struct Packing {
    const AlignedPlanes* lines;
    unsigned mask;
    std::uint8_t* target; // the band's first line
    int stride;
    PixelOrder order;
};

int packLines(void* user, unsigned line, unsigned left, unsigned right)
{
    const auto& packing = *static_cast<const Packing*>(user);
    const unsigned ring = line & packing.mask;
    const std::uint8_t* red = packing.lines->line(0, ring);
    const std::uint8_t* green = packing.lines->line(1, ring);
    const std::uint8_t* blue = packing.lines->line(2, ring);
    // Whole pixels as words, in the byte order of the machine (little-endian
    // everywhere Tarnview runs): a loop the compiler vectorises.
    auto* out = reinterpret_cast<std::uint32_t*>(
        packing.target + static_cast<std::ptrdiff_t>(line) * packing.stride);
    const bool rgbx = packing.order == PixelOrder::Rgbx;
    const std::uint8_t* low = rgbx ? red : blue;
    const std::uint8_t* high = rgbx ? blue : red;
    for (unsigned x = left; x < right; ++x) {
        out[x] = 0xff000000u | static_cast<std::uint32_t>(high[x]) << 16 |
                 static_cast<std::uint32_t>(green[x]) << 8 | low[x];
    }
    return 0;
}

zimg_image_format rgbFormat(unsigned width, unsigned height, zimg_pixel_type_e type)
{
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = width;
    format.height = height;
    format.pixel_type = type;
    format.color_family = ZIMG_COLOR_RGB;
    format.matrix_coefficients = ZIMG_MATRIX_RGB;
    format.pixel_range = ZIMG_RANGE_FULL;
    format.depth = type == ZIMG_PIXEL_BYTE ? 8 : 32;
    return format;
}

// Makes format's lines from top, height of them, the part a band shows.
void showLines(zimg_image_format& format, double top, double height)
{
    format.active_region.left = 0.0;
    format.active_region.width = format.width;
    format.active_region.top = top;
    format.active_region.height = height;
}

} // namespace

std::unique_ptr<ZimgBand> ZimgBand::build(const Shape& shape,
                                          const zimg_graph_builder_params& params)
{
    // The source lines the band shows, and around them as far as the filters
    // reach (spline36's three taps, widened as much as the picture shrinks),
    // cut at whole chroma lines: zimg reads only these.
    zimg_image_format source = shape.source;
    const double scale = static_cast<double>(source.height) / shape.height;
    const double top = shape.top * scale;
    const double height = shape.rows * scale;
    const double reach = 4.0 * std::max(1.0, scale);
    const unsigned step = 1u << source.subsample_h;
    const auto first = static_cast<unsigned>(std::max(0.0, std::floor(top - reach))) / step * step;
    const unsigned last =
        std::min(source.height,
                 (static_cast<unsigned>(std::ceil(top + height + reach)) + step - 1) / step * step);
    const unsigned sourceLines = last - first;
    source.height = sourceLines;
    std::string error;
    if (!shape.toneMapped) {
        std::unique_ptr<ZimgBand> band(new ZimgBand(shape.width, shape.top, shape.rows, first,
                                                    source.subsample_h, shape.width, shape.rows));
        showLines(source, top - first, height);
        band->m_toRgb = ZimgGraph::build(
            source, rgbFormat(shape.width, shape.rows, ZIMG_PIXEL_BYTE), params, error);
        return band->m_toRgb ? std::move(band) : nullptr;
    }

    // Linear light in units of the display's white (nominal_peak_luminance):
    // PQ's absolute light, HLG's as shown on its nominal 1000 cd/m2 display.
    // It is tone-mapped at the source's size where that is the smaller, as
    // when a picture is shown larger than it is: the light is then scaled
    // on its way to the display, once tone-mapped.
    const bool atSourceSize = static_cast<std::uint64_t>(source.width) * sourceLines <
                              static_cast<std::uint64_t>(shape.width) * shape.rows;
    const unsigned lightWidth = atSourceSize ? source.width : shape.width;
    const unsigned lightLines = atSourceSize ? sourceLines : shape.rows;
    std::unique_ptr<ZimgBand> band(new ZimgBand(shape.width, shape.top, shape.rows, first,
                                                source.subsample_h, lightWidth, lightLines));
    zimg_image_format light = rgbFormat(lightWidth, lightLines, ZIMG_PIXEL_FLOAT);
    light.transfer_characteristics = ZIMG_TRANSFER_LINEAR;
    light.color_primaries = ZIMG_PRIMARIES_BT709;
    if (!atSourceSize)
        showLines(source, top - first, height);
    zimg_graph_builder_params lightParams = params;
    lightParams.nominal_peak_luminance = ToneMapper::kDisplayWhiteNits;
    band->m_toRgb = ZimgGraph::build(source, light, lightParams, error);
    // What the display shows: BT.709 light, as SDR video is made.
    zimg_image_format display = rgbFormat(shape.width, shape.rows, ZIMG_PIXEL_BYTE);
    display.transfer_characteristics = ZIMG_TRANSFER_BT709;
    display.color_primaries = ZIMG_PRIMARIES_BT709;
    if (atSourceSize)
        showLines(light, top - first, height);
    if (band->m_toRgb)
        band->m_toDisplay = ZimgGraph::build(light, display, params, error);
    return band->m_toDisplay ? std::move(band) : nullptr;
}

bool ZimgBand::pack(const ZimgGraph& graph, const zimg_image_buffer_const& planes,
                    std::uint8_t* target, int stride, PixelOrder order)
{
    const unsigned mask = zimg_select_buffer_mask(graph.outputLines());
    const unsigned lines = mask == ZIMG_BUFFER_MAX ? m_rows : mask + 1;
    if (!m_lines.fit(m_width, lines, 1))
        return false;
    Packing packing{&m_lines, mask, target + static_cast<std::ptrdiff_t>(m_top) * stride, stride,
                    order};
    return graph.process(planes, m_lines.buffer(mask), packLines, &packing);
}

bool ZimgBand::convert(const zimg_image_buffer_const& picture, const ToneMapper* toneMapper,
                       std::uint8_t* target, int stride, PixelOrder order)
{
    zimg_image_buffer_const source = picture;
    for (int plane = 0; plane < 3; ++plane) {
        const unsigned line = plane == 0 ? m_sourceTop : m_sourceTop >> m_subsampleHeight;
        source.plane[plane].data = static_cast<const std::uint8_t*>(source.plane[plane].data) +
                                   static_cast<std::ptrdiff_t>(line) * source.plane[plane].stride;
    }
    if (!m_toDisplay)
        return pack(*m_toRgb, source, target, stride, order);
    if (!toneMapper || !m_light.fit(m_lightWidth, m_lightLines, sizeof(float)) ||
        !m_toRgb->process(source, m_light.buffer(ZIMG_BUFFER_MAX)))
        return false;
    for (unsigned line = 0; line < m_lightLines; ++line) {
        toneMapper->apply(reinterpret_cast<float*>(m_light.line(0, line)),
                          reinterpret_cast<float*>(m_light.line(1, line)),
                          reinterpret_cast<float*>(m_light.line(2, line)), m_lightWidth);
    }
    return pack(*m_toDisplay, m_light.constBuffer(ZIMG_BUFFER_MAX), target, stride, order);
}

} // namespace tarnview::media
