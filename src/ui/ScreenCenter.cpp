/*
 * Centres one extent in another: 1920 and 800 give 560.
 */
#include "ui/ScreenCenter.h"

#include <algorithm>

int ScreenCenterOrigin(int screenExtent, int windowExtent)
{
    return std::max(0, (screenExtent - windowExtent) / 2);
}
