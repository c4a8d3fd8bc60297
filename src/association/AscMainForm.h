#pragma once

#include "ui/TForm.h"

class TButton;
class TCheckBox;
class TPanel;

// The association dialog: which of six extensions the desktop opens with
// Tarnview. It reads the registry's file classes each time it is shown and
// rewrites them each time it closes.
class TAscMain : public TForm {
public:
    explicit TAscMain(TObject* Owner);

    TPanel* Panel1;
    TButton* AscAccept;
    TButton* AscCancel;
    TCheckBox* AVI;
    TCheckBox* WAV;
    TCheckBox* MP3;
    TCheckBox* MPG;
    TCheckBox* MIDI;

    void AscAcceptClick(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void AscCancelClick(TObject* Sender);
};

extern TAscMain* AscMain;
