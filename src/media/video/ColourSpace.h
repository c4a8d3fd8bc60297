#pragma once

// How a decoded picture's YUV values turn into RGB: the matrix of its colour
// space and its value range. The GPU and the software path read the same
// tags, so both draw the same colours.

#include <array>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;

namespace tarnview::media {

// rgb = matrix * (yuv - offset), with every value normalised to 0..1.
struct YuvToRgb {
    std::array<float, 9> matrix{}; // row-major
    std::array<float, 3> offset{};
};

// The colour space the picture is in: its tag, or for an untagged picture
// BT.709 from 720 lines up and BT.601 below.
AVColorSpace colourSpaceOf(const AVFrame& picture);
// Full-range (JPEG) values rather than the studio range 16..235.
bool isFullRange(const AVFrame& picture);
// The libswscale coefficient set (SWS_CS_*) for the picture's colour space.
int swsColourspace(const AVFrame& picture);
YuvToRgb yuvToRgb(const AVFrame& picture);

// Where the chroma samples of a subsampled picture sit: its tag, or for an
// untagged picture what its kind of stream uses (left, as MPEG-2 and H.264;
// centred for JPEG).
AVChromaLocation chromaLocationOf(const AVFrame& picture);

// How the picture's values map to light: standard dynamic range, or one of
// the two HDR transfers, which need their light tone-mapped for the display.
enum class DynamicRange {
    Standard,
    Pq,  // SMPTE ST 2084: absolute light up to 10000 cd/m2 (HDR10)
    Hlg, // ARIB STD-B67: relative to a display of 1000 cd/m2 by default
};
DynamicRange dynamicRangeOf(const AVFrame& picture);
// The picture's primaries; an untagged HDR picture has BT.2020's, an
// untagged SDR picture those its colour space goes with.
AVColorPrimaries primariesOf(const AVFrame& picture);
// The brightest light the HDR picture's stream holds, in cd/m2: its content
// light level, else its mastering display's peak, else what HDR10 and HLG
// are usually graded on (1000).
double contentPeakOf(const AVFrame& picture);

} // namespace tarnview::media
