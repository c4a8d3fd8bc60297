/*
 * Lays out the aligned children of a control and gives its widget the keyboard focus. A change of
 * size comes in through SizeChanged, which places the children before it calls Resized; realign
 * cuts their strips from AlignRect one after another.
 */
#include "ui/TWinControl.h"

#include <QWidget>

#include <algorithm>

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}

TWinControl::TWinControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TControl(owner, parent, widget)
{
}

void TWinControl::SetFocus()
{
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const
{
    return Widget()->hasFocus();
}

void TWinControl::SizeChanged()
{
    Realign();
    Resized();
}

void TWinControl::realign(const TControl* changed, const TRect& requested)
{
    TRect free = AlignRect();
    // A copy: a child's resize handling may create or remove controls.
    const std::vector<TControl*> controls = m_controls;
    // In a 200 by 100 area, an alTop child 20 high gets the full width, an alLeft child 50 wide
    // gets the 80 below it, and alClient is left with 150 by 80 at 50, 20.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* control : controls) {
            if (control->m_align != align || !control->m_visible)
                continue;
            // The child being changed counts with the size just asked for, the others with their
            // stored one. A negative size counts as 0, or its strip would give room back to the
            // rest.
            const int ownWidth =
                std::max(control == changed ? requested.Width() : control->m_width, 0);
            const int ownHeight =
                std::max(control == changed ? requested.Height() : control->m_height, 0);
            // Strips may use up more than there is: two alTop children 20 high in a height of 30
            // leave -10, which later children must see as 0.
            const int freeWidth = std::max(free.Width(), 0);
            const int freeHeight = std::max(free.Height(), 0);
            switch (align) {
            case alTop:
                control->SetLaidOutBounds(free.Left, free.Top, freeWidth, ownHeight);
                free.Top += ownHeight;
                break;
            case alBottom:
                control->SetLaidOutBounds(free.Left, free.Bottom - ownHeight, freeWidth, ownHeight);
                free.Bottom -= ownHeight;
                break;
            case alLeft:
                control->SetLaidOutBounds(free.Left, free.Top, ownWidth, freeHeight);
                free.Left += ownWidth;
                break;
            case alRight:
                control->SetLaidOutBounds(free.Right - ownWidth, free.Top, ownWidth, freeHeight);
                free.Right -= ownWidth;
                break;
            case alClient:
                // Nothing is taken from the free area here, so several alClient children get the
                // same bounds.
                control->SetLaidOutBounds(free.Left, free.Top, freeWidth, freeHeight);
                break;
            case alNone:
                break;
            }
        }
    }
}
