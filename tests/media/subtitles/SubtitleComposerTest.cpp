#include "media/subtitles/SubtitleComposer.h"

#include <gtest/gtest.h>

namespace tarnview::media {
namespace {

using namespace std::chrono_literals;

// A bar of 120x16 at (100, 200) on a 320x240 canvas: opaque white above a
// half-transparent red lower half (premultiplied, as the decoder keeps it).
BitmapEvent bar()
{
    BitmapPiece piece{100, 200, 120, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 120; ++x)
            piece.pixels.push_back(y < 8 ? 0xFFFFFFFFu : 0x80800000u);
    return BitmapEvent{0us, 1s, {320, 240}, {piece}};
}

// Whether two premultiplied ARGB pixels differ by at most the scaler's
// rounding: one in each channel.
bool nearly(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 1 || e - a > 1)
            return false;
    }
    return true;
}

struct BitmapCase {
    const char* name;
    VideoSize area;
    int x, y, width, height; // where the bar lands in the area
};

const BitmapCase kBitmapCases[] = {
    {"natural size", {320, 240}, 100, 200, 120, 16},
    {"X 2", {640, 480}, 200, 400, 240, 32},
    {"full screen, stretched wider", {1440, 1080}, 450, 900, 540, 72},
};

TEST(SubtitleComposerTest, BitmapsScaleWithThePictureAndKeepTheirPaletteAndAlpha)
{
    for (const BitmapCase& c : kBitmapCases) {
        SCOPED_TRACE(c.name);
        const auto picture = composeBitmapEvent(bar(), c.area);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->x, c.x);
        EXPECT_EQ(picture->y, c.y);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        const auto at = [&](int x, int y) {
            return picture->pixels[static_cast<std::size_t>(y * picture->width + x)];
        };
        EXPECT_PRED2(nearly, at(c.width / 2, c.height / 4), 0xFFFFFFFFu) << "opaque white";
        EXPECT_PRED2(nearly, at(c.width / 2, c.height * 3 / 4), 0x80800000u)
            << "half-transparent red";
    }
}

TEST(SubtitleComposerTest, ABitmapOutsideTheAreaShowsNothing)
{
    BitmapEvent event = bar();
    event.pieces[0].y = 300;
    EXPECT_FALSE(composeBitmapEvent(event, {320, 240}));
}

} // namespace
} // namespace tarnview::media
