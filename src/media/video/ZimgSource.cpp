/*
 * Describes a decoded FFmpeg picture to zimg without copying a pixel. The pixel format is checked
 * first, then size, depth, subsampling and colour tags are translated, and last the address and
 * stride of each plane are checked and passed on. Failing any check gives nothing instead of a
 * half-filled description. The result points into the frame's own memory, so the frame must
 * outlive its use.
 */
#include "media/video/ZimgSource.h"

#include "media/video/ColourSpace.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>

namespace tarnview::media {

namespace {

// zimg's AVX2 code reads 32-byte vectors from aligned addresses.
constexpr std::uintptr_t kPlaneAlignment = 32;

bool readableInPlace(const AVPixFmtDescriptor& description)
{
    constexpr auto kUnreadable = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL |
                                 AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                                 AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    if ((description.flags & kUnreadable) != 0 || (description.flags & AV_PIX_FMT_FLAG_PLANAR) == 0)
        return false;
    // Fewer than three components means grey, with or without alpha. A fourth one, alpha, is let
    // through, but neither checked nor handed on.
    if (description.nb_components < 3 || description.log2_chroma_w > 2 ||
        description.log2_chroma_h > 2)
        return false;
    const int depth = description.comp[0].depth;
    if (depth < 8 || depth > 16)
        return false;
    // P010, for instance, fails here: its 10 bits sit in the high end of each 16-bit word, so
    // shift is 6.
    for (int component = 0; component < 3; ++component) {
        const AVComponentDescriptor& c = description.comp[component];
        // Each component alone in its plane, in the low bits of its bytes.
        if (c.depth != depth || c.step != (depth > 8 ? 2 : 1) || c.offset != 0 || c.shift != 0)
            return false;
        // Looking back at earlier components checks each pair once: 1 against 0, then 2 against 0
        // and 1.
        for (int other = 0; other < component; ++other) {
            if (description.comp[other].plane == c.plane)
                return false;
        }
    }
    return true;
}

zimg_chroma_location_e zimgChromaLocation(AVChromaLocation location)
{
    switch (location) {
    case AVCHROMA_LOC_CENTER:
        return ZIMG_CHROMA_CENTER;
    case AVCHROMA_LOC_TOPLEFT:
        return ZIMG_CHROMA_TOP_LEFT;
    case AVCHROMA_LOC_TOP:
        return ZIMG_CHROMA_TOP;
    case AVCHROMA_LOC_BOTTOMLEFT:
        return ZIMG_CHROMA_BOTTOM_LEFT;
    case AVCHROMA_LOC_BOTTOM:
        return ZIMG_CHROMA_BOTTOM;
    // Left siting and pictures that don't state theirs both end here.
    default:
        return ZIMG_CHROMA_LEFT;
    }
}

} // namespace

std::optional<ZimgSource> zimgSourceOf(const AVFrame& picture)
{
    const AVPixFmtDescriptor* description =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    if (!description || !readableInPlace(*description) || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;

    ZimgSource source{};
    zimg_image_format& format = source.format;
    // Has to come before the fields below, as it fills in the whole structure.
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = static_cast<unsigned>(picture.width);
    format.height = static_cast<unsigned>(picture.height);
    const int depth = description->comp[0].depth;
    format.pixel_type = depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    // The true depth goes along with the word type: 10-bit samples lie in 16-bit words, but their
    // white is near 1023, not 65535.
    format.depth = static_cast<unsigned>(depth);
    format.subsample_w = description->log2_chroma_w;
    format.subsample_h = description->log2_chroma_h;
    if ((description->flags & AV_PIX_FMT_FLAG_RGB) != 0) {
        format.color_family = ZIMG_COLOR_RGB;
        format.matrix_coefficients = ZIMG_MATRIX_RGB;
        format.pixel_range = ZIMG_RANGE_FULL;
    } else {
        format.color_family = ZIMG_COLOR_YUV;
        // FFmpeg's colour spaces are numbered as H.273's, as zimg's are.
        format.matrix_coefficients =
            static_cast<zimg_matrix_coefficients_e>(colourSpaceOf(picture));
        format.pixel_range = isFullRange(picture) ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
        format.chroma_location = zimgChromaLocation(chromaLocationOf(picture));
    }

    source.planes.version = ZIMG_API_VERSION;
    for (int component = 0; component < 3; ++component) {
        // Components and planes may be ordered differently: FFmpeg's planar GBR keeps red in plane
        // 2, while zimg wants red first.
        const int plane = description->comp[component].plane;
        const auto address = reinterpret_cast<std::uintptr_t>(picture.data[plane]);
        const int stride = picture.linesize[plane];
        // A stride of 1920 passes, 1928 leaves 8 and is refused. Bottom-up pictures, with a
        // negative stride, are refused too.
        if (address % kPlaneAlignment != 0 || stride <= 0 || stride % kPlaneAlignment != 0)
            return std::nullopt;
        source.planes.plane[component].data = picture.data[plane];
        source.planes.plane[component].stride = stride;
        // The whole picture is in memory, so line numbers needn't wrap round as in a smaller ring
        // of lines.
        source.planes.plane[component].mask = ZIMG_BUFFER_MAX;
    }
    return source;
}

} // namespace tarnview::media
