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

} // namespace tarnview::media
