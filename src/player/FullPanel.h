#pragma once

#include "ui/TForm.h"

class TPanel;

// The borderless full-screen window: nothing but a second video panel. Its
// double click, space bar and a close by the window manager act through the
// main window's handlers.
class TForm2 : public TForm {
public:
    explicit TForm2(TObject* Owner);

    TPanel* ScreenPanel;

    void ScreenPanelDblClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
    void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TForm2* Form2;
