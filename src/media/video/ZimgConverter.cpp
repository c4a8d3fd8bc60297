#include "media/video/ZimgConverter.h"

#include "media/video/ColourSpace.h"
#include "media/video/ZimgSource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tarnview::media {

namespace {

// Where each graph's 8-bit lines go, as the graph finishes them.
struct Packing {
    const AlignedPlanes* lines;
    unsigned mask;
    std::uint8_t* destination;
    int stride;
    ZimgConverter::Order order;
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
        packing.destination + static_cast<std::ptrdiff_t>(line) * packing.stride);
    const bool rgbx = packing.order == ZimgConverter::Order::Rgbx;
    const std::uint8_t* low = rgbx ? red : blue;
    const std::uint8_t* high = rgbx ? blue : red;
    for (unsigned x = left; x < right; ++x) {
        out[x] = 0xff000000u | static_cast<std::uint32_t>(high[x]) << 16 |
                 static_cast<std::uint32_t>(green[x]) << 8 | low[x];
    }
    return 0;
}

zimg_graph_builder_params scalingParams()
{
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    // Spline36: as sharp as Lanczos 3 with less ringing, up and down.
    params.resample_filter = ZIMG_RESIZE_SPLINE36;
    params.resample_filter_uv = ZIMG_RESIZE_BILINEAR;
    // Deeper sources and the matrix's fractions meet 8 bits without bands.
    params.dither_type = ZIMG_DITHER_ORDERED;
    // Transfer functions from tables, not pow() per sample: HDR pictures go
    // through two of them.
    params.allow_approximate_gamma = 1;
    return params;
}

zimg_image_format rgbFormat(QSize size, zimg_pixel_type_e type)
{
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = static_cast<unsigned>(size.width());
    format.height = static_cast<unsigned>(size.height());
    format.pixel_type = type;
    format.color_family = ZIMG_COLOR_RGB;
    format.matrix_coefficients = ZIMG_MATRIX_RGB;
    format.pixel_range = ZIMG_RANGE_FULL;
    format.depth = type == ZIMG_PIXEL_BYTE ? 8 : 32;
    return format;
}

} // namespace

ZimgConverter::Key ZimgConverter::keyOf(const AVFrame& picture, const ZimgSource& source,
                                        QSize size)
{
    Key key;
    key.format = picture.format;
    key.width = picture.width;
    key.height = picture.height;
    key.matrix = source.format.matrix_coefficients;
    key.range = source.format.pixel_range;
    key.chromaLocation = source.format.chroma_location;
    key.transfer = static_cast<int>(dynamicRangeOf(picture));
    if (dynamicRangeOf(picture) != DynamicRange::Standard) {
        key.primaries = primariesOf(picture);
        key.contentPeak = contentPeakOf(picture);
    }
    key.size = size;
    return key;
}

bool ZimgConverter::prepare(const AVFrame& picture, const ZimgSource& source, QSize size)
{
    const Key key = keyOf(picture, source, size);
    if (m_key == key)
        return !m_unconvertible;
    m_key = key;
    m_toDisplay.reset();
    m_toneMapper.reset();
    std::string error;
    const zimg_graph_builder_params params = scalingParams();
    const DynamicRange range = dynamicRangeOf(picture);
    if (range == DynamicRange::Standard) {
        m_toRgb = ZimgGraph::build(source.format, rgbFormat(size, ZIMG_PIXEL_BYTE), params, error);
        m_unconvertible = !m_toRgb;
        return !m_unconvertible;
    }

    // Linear light in units of the display's white (nominal_peak_luminance):
    // PQ's absolute light, HLG's as shown on its nominal 1000 cd/m2 display.
    zimg_image_format hdr = source.format;
    hdr.transfer_characteristics =
        range == DynamicRange::Pq ? ZIMG_TRANSFER_ST2084 : ZIMG_TRANSFER_ARIB_B67;
    hdr.color_primaries = static_cast<zimg_color_primaries_e>(primariesOf(picture));
    zimg_image_format light = rgbFormat(size, ZIMG_PIXEL_FLOAT);
    light.transfer_characteristics = ZIMG_TRANSFER_LINEAR;
    light.color_primaries = ZIMG_PRIMARIES_BT709;
    zimg_graph_builder_params lightParams = params;
    lightParams.nominal_peak_luminance = ToneMapper::kDisplayWhiteNits;
    m_toRgb = ZimgGraph::build(hdr, light, lightParams, error);

    // What the display shows: BT.709 light, as SDR video is made.
    zimg_image_format display = rgbFormat(size, ZIMG_PIXEL_BYTE);
    display.transfer_characteristics = ZIMG_TRANSFER_BT709;
    display.color_primaries = ZIMG_PRIMARIES_BT709;
    if (m_toRgb)
        m_toDisplay = ZimgGraph::build(light, display, params, error);
    m_unconvertible = !m_toDisplay;
    if (m_unconvertible)
        return false;
    m_toneMapper.emplace(contentPeakOf(picture));
    return true;
}

bool ZimgConverter::packInto(const ZimgGraph& graph, const zimg_image_buffer_const& planes,
                             std::uint8_t* destination, int stride)
{
    const unsigned height = static_cast<unsigned>(m_key->size.height());
    const unsigned wanted = graph.outputLines();
    const unsigned mask = zimg_select_buffer_mask(wanted);
    const unsigned lines = mask == ZIMG_BUFFER_MAX ? height : mask + 1;
    if (!m_lines.fit(static_cast<unsigned>(m_key->size.width()), lines, 1))
        return false;
    Packing packing{&m_lines, mask, destination, stride, m_order};
    return graph.process(planes, m_lines.buffer(mask), packLines, &packing);
}

bool ZimgConverter::convert(const AVFrame& picture, QSize size, std::uint8_t* destination,
                            int stride)
{
    if (size.isEmpty())
        return false;
    const std::optional<ZimgSource> source = zimgSourceOf(picture);
    if (!source || !prepare(picture, *source, size))
        return false;
    if (!m_toneMapper)
        return packInto(*m_toRgb, source->planes, destination, stride);

    const auto width = static_cast<unsigned>(size.width());
    const auto height = static_cast<unsigned>(size.height());
    if (!m_light.fit(width, height, sizeof(float)) ||
        !m_toRgb->process(source->planes, m_light.buffer(ZIMG_BUFFER_MAX)))
        return false;
    for (unsigned line = 0; line < height; ++line) {
        m_toneMapper->apply(reinterpret_cast<float*>(m_light.line(0, line)),
                            reinterpret_cast<float*>(m_light.line(1, line)),
                            reinterpret_cast<float*>(m_light.line(2, line)), width);
    }
    return packInto(*m_toDisplay, m_light.constBuffer(ZIMG_BUFFER_MAX), destination, stride);
}

} // namespace tarnview::media
