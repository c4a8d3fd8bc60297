/*
 * Builds the full-screen window and routes its input to the main window: keys and wheel go to the
 * main form's key handler, dropped files to the form itself. A double click and a close share one
 * handler there, so both take the same way out of full screen. The constructor reads through
 * Form1, which must already exist with its key handler.
 */
#include "player/FullPanel.h"

#include "player/PlayerKeys.h"
#include "player/TarnviewMain.h"
#include "ui/TPanel.h"
#include "ui/TPopupMenu.h"

#include <functional>

TForm2* Form2 = nullptr;

namespace {

constexpr unsigned short kSpaceKey = 32;

} // namespace

TForm2::TForm2(TObject* Owner) : TForm(Owner)
{
    SetBorderStyle(bsNone);
    SetBorderIcons({});
    SetLeft(147);
    SetTop(361);
    SetClientWidth(315);
    SetClientHeight(176);
    SetWindowState(wsMaximized);
    SetPopupMenu(Form1->PopupMenu1);
    OnKeyDown = std::bind_front(&TForm2::FormKeyDown, this);
    // Binds the raw pointer held now: that object must outlive this window's handlers.
    OnShortCut = std::bind_front(&PlayerKeys::KeyPressed, Form1->Keys.get());
    OnClose = std::bind_front(&TForm2::FormClose, this);
    OnDropFiles = std::bind_front(&TForm1::FormDropFiles, Form1);

    ScreenPanel = new TPanel(this);
    ScreenPanel->SetBounds(0, 0, 315, 176);
    ScreenPanel->SetAlign(alClient);
    ScreenPanel->OnDblClick = std::bind_front(&TForm2::ScreenPanelDblClick, this);
    ScreenPanel->OnMouseWheel = std::bind_front(&PlayerKeys::WheelTurned, Form1->Keys.get());
}

void TForm2::ScreenPanelDblClick(TObject* Sender)
{
    Form1->OsizeClick(Sender);
}

void TForm2::FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState)
{
    if (Key == kSpaceKey)
        Form1->pauseClick(Sender);
}

// Closed by the window manager (Alt+F4): without this the picture would stay
// on the hidden panel and the main window would show none.
void TForm2::FormClose(TObject* Sender, TCloseAction&)
{
    Form1->OsizeClick(Sender);
}
