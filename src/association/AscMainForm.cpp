#include "association/AscMainForm.h"

#include "registry/TRegistry.h"
#include "shell/DesktopAssociations.h"
#include "ui/MessageBoxFlags.h"
#include "ui/TApplication.h"
#include "ui/TButton.h"
#include "ui/TCheckBox.h"
#include "ui/TPanel.h"

#include <functional>
#include <vector>

TAscMain* AscMain = nullptr;

namespace {

// One extension key below the file-class root, the box that shows it, and the
// system's class that it gets back when it is not associated.
struct AssociationRow {
    const char* extension;
    TCheckBox* TAscMain::*box;
    const char* className;
};

// Handled in this order; ".MIDI" and ".MID" share one box.
constexpr AssociationRow kAssociationRows[] = {
    {".AVI", &TAscMain::AVI, "avifile"},    {".MP3", &TAscMain::MP3, "mp3file"},
    {".MPG", &TAscMain::MPG, "mpegfile"},   {".WAV", &TAscMain::WAV, "SoundRec"},
    {".MIDI", &TAscMain::MIDI, "MIDIfile"}, {".MID", &TAscMain::MIDI, "MIDfile"},
};

// The open command stored for an associated row. Reading looks for
// "Tarnview" in it; the desktop itself starts the program through the desktop
// entry that DesktopAssociations writes.
constexpr const char* kOpenCommand = "c:\\windows\\Tarnview.exe %1";

void CantOpenRoot()
{
    Application->MessageBox("Can't open root", "SHIT!", MB_OK);
}

// Opens E\Shell\Open\Command level by level below the open key.
bool OpenCommandKey(TRegistry& registry)
{
    return registry.OpenKey("Shell", true) && registry.OpenKey("Open", true) &&
           registry.OpenKey("Command", true);
}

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

void TAscMain::FormActivate(TObject*)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    bool firstRow = true;
    for (const AssociationRow& row : kAssociationRows) {
        if (!firstRow) {
            registry.CloseKey();
            registry.SetRootKey(HKEY_CLASSES_ROOT);
        }
        firstRow = false;
        if (!registry.OpenKey("", false)) {
            CantOpenRoot();
            continue;
        }
        // Opening with creation allowed: showing the dialog creates missing keys.
        if (!registry.OpenKey(row.extension, true) || !OpenCommandKey(registry))
            continue;
        const bool associated = registry.ReadString("").find("Tarnview") != std::string::npos;
        (this->*row.box)->SetChecked(associated);
    }
    registry.CloseKey();
}

void TAscMain::FormClose(TObject*, TCloseAction&)
{
    const std::string command = kOpenCommand;
    std::vector<ExtensionAssociation> written;
    TRegistry registry;
    for (const AssociationRow& row : kAssociationRows) {
        registry.CloseKey();
        registry.SetRootKey(HKEY_CLASSES_ROOT);
        if (!registry.OpenKey("", false)) {
            CantOpenRoot();
            continue;
        }
        if (!registry.OpenKey(row.extension, true))
            continue;
        const bool ticked = (this->*row.box)->Checked();
        if (ticked)
            registry.WriteString("", "");
        if (!OpenCommandKey(registry))
            continue;
        if (ticked) {
            registry.WriteString("", command);
        } else {
            registry.CloseKey();
            // Without the row's own key open, the deletion would reach
            // "shell" below the root: the row is skipped instead.
            if (!registry.OpenKey("", false) || !registry.OpenKey(row.extension, true))
                continue;
            registry.DeleteKey("shell");
            registry.WriteString("", row.className);
        }
        written.push_back({row.extension, ticked});
    }
    registry.CloseKey();
    // The desktop follows the rows just written. Its files are a second copy
    // of the choice, brought in line again at every close, so a failure there
    // is shown but does not keep the dialog open.
    try {
        DesktopAssociations::Apply(written, DesktopAssociations::RunningProgram());
    } catch (const Exception& e) {
        Application->ShowException(
            Exception("Tarnview could not update the desktop's file associations: " + e.Message()));
    }
}
