#include "player/FullPanel.h"

#include "player/PlayerKeys.h"
#include "player/SeekBarHover.h"
#include "player/TarnviewMain.h"
#include "ui/TLabel.h"
#include "ui/TPanel.h"
#include "ui/TPointerWatch.h"
#include "ui/TPopupMenu.h"
#include "ui/TTimer.h"
#include "ui/TTrackBar.h"

#include <functional>

TForm2* Form2 = nullptr;

namespace {

constexpr unsigned short kSpaceKey = 32;
constexpr int kClockWidth = 56;
// The bar follows the main window's seek bar as often as that one follows
// the media.
constexpr int kFollowMs = 30;

TLabel* addClock(TPanel* parent, TAlign align)
{
    auto* label = new TLabel(parent);
    label->SetBounds(0, 0, kClockWidth, TForm2::kControlsHeight);
    label->SetAlign(align);
    label->SetAlignment(taCenter);
    label->SetCaption("00:00");
    return label;
}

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
    OnShortCut = std::bind_front(&PlayerKeys::KeyPressed, Form1->Keys.get());
    OnClose = std::bind_front(&TForm2::FormClose, this);
    OnDropFiles = std::bind_front(&TForm1::FormDropFiles, Form1);

    ScreenPanel = new TPanel(this);
    ScreenPanel->SetBounds(0, 0, 315, 176);
    ScreenPanel->SetAlign(alClient);
    ScreenPanel->OnDblClick = std::bind_front(&TForm2::ScreenPanelDblClick, this);
    ScreenPanel->OnMouseWheel = std::bind_front(&PlayerKeys::WheelTurned, Form1->Keys.get());

    // Not aligned: it lies over the picture, which keeps the whole screen.
    ControlsPanel = new TPanel(this);
    ControlsPanel->SetBevelOuter(bvNone);
    ControlsPanel->SetVisible(false);
    ElapsedLabel = addClock(ControlsPanel, alLeft);
    LengthLabel = addClock(ControlsPanel, alRight);
    SeekBar = new TTrackBar(ControlsPanel);
    SeekBar->SetAlign(alClient);
    SeekBar->SetPageSize(1);
    SeekBar->SetLineSize(1);
    SeekBar->SetFrequency(50);
    SeekBar->SetTickMarks(tmTopLeft);
    SeekBar->OnChange = std::bind_front(&TForm2::SeekBarChange, this);
    SeekBar->OnKeyPress = std::bind_front(&TForm1::FormKeyPress, Form1);
    // The same preview over this bar as over the main window's.
    Form1->Hover->Attach(*SeekBar, kTrackBarUnitMs);

    m_controlsTimer = new TTimer(this);
    m_controlsTimer->SetEnabled(false);
    m_controlsTimer->SetInterval(kFollowMs);
    m_controlsTimer->OnTimer = std::bind_front(&TForm2::ControlsTimerTimer, this);

    m_pointer = std::make_unique<TPointerWatch>(this);
    m_pointer->SetKeepOver(ControlsPanel);
    m_pointer->OnMove = std::bind_front(&TForm2::PointerMoved, this);
    m_pointer->OnRest = std::bind_front(&TForm2::PointerRested, this);
}

TForm2::~TForm2() = default;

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

// The bar takes the bottom of the screen as the screen is now.
void TForm2::PointerMoved(TObject* Sender)
{
    ControlsPanel->SetBounds(0, ClientHeight() - kControlsHeight, ClientWidth(), kControlsHeight);
    ControlsTimerTimer(Sender);
    ControlsPanel->SetVisible(true);
    m_controlsTimer->SetEnabled(true);
}

void TForm2::PointerRested(TObject*)
{
    m_controlsTimer->SetEnabled(false);
    ControlsPanel->SetVisible(false);
}

// What the main window's seek bar and times show, which follow the media;
// its chapter marks too, which change when the next file opens in full screen.
void TForm2::ControlsTimerTimer(TObject*)
{
    SeekBar->SetMax(Form1->TrackBar1->Max());
    SeekBar->SetMarks(Form1->TrackBar1->Marks());
    SeekBar->SetPosition(Form1->TrackBar1->Position());
    ElapsedLabel->SetCaption(Form1->Label2->Caption());
    LengthLabel->SetCaption(Form1->Label1->Caption());
}

// A move of this bar is a move of the main window's seek bar.
void TForm2::SeekBarChange(TObject*)
{
    Form1->TrackBar1->SetPosition(SeekBar->Position());
    Form1->TrackBar1Change(Form1->TrackBar1);
}
