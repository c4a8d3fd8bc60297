#pragma once

#include "ui/TObject.h"
#include "ui/TSet.h"

#include <functional>

// The modifier keys and mouse buttons held during a key or mouse event.
enum TShiftStateElement { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateElement>;

// OnKeyDown: the key's virtual-key code (32 for the space bar) by reference,
// and the shift state.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;

// OnKeyPress: the typed character by reference; a handler may replace it or
// set it to 0 to swallow it.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// OnShortCut: a key pressed while the form is active, before the control with
// the keyboard focus sees it: its virtual-key code, the shift state and the
// character it types (0 for none). Setting Handled keeps it from the control.
using TShortCutEvent = std::function<void(TObject* Sender, unsigned short Key, TShiftState Shift,
                                          char Typed, bool& Handled)>;

// OnMouseWheel: how far the wheel turned, 120 a notch, positive away from the
// user. Setting Handled keeps the turn from the parent controls.
using TMouseWheelEvent = std::function<void(TObject* Sender, int WheelDelta, bool& Handled)>;
