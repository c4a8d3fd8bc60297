#pragma once

#include <QVector4D>

#include <array>
#include <optional>

struct AVFrame;

namespace tarnview::media {

// How a decoded picture goes to the GPU as it is, without a conversion on the
// CPU: which planes become textures, of which texel shape, and how the
// shader reads Y, U and V from their texels. Planar and semi-planar YUV (NV12,
// NV21) of 8 bits, and of 9 to 16 bits little-endian (yuv420p10, P010), fit;
// RGB, palette, grey and packed YUV do not.
struct GpuPlanes {
    enum class Texel {
        OneByte,   // luminance: (b, b, b, 1)
        TwoBytes,  // luminance-alpha: (b0, b0, b0, b1)
        FourBytes, // rgba: (b0, b1, b2, b3)
    };
    struct Plane {
        Texel texel = Texel::OneByte;
        int width = 0; // in texels
        int height = 0;
    };

    int planeCount = 0;
    std::array<Plane, 3> planes{};
    // For Y, U and V: the plane to sample, and the weights that turn its
    // texel into a value normalised as an 8-bit sample (x/255), whatever the
    // depth, so that one colour matrix serves every depth.
    std::array<int, 3> samplePlane{};
    std::array<QVector4D, 3> weights{};
};

// The layout of picture on the GPU; nothing when it has to be converted first.
std::optional<GpuPlanes> gpuPlanesFor(const AVFrame& picture);

} // namespace tarnview::media
