/*
 * Turns the colour tags of a decoded frame into values to draw with, putting a usual value where a
 * tag is missing. The colour space is settled first, and the matrix, the libswscale coefficients
 * and the fallback primaries all build on that answer, so an untagged picture is treated alike in
 * each. The transfer tag separates HDR from SDR and can also decide the primaries. Nothing is kept
 * between calls; each result depends on the given frame alone.
 */
#include "media/video/ColourSpace.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tarnview::media {

namespace {

// Red's and blue's shares of luma; green's is what remains to 1.
struct LumaWeights {
    double red;
    double blue;
};

LumaWeights lumaWeights(const AVFrame& picture)
{
    switch (colourSpaceOf(picture)) {
    case AVCOL_SPC_BT709:
        return {0.2126, 0.0722};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return {0.2627, 0.0593};
    case AVCOL_SPC_SMPTE240M:
        return {0.212, 0.087};
    case AVCOL_SPC_FCC:
        return {0.30, 0.11};
    default:
        return {0.299, 0.114};
    }
}

} // namespace

bool isFullRange(const AVFrame& picture)
{
    if (picture.color_range == AVCOL_RANGE_JPEG)
        return true;
    // The YUVJ formats mean full range by themselves, so they count even when the range tag says
    // otherwise.
    const auto format = static_cast<AVPixelFormat>(picture.format);
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

AVColorSpace colourSpaceOf(const AVFrame& picture)
{
    switch (picture.colorspace) {
    case AVCOL_SPC_UNSPECIFIED:
    case AVCOL_SPC_RESERVED:
        // Untagged: the usual rule, HD pictures are BT.709 (x264's default
        // leaves them untagged), SD pictures BT.601.
        return picture.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    default:
        return picture.colorspace;
    }
}

int swsColourspace(const AVFrame& picture)
{
    // Groups the colour spaces as lumaWeights does; a case added to one belongs in the other, or
    // the matrix and libswscale's coefficients would disagree.
    switch (colourSpaceOf(picture)) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    default:
        return SWS_CS_ITU601;
    }
}

YuvToRgb yuvToRgb(const AVFrame& picture)
{
    const LumaWeights weights = lumaWeights(picture);
    const double kr = weights.red;
    const double kb = weights.blue;
    const double kg = 1.0 - kr - kb;
    const bool full = isFullRange(picture);
    // Studio luma covers 219 of the 255 steps (16 to 235) and chroma 224 (16 to 240), so both are
    // stretched to full scale.
    const double lumaScale = full ? 1.0 : 255.0 / 219.0;
    const double chromaScale = full ? 1.0 : 255.0 / 224.0;

    // Rows give red, green and blue; columns take Y, Cb and Cr. For studio BT.709, red takes 2 *
    // (1 - 0.2126) * 255 / 224, about 1.793, of Cr.
    const double rows[3][3] = {
        {lumaScale, 0.0, 2.0 * (1.0 - kr) * chromaScale},
        {lumaScale, -2.0 * kb * (1.0 - kb) / kg * chromaScale,
         -2.0 * kr * (1.0 - kr) / kg * chromaScale},
        {lumaScale, 2.0 * (1.0 - kb) * chromaScale, 0.0},
    };
    YuvToRgb result;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            result.matrix[row * 3 + column] = static_cast<float>(rows[row][column]);
    }
    // Subtracted before the matrix applies: studio white gives (235 - 16) / 255 * 255 / 219 = 1.
    // Chroma is centred on 128 in both ranges.
    result.offset = {full ? 0.0f : 16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f};
    return result;
}

AVChromaLocation chromaLocationOf(const AVFrame& picture)
{
    if (picture.chroma_location != AVCHROMA_LOC_UNSPECIFIED)
        return picture.chroma_location;
    // Only the pixel format tells JPEG here; a full-range tag on another format still gives left.
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const bool jpeg = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                      format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
                      format == AV_PIX_FMT_YUVJ411P;
    return jpeg ? AVCHROMA_LOC_CENTER : AVCHROMA_LOC_LEFT;
}

DynamicRange dynamicRangeOf(const AVFrame& picture)
{
    switch (picture.color_trc) {
    case AVCOL_TRC_SMPTE2084:
        return DynamicRange::Pq;
    case AVCOL_TRC_ARIB_STD_B67:
        return DynamicRange::Hlg;
    default:
        return DynamicRange::Standard;
    }
}

AVColorPrimaries primariesOf(const AVFrame& picture)
{
    if (picture.color_primaries != AVCOL_PRI_UNSPECIFIED &&
        picture.color_primaries != AVCOL_PRI_RESERVED &&
        picture.color_primaries != AVCOL_PRI_RESERVED0)
        return picture.color_primaries;
    // Comes before the colour space is asked, so an HDR picture without primaries gets BT.2020
    // even where its matrix is BT.709.
    if (dynamicRangeOf(picture) != DynamicRange::Standard)
        return AVCOL_PRI_BT2020;
    switch (colourSpaceOf(picture)) {
    case AVCOL_SPC_BT709:
        return AVCOL_PRI_BT709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return AVCOL_PRI_BT2020;
    case AVCOL_SPC_BT470BG:
        return AVCOL_PRI_BT470BG;
    default:
        return AVCOL_PRI_SMPTE170M;
    }
}

double contentPeakOf(const AVFrame& picture)
{
    constexpr double kUsualPeak = 1000.0;
    constexpr double kPqPeak = 10000.0;
    double peak = 0.0;
    if (const AVFrameSideData* levels =
            av_frame_get_side_data(&picture, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        peak = reinterpret_cast<const AVContentLightMetadata*>(levels->data)->MaxCLL;
    }
    // The mastering display counts only when the content light level is absent or 0: a MaxCLL of 0
    // with a display peak of 4000/1 gives 4000.
    if (const AVFrameSideData* mastering =
            av_frame_get_side_data(&picture, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        peak <= 0.0 && mastering) {
        const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(mastering->data);
        if (display->has_luminance && display->max_luminance.den != 0)
            peak = av_q2d(display->max_luminance);
    }
    // A stream that claims no light, or more than PQ can carry, says nothing.
    if (!(peak > 0.0) || peak > kPqPeak)
        return kUsualPeak;
    return peak;
}

} // namespace tarnview::media
