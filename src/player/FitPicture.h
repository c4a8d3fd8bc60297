#pragma once

#include "rtl/Types.h"

// The size (0, 0, width, height) of a picture of the given size inside a room:
// the picture's own size when it fits; otherwise the largest size of the same
// shape that fits, at least 1 by 1. A room without space (0 or less in either
// direction) fits nothing, and the picture keeps its own size.
TRect FitPicture(int width, int height, int roomWidth, int roomHeight);
