#include "association/AscMainForm.h"

#include "ui/TButton.h"
#include "ui/TCheckBox.h"
#include "ui/TPanel.h"

#include <functional>

TAscMain* AscMain = nullptr;

namespace {

TCheckBox* addBox(TWinControl* parent, int top, const char* caption)
{
    auto* box = new TCheckBox(parent);
    box->SetBounds(15, top, 97, 17);
    box->SetCaption(caption);
    return box;
}

TButton* addButton(TWinControl* parent, TRect bounds, const char* caption, TNotifyEvent onClick)
{
    auto* button = new TButton(parent);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    button->SetCaption(caption);
    button->OnClick = std::move(onClick);
    return button;
}

} // namespace

TAscMain::TAscMain(TObject* Owner) : TForm(Owner)
{
    SetCaption("   Tarnview Opens:");
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetClientWidth(181);
    SetClientHeight(113);
    SetPosition(poScreenCenter);
    OnActivate = std::bind_front(&TAscMain::FormActivate, this);
    OnClose = std::bind_front(&TAscMain::FormClose, this);

    Panel1 = new TPanel(this);
    Panel1->SetBounds(0, 0, 181, 113);
    Panel1->SetAlign(alClient);
    // Created in tab order (AVI, WAV, MP3, MPG, MIDI); they stand in the
    // column AVI, MP3, MPG, WAV, MIDI.
    AVI = addBox(Panel1, 10, "AVI");
    WAV = addBox(Panel1, 70, "WAV");
    MP3 = addBox(Panel1, 30, "MP3");
    MPG = addBox(Panel1, 50, "MPG");
    MIDI = addBox(Panel1, 90, "MIDI");

    AscAccept = addButton(this, {108, 20, 63, 25}, "Accept",
                          std::bind_front(&TAscMain::AscAcceptClick, this));
    AscCancel = addButton(this, {108, 56, 61, 25}, "Cancel",
                          std::bind_front(&TAscMain::AscCancelClick, this));
    AscCancel->SetCancel(true);
}

void TAscMain::AscAcceptClick(TObject*)
{
    Close();
}

void TAscMain::AscCancelClick(TObject*)
{
    Close();
}

// Reading and writing the file classes come with the desktop association.
void TAscMain::FormActivate(TObject*) {}

void TAscMain::FormClose(TObject*, TCloseAction&) {}
