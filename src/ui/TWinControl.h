#pragma once

#include "rtl/Types.h"
#include "ui/TControl.h"

#include <vector>

// A control that holds child controls and lays out the aligned ones.
//
// Every real change of its size lays out its children before the assignment
// returns, in the order alTop, alBottom, alLeft, alRight, alClient: each takes
// a strip along its edge of what is still free, keeping its own height (top,
// bottom) or width (left, right); alClient takes the rest. Children of one
// alignment are placed in creation order; hidden children take no room.
class TWinControl : public TControl {
public:
    // The children go first: they unlink themselves from this control.
    ~TWinControl() override { DestroyContents(); }

    // The inner area, in the coordinates of the children (for a form, without
    // frame, caption and menu bar).
    virtual TRect ClientRect() const { return {0, 0, Width(), Height()}; }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    // Sizes the control so that its client area gets the given size.
    void SetClientWidth(int value) { SetWidth(Width() - ClientWidth() + value); }
    void SetClientHeight(int value) { SetHeight(Height() - ClientHeight() + value); }

    void SetFocus();
    bool Focused() const;

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(static_cast<std::size_t>(index)); }

protected:
    TWinControl(TWinControl* parent, QWidget* widget);
    TWinControl(TComponent* owner, TWinControl* parent, QWidget* widget);

    // Called after the control's own size really changed and its children
    // have been laid out for it.
    virtual void Resized() {}

    // The part of the client area that the aligned children share (a panel's
    // bevel takes its edge).
    virtual TRect AlignRect() const { return ClientRect(); }
    // The widget that holds the children's widgets.
    virtual QWidget* ClientWidget() const { return Widget(); }

    // Lays the aligned children out again.
    void Realign() { realign(nullptr, {}); }
    void SizeChanged() override;

private:
    friend class TControl;

    // Lays out the children; `changed`, when given, is laid out as if it had
    // the bounds `requested`, the bounds the program has just given it.
    void realign(const TControl* changed, const TRect& requested);

    std::vector<TControl*> m_controls; // in creation order
};
