#pragma once

#include "media/MediaPlayerTypes.h"
#include "player/FileIdentity.h"
#include "player/ResumePlaces.h"
#include "rtl/Types.h"
#include "ui/TForm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TLabel;
class TMainMenu;
class TMediaPlayer;
class TMenuItem;
class TOpenDialog;
class PlayerKeys;
class SeekBarHover;
class TPanel;
class TPopupMenu;
class TTimer;
class TTrackBar;

// Module state shared by the main window's handlers: one instance for the
// run, touched only by the GUI thread.
extern TRect WorkArea;         // the desktop work area, read once at start
extern int VideoWidth;         // size the video opened last is laid out at: its
extern int VideoHeight;        // natural size, or less to fit the work area
extern std::string CurrentExt; // lower-cased extension of the file opened last
extern std::string OpenDir;    // folder of the file last opened through File > Open
extern const std::array<std::string, 7> ModeNames; // caption for each Mode 0..6

// Slow motion: every tick of Timer2 moves the position this far.
constexpr int kSlowMotionTickMs = 200;
constexpr int kSlowMotionStepMs = 50;
// One unit of the seek bar, in milliseconds.
constexpr int kTrackBarUnitMs = 100;

// The caption shown for a media player mode; nullopt outside 0..6.
std::optional<std::string> ModeName(int mode);

// What the window calls the media at |path|: a file's name, or for a web
// address the last segment of its path, decoded ("Big Buck.mp4").
std::string MediaName(const std::string& path);

// The clock text of the time labels: minutes and seconds of an unsigned
// 32-bit count of milliseconds, each at least two digits ("100:05").
std::string FormatClock(std::uint32_t milliseconds);

// The main player window.
class TForm1 : public TForm {
public:
    explicit TForm1(TObject* Owner);
    ~TForm1() override;

    TOpenDialog* OpenDialog1;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Open1;
    TPanel* ScreenPanel;
    TPanel* Panel2;
    TTimer* Timer1;
    TPopupMenu* PopupMenu1;
    TMenuItem* Osize;
    TMenuItem* X2;
    TMenuItem* Options1;
    TMenuItem* Associate1;
    TMenuItem* Speed1;
    TMenuItem* Normal1;
    TMenuItem* Half1;
    TTimer* Timer2;
    TPanel* Panel1;
    TPanel* Panel3;
    TLabel* Label2;
    TPanel* Panel4;
    TLabel* Label1;
    TPanel* Panel5;
    TTrackBar* TrackBar1;
    TMenuItem* Fullscreen1;
    TMenuItem* pause;
    TMenuItem* N1;
    TMenuItem* Close1;
    TMenuItem* timeslice;
    TMenuItem* openfile;
    TPanel* Panel6;
    TMediaPlayer* MediaPlayer1;
    // The keys, wheel and passing texts for subtitles, audio tracks and volume.
    std::unique_ptr<PlayerKeys> Keys;
    // The preview of the place under the pointer over the seek bar.
    std::unique_ptr<SeekBarHover> Hover;

    void Open1Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void OsizeClick(TObject* Sender);
    void X2Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Associate1Click(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormCreate(TObject* Sender);
    void MediaPlayer1Click(TObject* Sender, TMPBtnType Button, bool& DoDefault);
    void Normal1Click(TObject* Sender);
    void Half1Click(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void MediaPlayer1Notify(TObject* Sender);
    void MediaPlayer1Opening(TObject* Sender, bool Waiting);
    void Fullscreen1Click(TObject* Sender);
    void Close1Click(TObject* Sender);
    void pauseClick(TObject* Sender);
    void PopupMenu1Popup(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyPress(TObject* Sender, char& Key);
    void ScreenPanelDblClick(TObject* Sender);
    void FormShow(TObject* Sender);

    // What the desktop hands over: a file dropped on either window, or named
    // by a media controller, opens as File > Open opens a chosen one.
    void FormDropFiles(TObject* Sender, const std::vector<std::string>& Files);
    void OpenFromDesktop(const std::string& path);
    // Whether the media is laid out as video rather than as the sound bar.
    bool ShowsVideo() const;

    // The next (direction 1) or previous (-1) file: of the files named on the
    // command line when the open one is one of them, else of its folder.
    void OpenNeighbour(int direction);
    // Whether there was one when the open file was opened.
    bool HasNeighbour(int direction) const;

private:
    void BuildLayout();
    void PlayFile(const std::string& path);
    void ShowLength();
    void LayoutWindow();
    TRect VideoSizeInWorkArea(int width, int height, int heightBelow) const;
    int VideoClientWidth() const;
    void OpenChosenFile(const std::string& chosen);
    void CollapseScreenPanel();
    void FitVideoToScreenPanel();
    void leavePlace();
    void opening(const std::string& path);
    void opened();

    std::string m_openPath;                 // as the file was asked for
    std::optional<FileIdentity> m_openFile; // the local file open now
    std::vector<std::string> m_commandLineFiles;
    std::array<std::optional<std::string>, 2> m_neighbours; // previous, next
    std::string m_resumedText;                              // what the last open said of its place
    ResumePlaces m_places;

    // Shows the window made for the command line once its open has waited a
    // moment for a web server, so that the wait can be seen and closed.
    std::unique_ptr<TTimer> m_showWhileOpening;
};

extern TForm1* Form1;
