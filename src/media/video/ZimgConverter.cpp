#include "media/video/ZimgConverter.h"

#include "media/video/ColourSpace.h"
#include "media/video/ZimgSource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tarnview::media {

namespace {

// Below about a 720p picture one thread keeps up with any frame rate, and
// handing half over costs more than it saves.
constexpr int kBandedArea = 1280 * 720;
// Where the bands meet: a whole number of the ordered dither's periods.
constexpr int kBandStep = 32;

zimg_graph_builder_params scalingParams()
{
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    // Spline36: as sharp as Lanczos 3 with less ringing, up and down. Chroma
    // bilinear, as mpv's zimg path has it: a sharper filter there costs a
    // fifth more for nothing a 4:2:0 picture shows.
    params.resample_filter = ZIMG_RESIZE_SPLINE36;
    params.resample_filter_uv = ZIMG_RESIZE_BILINEAR;
    // Deeper sources and the matrix's fractions meet 8 bits without bands.
    params.dither_type = ZIMG_DITHER_ORDERED;
    // Transfer functions from tables, not pow() per sample: HDR pictures go
    // through two of them.
    params.allow_approximate_gamma = 1;
    return params;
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
        return !m_bands.empty();
    m_key = key;
    m_bands.clear();
    m_toneMapper.reset();

    ZimgBand::Shape shape{source.format,
                          static_cast<unsigned>(size.width()),
                          static_cast<unsigned>(size.height()),
                          0,
                          0,
                          false};
    const DynamicRange range = dynamicRangeOf(picture);
    if (range != DynamicRange::Standard) {
        shape.source.transfer_characteristics =
            range == DynamicRange::Pq ? ZIMG_TRANSFER_ST2084 : ZIMG_TRANSFER_ARIB_B67;
        shape.source.color_primaries = static_cast<zimg_color_primaries_e>(primariesOf(picture));
        shape.toneMapped = true;
    }
    const unsigned split = size.width() * size.height() >= kBandedArea
                               ? static_cast<unsigned>(size.height() / 2 / kBandStep * kBandStep)
                               : 0;
    const unsigned edges[] = {0, split, shape.height};
    const zimg_graph_builder_params params = scalingParams();
    for (int band = 0; band < 2; ++band) {
        shape.top = edges[band];
        shape.rows = edges[band + 1] - edges[band];
        if (shape.rows == 0)
            continue;
        auto built = ZimgBand::build(shape, params);
        if (!built) {
            m_bands.clear();
            return false;
        }
        m_bands.push_back(std::move(built));
    }
    if (shape.toneMapped)
        m_toneMapper.emplace(contentPeakOf(picture));
    return true;
}

void ZimgConverter::releaseMemory()
{
    m_key.reset();
    m_bands.clear();
    m_toneMapper.reset();
    m_helper.reset();
}

bool ZimgConverter::convert(const AVFrame& picture, QSize size, std::uint8_t* destination,
                            int stride)
{
    if (size.isEmpty())
        return false;
    const std::optional<ZimgSource> source = zimgSourceOf(picture);
    if (!source || !prepare(picture, *source, size))
        return false;
    const ToneMapper* toneMapper = m_toneMapper ? &*m_toneMapper : nullptr;
    if (m_bands.size() == 1)
        return m_bands.front()->convert(source->planes, toneMapper, destination, stride, m_order);

    if (!m_helper)
        m_helper = std::make_unique<HelperThread>();
    ZimgBand& lower = *m_bands.back();
    m_helper->start(
        [&] { return lower.convert(source->planes, toneMapper, destination, stride, m_order); });
    const bool upper =
        m_bands.front()->convert(source->planes, toneMapper, destination, stride, m_order);
    return m_helper->finish() && upper;
}

} // namespace tarnview::media
