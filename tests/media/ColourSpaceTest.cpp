/*
 * Checks the conversion that yuvToRgb chooses from a frame's format, colour space, range and
 * height. Each case only fills in those fields of one reused frame, without any pixel data, and
 * then applies the returned offset and matrix to a single colour by hand. The expected values are
 * the pure RGB colours that the YUV triple was encoded from.
 */
#include "media/video/ColourSpace.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>

namespace tarnview::media::test {
namespace {

// The default height lies in the range where an untagged picture counts as BT.601. Cases about the
// height rule set their own: 576 lines still give BT.601, 720 give BT.709.
struct ColourCase {
    const char* name;
    AVPixelFormat format;
    AVColorSpace space;
    AVColorRange range;
    std::array<int, 3> yuv;
    std::array<int, 3> rgb;
    int lines = 480;
};

// Pure colours as encoders write them in each colour space and range.
const ColourCase kColourCases[] = {
    {"BT.601 studio red",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_MPEG,
     {81, 90, 240},
     {255, 0, 0}},
    {"BT.601 studio white",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_SMPTE170M,
     AVCOL_RANGE_MPEG,
     {235, 128, 128},
     {255, 255, 255}},
    {"BT.601 studio black",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT470BG,
     AVCOL_RANGE_UNSPECIFIED,
     {16, 128, 128},
     {0, 0, 0}},
    {"BT.709 studio red",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT709,
     AVCOL_RANGE_MPEG,
     {63, 102, 240},
     {255, 0, 0}},
    {"BT.709 studio blue",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT709,
     AVCOL_RANGE_MPEG,
     {32, 240, 118},
     {0, 0, 255}},
    {"BT.601 full-range red",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT470BG,
     AVCOL_RANGE_JPEG,
     {76, 85, 255},
     {255, 0, 0}},
    {"untagged HD (720 lines) is BT.709",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_MPEG,
     {63, 102, 240},
     {255, 0, 0},
     720},
    {"untagged 1080 lines is BT.709",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_UNSPECIFIED,
     {173, 42, 26},
     {0, 255, 0},
     1080},
    {"untagged 576 lines is BT.601",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_MPEG,
     {145, 54, 34},
     {0, 255, 0},
     576},
    {"tagged BT.601 HD keeps its tag",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_SMPTE170M,
     AVCOL_RANGE_MPEG,
     {81, 90, 240},
     {255, 0, 0},
     1080},
    {"tagged BT.709 SD keeps its tag",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT709,
     AVCOL_RANGE_MPEG,
     {63, 102, 240},
     {255, 0, 0},
     480},
    {"BT.709 full-range white",
     AV_PIX_FMT_YUV420P,
     AVCOL_SPC_BT709,
     AVCOL_RANGE_JPEG,
     {255, 128, 128},
     {255, 255, 255},
     1080},
    {"JPEG format is full range",
     AV_PIX_FMT_YUVJ420P,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_UNSPECIFIED,
     {255, 128, 128},
     {255, 255, 255}},
};

TEST(ColourSpaceTest, ConvertsPureColoursOfEachSpaceAndRange)
{
    AVFrame* picture = av_frame_alloc();
    for (const auto& c : kColourCases) {
        // All four fields are set on each pass, so no tag from the previous case remains in the
        // shared frame.
        picture->format = c.format;
        picture->colorspace = c.space;
        picture->color_range = c.range;
        picture->height = c.lines;
        const YuvToRgb conversion = yuvToRgb(*picture);
        for (int row = 0; row < 3; ++row) {
            // One matrix row yields one channel, in the order R, G, B. Offsets are subtracted on
            // the 0 to 1 scale. For BT.601 studio red, the red channel is about 1.164 × (81 − 16)
            // + 1.596 × (240 − 128) ≈ 254.4.
            double value = 0;
            for (int column = 0; column < 3; ++column) {
                value += conversion.matrix[row * 3 + column] *
                         (c.yuv[column] / 255.0 - conversion.offset[column]);
            }
            // Rounded YUV values can land slightly outside the range, so the result is clamped as
            // a display would do.
            const double channel = std::clamp(value, 0.0, 1.0) * 255.0;
            // The tolerance of 3 absorbs the rounding of YUV to whole numbers; using the wrong
            // colour space misses by far more on the red, green and blue cases.
            EXPECT_NEAR(channel, c.rgb[row], 3.0) << c.name << ", channel " << row;
        }
    }
    av_frame_free(&picture);
}

} // namespace
} // namespace tarnview::media::test
