#pragma once

// Where a window of the given extent starts when it is centred on a screen of
// the given extent: half the difference, truncated toward zero, and never
// before the screen's edge.
int ScreenCenterOrigin(int screenExtent, int windowExtent);
