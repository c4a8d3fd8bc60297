#pragma once

#include "ui/TShiftState.h"
#include "ui/TWinControl.h"

#include <functional>
#include <vector>

class MarkedSlider;

enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// OnHover: the position under the pointer, and the pointer's X in the bar's
// client coordinates.
using TTrackBarHoverEvent = std::function<void(TObject* Sender, int Position, int X)>;

// A horizontal slider with tick marks.
//
// OnChange runs for every scroll notice the user causes: each step of a key
// (arrows, Page Up/Down, Home, End), of a click in the channel or of a thumb
// drag, and once more for the notice that closes a key press (its release) or
// a mouse action (the button's release). Position is already updated when it
// runs. The program's writes of Position, Min and Max never run it.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TWinControl* parent);

    int Min() const;
    int Max() const;
    // A new range clamps Position into it; a Max below Min lowers Min with it,
    // and a Min above Max raises Max.
    void SetMin(int value);
    void SetMax(int value);
    int Position() const;
    // Clamped into Min..Max.
    void SetPosition(int value);
    int PageSize() const;
    void SetPageSize(int value);
    int LineSize() const;
    void SetLineSize(int value);
    // Distance between tick marks, in positions.
    int Frequency() const;
    void SetFrequency(int value);
    TTickMark TickMarks() const { return m_tickMarks; }
    void SetTickMarks(TTickMark value);
    // Marks drawn over the channel and the tick marks at these positions
    // (the starts of chapters on the seek bar); none by default.
    const std::vector<int>& Marks() const;
    void SetMarks(std::vector<int> positions);
    // The position whose thumb centre lies nearest to client X, in Min..Max;
    // and the client X of the thumb's centre at a position.
    int PositionAt(int x) const;
    int XOf(int position) const;

    TNotifyEvent OnChange;
    // A character typed while the bar has the focus.
    TKeyPressEvent OnKeyPress;
    // The pointer moved over the bar with no button held; OnHoverEnd once it
    // leaves the bar, a button is pressed or the bar hides.
    TTrackBarHoverEvent OnHover;
    TNotifyEvent OnHoverEnd;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;

private:
    void userScrolled();
    void hoverEnded();

    MarkedSlider* m_slider;
    TTickMark m_tickMarks = tmBottomRight;
    bool m_mouseDown = false;
    bool m_hovering = false;
};
