/*
 * Works out whether a decoded picture's planes can be uploaded as textures unchanged, and how a
 * shader gets Y, U and V back from them. The pixel format's descriptor gives each component's
 * plane, step, offset, shift and depth; these become a texel shape and a vector of channel
 * weights. Any component that does not fit rejects the whole picture.
 */
#include "media/video/GpuPlanes.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace tarnview::media {

namespace {

std::optional<GpuPlanes::Texel> texelOfStep(int step)
{
    switch (step) {
    case 1:
        return GpuPlanes::Texel::OneByte;
    case 2:
        return GpuPlanes::Texel::TwoBytes;
    case 4:
        return GpuPlanes::Texel::FourBytes;
    default:
        return std::nullopt;
    }
}

// Which of the texel's four channels shows the byte at offset in a texel of
// step bytes.
int channelOfByte(int step, int offset)
{
    if (step == 1)
        return 0;
    // A luminance-alpha texel reads as (b0, b0, b0, b1), so the second byte is found in alpha,
    // channel 3.
    if (step == 2)
        return offset == 0 ? 0 : 3;
    return offset;
}

// The weights that read one component, 8 bits or a little-endian 16-bit word
// (low byte first) holding depth bits above shift.
std::optional<QVector4D> weightsOf(const AVComponentDescriptor& component)
{
    const int bytes = component.depth <= 8 ? 1 : 2;
    // The component's bytes must lie within one texel, since the weights can only combine channels
    // of a single sample.
    if (component.depth > 16 || component.offset + bytes > component.step ||
        (bytes == 1 && component.shift != 0))
        return std::nullopt;
    QVector4D weights;
    if (bytes == 1) {
        weights[channelOfByte(component.step, component.offset)] = 1.0f;
        return weights;
    }
    // value = (low + 256 * high) * 255 >> shift, as a fraction of 255 << (depth - 8).
    const float scale = 1.0f / static_cast<float>(1 << (component.shift + component.depth - 8));
    weights[channelOfByte(component.step, component.offset)] = scale;
    weights[channelOfByte(component.step, component.offset + 1)] = 256.0f * scale;
    return weights;
}

} // namespace

std::optional<GpuPlanes> gpuPlanesFor(const AVFrame& picture)
{
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    if (!format || format->nb_components != 3 || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    constexpr auto kExcluded = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BE;
    if (!(format->flags & AV_PIX_FMT_FLAG_PLANAR) || (format->flags & kExcluded))
        return std::nullopt;

    GpuPlanes layout;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& component = format->comp[i];
        const auto texel = texelOfStep(component.step);
        const auto weights = weightsOf(component);
        // The stride must be positive and a whole number of texels, because the upload passes GL
        // the row length in texels.
        if (component.plane < 0 || component.plane > 2 || !texel || !weights ||
            picture.linesize[component.plane] <= 0 ||
            picture.linesize[component.plane] % component.step != 0)
            return std::nullopt;
        const bool chroma = component.plane != 0;
        GpuPlanes::Plane& plane = layout.planes[static_cast<std::size_t>(component.plane)];
        plane.texel = *texel;
        // Chroma sizes round up, so a 1921 pixel wide picture with halved chroma has 961 chroma
        // texels per line.
        plane.width = chroma ? AV_CEIL_RSHIFT(picture.width, format->log2_chroma_w) : picture.width;
        plane.height =
            chroma ? AV_CEIL_RSHIFT(picture.height, format->log2_chroma_h) : picture.height;
        // Interleaved U and V both name plane 1, so that plane is filled in twice alike and the
        // count stays at 2.
        layout.planeCount = std::max(layout.planeCount, component.plane + 1);
        layout.samplePlane[static_cast<std::size_t>(i)] = component.plane;
        layout.weights[static_cast<std::size_t>(i)] = *weights;
    }
    // Luma first, alone in its plane.
    if (layout.samplePlane[0] != 0 || layout.samplePlane[1] == 0 || layout.samplePlane[2] == 0)
        return std::nullopt;
    return layout;
}

} // namespace tarnview::media
