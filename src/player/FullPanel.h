#pragma once

#include "ui/TForm.h"

#include <memory>

class TLabel;
class TPanel;
class TPointerWatch;
class TTimer;
class TTrackBar;

// The borderless full-screen window: nothing but a second video panel. Its
// double click, space bar and a close by the window manager act through the
// main window's handlers. Moving the mouse shows the seek bar and the times
// over the bottom of the picture for a moment; the pointer hides while it
// rests.
class TForm2 : public TForm {
public:
    explicit TForm2(TObject* Owner);
    ~TForm2() override;

    TPanel* ScreenPanel;
    // The seek bar and the times, over the picture while the pointer moves.
    TPanel* ControlsPanel;
    TLabel* ElapsedLabel;
    TLabel* LengthLabel;
    TTrackBar* SeekBar;

    void ScreenPanelDblClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void PointerMoved(TObject* Sender);
    void PointerRested(TObject* Sender);
    void SeekBarChange(TObject* Sender);
    void ControlsTimerTimer(TObject* Sender);

    static constexpr int kControlsHeight = 26;

private:
    std::unique_ptr<TPointerWatch> m_pointer;
    TTimer* m_controlsTimer;
};

extern TForm2* Form2;
