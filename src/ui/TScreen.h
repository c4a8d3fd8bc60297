#pragma once

#include "rtl/Types.h"

// The primary screen, in pixels. Values are read from the window system at
// each call, so they follow a change of resolution or of docked bars.
class TScreen {
public:
    int Width() const;
    int Height() const;
    // The desktop work area: the screen less the task bar and other docked bars.
    TRect WorkArea() const;
};

extern TScreen* Screen;
