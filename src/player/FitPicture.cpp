#include "player/FitPicture.h"

#include <algorithm>
#include <cstdint>

TRect FitPicture(int width, int height, int roomWidth, int roomHeight)
{
    if ((width <= roomWidth && height <= roomHeight) || roomWidth <= 0 || roomHeight <= 0 ||
        width <= 0 || height <= 0)
        return {0, 0, width, height};
    // Compare the shapes in 64 bits: 8192 by 8192 times a room of thousands
    // leaves 32 bits behind.
    const std::int64_t w = width;
    const std::int64_t h = height;
    if (w * roomHeight <= h * roomWidth) {
        const auto fitted = static_cast<int>(w * roomHeight / h);
        return {0, 0, std::max(fitted, 1), roomHeight};
    }
    const auto fitted = static_cast<int>(h * roomWidth / w);
    return {0, 0, roomWidth, std::max(fitted, 1)};
}
