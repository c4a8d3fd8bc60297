/*
 * Translates a Qt key event into a key code, a set of modifiers and one typed byte. The functions
 * keep no state and do not depend on each other.
 */
#include "ui/KeyCodes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

// Several Qt keys can share a code: Tab and Backtab both give 9, Return and Enter both 13.
constexpr std::array<std::pair<int, unsigned short>, 27> kNamedKeys{{
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},      {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},      {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},       {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},      {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},     {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
}};

} // namespace

unsigned short VirtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<unsigned short>(key); // Qt uses the same codes here
    // The function keys are consecutive in Qt, so F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<unsigned short>(112 + (key - Qt::Key_F1));
    for (const auto& [qtKey, code] : kNamedKeys) {
        if (qtKey == key)
            return code;
    }
    return 0;
}

TShiftState KeyShiftState(const QKeyEvent& event)
{
    TShiftState state;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Other modifiers, such as Meta, leave no trace in the result.
    if (modifiers & Qt::ShiftModifier)
        state << ssShift;
    if (modifiers & Qt::AltModifier)
        state << ssAlt;
    if (modifiers & Qt::ControlModifier)
        state << ssCtrl;
    return state;
}

char TypedCharacter(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const QChar first = text.front();
    // Codes below 0x100 become one Latin-1 byte, so U+00E9 gives 0xE9, while U+20AC gives '?'.
    // Characters after the first are dropped.
    return first.unicode() < 0x100 ? static_cast<char>(first.unicode()) : '?';
}
