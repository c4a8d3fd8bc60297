/*
 * Checks FitPicture against a table of picture and room sizes: a picture that fits keeps its size,
 * and a larger one shrinks in its own shape.
 */
#include "player/FitPicture.h"

#include <gtest/gtest.h>

namespace {

TEST(FitPicture, KeepsWhatFitsAndShrinksTheRestInItsShape)
{
    // Fractions are cut, not rounded: 1080 * 1272 / 1920 = 715.5 gives 715. The 100000 by 1
    // picture would shrink to nothing in height, so that side is held at 1.
    const struct {
        const char* name;
        int width, height, roomWidth, roomHeight;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {"fits", 320, 240, 1272, 910, 320, 240},
        {"exactly the room", 1272, 910, 1272, 910, 1272, 910},
        {"full HD, bound by the height", 1920, 1080, 1272, 600, 1066, 600},
        {"full HD, bound by the width", 1920, 1080, 1272, 910, 1272, 715},
        {"4K", 3840, 2160, 1272, 910, 1272, 715},
        {"one pixel too tall", 320, 241, 320, 240, 318, 240},
        {"huge square", 8192, 8192, 1272, 910, 910, 910},
        {"a thread of a picture stays visible", 100000, 1, 1272, 910, 1272, 1},
        {"tiny", 1, 1, 1272, 910, 1, 1},
        {"no room at all", 640, 480, 0, -20, 640, 480},
    };
    for (const auto& c : cases) {
        const TRect fitted = FitPicture(c.width, c.height, c.roomWidth, c.roomHeight);
        const TRect expected{0, 0, c.fittedWidth, c.fittedHeight};
        EXPECT_EQ(fitted, expected) << c.name;
    }
}

} // namespace
