#pragma once

#include "ui/TShiftState.h"

class QKeyEvent;

// The platform's virtual-key code of a Qt key event: letters and digits as
// their upper-case characters, 32 for the space bar, 13 for Enter, 27 for
// Escape, 37 to 40 for the arrows...; 0 for a key without one.
unsigned short VirtualKeyCode(const QKeyEvent& event);

// The modifier keys held during a key event.
TShiftState KeyShiftState(const QKeyEvent& event);

// The character a key event types, or 0 when it types none.
char TypedCharacter(const QKeyEvent& event);
