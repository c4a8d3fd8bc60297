#include "player/TarnviewMain.h"

#include "association/AscMainForm.h"
#include "media/TMediaPlayer.h"
#include "media/device/WebAddress.h"
#include "player/FitPicture.h"
#include "player/FullPanel.h"
#include "player/NeighbourFile.h"
#include "player/PlayerKeys.h"
#include "player/SeekBarHover.h"
#include "registry/TRegistry.h"
#include "rtl/CommandLine.h"
#include "rtl/FileNames.h"
#include "rtl/MediaFileTypes.h"
#include "rtl/Text.h"
#include "ui/TApplication.h"
#include "ui/TLabel.h"
#include "ui/TMainMenu.h"
#include "ui/TMenuItem.h"
#include "ui/TOpenDialog.h"
#include "ui/TPanel.h"
#include "ui/TPopupMenu.h"
#include "ui/TScreen.h"
#include "ui/TTimer.h"
#include "ui/TTrackBar.h"

#include <algorithm>
#include <functional>
#include <iostream>

// Filled in the constructor before any file is played, because VideoSizeInWorkArea and
// LayoutWindow calculate with it.
TRect WorkArea;
int VideoWidth = 0;
int VideoHeight = 0;
std::string CurrentExt;
std::string OpenDir;
const std::array<std::string, 7> ModeNames = {
    "Not ready", "Stopped", "Playing", "Recording", "Seeking", "Paused", "Open",
};

TForm1* Form1 = nullptr;

namespace {

// Client size of the window while the media is not shown as video.
constexpr int kSoundOnlyClientWidth = 261;
constexpr int kSoundOnlyClientHeight = 57;
// The command-line path sizes a sound-only window a little taller first;
// FormResize brings it to the size above at once.
constexpr int kCommandLineSoundClientHeight = 63;
// X 2 never makes the window narrower than this, and adds this to the height.
constexpr int kDoubleSizeLeastWidth = 270;
constexpr int kDoubleSizeExtraHeight = 72;
// A start-up open that waits for a web server this long shows the window
// before the media: an answer within it (or a refusal) shows no empty
// window first.
constexpr int kShowWhileOpeningMs = 300;

const std::string kOpenFilter = "Movies|" + MediaPatterns(MediaKind::Movie) + "|Sounds|" +
                                MediaPatterns(MediaKind::Sound) + "|All files|*.*";

// The owner and the parent differ: the item is created for the owner but appears in the parent's
// list. Headings, the separator and the lines that only show text leave onClick empty.
TMenuItem* addItem(TComponent* owner, TMenuItem* parent, const char* caption,
                   TNotifyEvent onClick = {})
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

// Right and Bottom of the rectangle are used as width and height here, not as edges: {41, 1, 212,
// 18} starts at 41, is 212 wide and so ends at 253, where Panel4 begins.
TPanel* addPanel(TWinControl* parent, TRect bounds, TAlign align)
{
    auto* panel = new TPanel(parent);
    panel->SetBounds(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
    panel->SetAlign(align);
    return panel;
}

TLabel* addClockLabel(TWinControl* parent)
{
    auto* label = new TLabel(parent);
    label->SetBounds(0, 0, 40, 18);
    label->SetAlign(alClient);
    label->SetAlignment(taCenter);
    label->SetCaption("00:00");
    return label;
}

// Registry key of the remembered folder, opened one level at a time.
void openStartupKey(TRegistry& registry)
{
    // Each call goes one level down from the key opened before, so the order of the three calls is
    // the path. The caller closes the key.
    registry.OpenKey("Software", true);
    registry.OpenKey("Tarnview", true);
    registry.OpenKey("Startup", true);
}

} // namespace

std::optional<std::string> ModeName(int mode)
{
    // The negative check must come before the cast to an unsigned type. Mode 6 gives "Open", and 7
    // gives nothing.
    if (mode < 0 || mode >= static_cast<int>(ModeNames.size()))
        return std::nullopt;
    return ModeNames[static_cast<std::size_t>(mode)];
}

std::string MediaName(const std::string& path)
{
    return tarnview::media::isWebAddress(path) ? tarnview::media::webAddressName(path)
                                               : ExtractFileName(path);
}

std::string FormatClock(std::uint32_t milliseconds)
{
    // Parts of a second are cut off, and minutes do not roll over into hours: 6,005,999 ms is 6005
    // s, which gives 100 and 5, so "100:05".
    const std::uint32_t seconds = milliseconds / 1000;
    const auto twoDigits = [](std::uint32_t value) {
        auto text = std::to_string(value);
        return text.size() == 1 ? "0" + text : text;
    };
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

TForm1::TForm1(TObject* Owner)
    : TForm(Owner), Keys(std::make_unique<PlayerKeys>(*this)),
      m_showWhileOpening(std::make_unique<TTimer>(nullptr))
{
    m_showWhileOpening->SetEnabled(false);
    m_showWhileOpening->SetInterval(kShowWhileOpeningMs);
    m_showWhileOpening->OnTimer = [this](TObject*) {
        m_showWhileOpening->SetEnabled(false);
        Show();
        Keys->OpeningChanged(true); // at once, now that it can be seen
    };
    BuildLayout();

    WorkArea = Screen->WorkArea();
    SetTop(WorkArea.Top);
    SetLeft((WorkArea.Right - Width()) / 2);

    if (ParamCount() > 0) {
        std::string joined;
        for (int i = 1; i <= ParamCount(); ++i)
            joined += ParamStr(i) + " ";
        // A path with blanks that arrived unquoted, as several arguments, is
        // whole again once joined with single blanks.
        const std::string path = Trim(joined);
        Application->SetTitle(MediaName(path));
        if (FileExists(path) || tarnview::media::isWebAddress(path)) {
            PlayFile(path);
            return;
        }
        // Several files named at once (a file manager's selection) play one
        // after the other, with the next-file keys.
        for (int i = 1; i <= ParamCount(); ++i)
            m_commandLineFiles.push_back(ParamStr(i));
        if (ParamCount() > 1 && std::ranges::all_of(m_commandLineFiles, [](const auto& file) {
                return FileExists(file) && IsMediaFileName(file);
            })) {
            Application->SetTitle(MediaName(m_commandLineFiles.front()));
            PlayFile(m_commandLineFiles.front());
            return;
        }
        m_commandLineFiles.clear();
        std::cerr << "tarnview: " << path << ": no such file\n";
    }
}

// Defined here, where PlayerKeys is complete, as the unique_ptr in the header needs for deleting
// it.
TForm1::~TForm1() = default;

void TForm1::BuildLayout()
{
    using namespace std::placeholders;
    const auto on = [this](void (TForm1::*handler)(TObject*)) {
        return TNotifyEvent(std::bind_front(handler, this));
    };

    SetCaption("Tarnview");
    SetPosition(poScreenCenter);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetFilter(kOpenFilter);
    OpenDialog1->SetInitialDir("/");

    MainMenu1 = new TMainMenu(this);
    File1 = addItem(this, MainMenu1->Items(), "&File");
    Open1 = addItem(this, File1, "&Open", on(&TForm1::Open1Click));
    Options1 = addItem(this, MainMenu1->Items(), "&Options");
    Associate1 = addItem(this, Options1, "&Associate", on(&TForm1::Associate1Click));
    SetMenu(MainMenu1);
    SetBounds(209, 137, 304, 181);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->OnPopup = on(&TForm1::PopupMenu1Popup);
    TMenuItem* popupItems = PopupMenu1->Items();
    Osize = addItem(this, popupItems, "&Original size", on(&TForm1::OsizeClick));
    X2 = addItem(this, popupItems, "X &2", on(&TForm1::X2Click));
    Fullscreen1 = addItem(this, popupItems, "&Full screen", on(&TForm1::Fullscreen1Click));
    Speed1 = addItem(this, popupItems, "&Speed");
    Normal1 = addItem(this, Speed1, "&Normal", on(&TForm1::Normal1Click));
    Half1 = addItem(this, Speed1, "&Slow", on(&TForm1::Half1Click));
    pause = addItem(this, popupItems, "&Pause", on(&TForm1::pauseClick));
    N1 = addItem(this, popupItems, "-");
    Close1 = addItem(this, popupItems, "&Close", on(&TForm1::Close1Click));
    timeslice = addItem(this, popupItems, "");
    openfile = addItem(this, popupItems, "");
    SetPopupMenu(PopupMenu1);

    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(30);
    Timer1->OnTimer = on(&TForm1::Timer1Timer);
    Timer2 = new TTimer(this);
    Timer2->SetEnabled(false);
    Timer2->SetInterval(600);
    Timer2->OnTimer = on(&TForm1::Timer2Timer);

    ScreenPanel = addPanel(this, {0, 0, 296, 83}, alClient);
    ScreenPanel->SetPopupMenu(PopupMenu1);
    ScreenPanel->OnDblClick = on(&TForm1::ScreenPanelDblClick);
    ScreenPanel->OnMouseWheel = std::bind_front(&PlayerKeys::WheelTurned, Keys.get());
    Panel2 = addPanel(this, {0, 83, 296, 44}, alBottom);

    Panel1 = addPanel(Panel2, {1, 1, 294, 20}, alTop);
    Panel3 = addPanel(Panel1, {1, 1, 40, 18}, alLeft);
    Panel3->SetBevelOuter(bvNone);
    Label2 = addClockLabel(Panel3);
    Panel4 = addPanel(Panel1, {253, 1, 40, 18}, alRight);
    Panel4->SetBevelOuter(bvNone);
    Label1 = addClockLabel(Panel4);
    Panel5 = addPanel(Panel1, {41, 1, 212, 18}, alClient);
    Panel5->SetBevelOuter(bvNone);

    TrackBar1 = new TTrackBar(Panel5);
    TrackBar1->SetBounds(0, 0, 177, 17);
    TrackBar1->SetMax(1000);
    TrackBar1->SetPosition(0);
    TrackBar1->SetPageSize(1);
    TrackBar1->SetLineSize(1);
    TrackBar1->SetFrequency(50);
    TrackBar1->SetTickMarks(tmTopLeft);
    TrackBar1->OnChange = on(&TForm1::TrackBar1Change);
    TrackBar1->OnKeyPress = std::bind_front(&TForm1::FormKeyPress, this);

    Panel6 = addPanel(Panel2, {1, 23, 294, 20}, alBottom);
    Panel6->SetCaption("Panel6");
    MediaPlayer1 = new TMediaPlayer(Panel6);
    Hover = std::make_unique<SeekBarHover>(*MediaPlayer1);
    Hover->Attach(*TrackBar1, kTrackBarUnitMs);
    MediaPlayer1->SetBounds(1, 0, 197, 20);
    MediaPlayer1->SetVisibleButtons({btPlay, btPause, btStop, btNext, btPrev, btStep, btBack});
    MediaPlayer1->OnClick = std::bind_front(&TForm1::MediaPlayer1Click, this);
    MediaPlayer1->OnNotify = on(&TForm1::MediaPlayer1Notify);
    MediaPlayer1->OnBuffering = std::bind_front(&PlayerKeys::BufferingChanged, Keys.get());
    MediaPlayer1->OnOpening = std::bind_front(&TForm1::MediaPlayer1Opening, this);

    OnClose = std::bind_front(&TForm1::FormClose, this);
    OnCreate = on(&TForm1::FormCreate);
    OnDestroy = on(&TForm1::FormDestroy);
    OnKeyPress = std::bind_front(&TForm1::FormKeyPress, this);
    OnShortCut = std::bind_front(&PlayerKeys::KeyPressed, Keys.get());
    OnResize = on(&TForm1::FormResize);
    OnShow = on(&TForm1::FormShow);
    OnDropFiles = std::bind_front(&TForm1::FormDropFiles, this);
}

// The panel's alignment undoes this at once; it is the visible no-op of the
// zoom commands and the first step of the sound-only layout.
void TForm1::CollapseScreenPanel()
{
    ScreenPanel->SetWidth(0);
    ScreenPanel->SetHeight(0);
}

// The picture fills the video panel as it is laid out now.
void TForm1::FitVideoToScreenPanel()
{
    MediaPlayer1->SetDisplayRect({0, 0, ScreenPanel->Width(), ScreenPanel->Height()});
}

// The size asked for, unless the window would then not fit in the work area:
// then the largest size of the same shape for which the window, with its
// frame, menu bar and the given height below the picture, does fit.
TRect TForm1::VideoSizeInWorkArea(int width, int height, int heightBelow) const
{
    const int roomWidth = WorkArea.Width() - (Width() - ClientWidth());
    const int roomHeight = WorkArea.Height() - (Height() - ClientHeight()) - heightBelow;
    return FitPicture(width, height, roomWidth, roomHeight);
}

// Even a tiny video keeps the control bar usable: the window is never narrower
// than the sound-only bar, and the picture shows at its size between bars.
int TForm1::VideoClientWidth() const
{
    // A video 160 wide gets a client width of 261; one 640 wide gets 640.
    return std::max(VideoWidth, kSoundOnlyClientWidth);
}

bool TForm1::ShowsVideo() const
{
    // The device must be open and CurrentExt already lower-cased for the same media. The two sound
    // extensions count as sound even when the device reports that it can use a window.
    return MediaPlayer1->Capabilities().Contains(mpUsesWindows) && CurrentExt != ".mp3" &&
           CurrentExt != ".wav";
}

void TForm1::PlayFile(const std::string& path)
{
    opening(path);
    const std::string name = MediaName(path);
    // A web address has no short form: it goes to the device as it is.
    const std::string shortPath =
        tarnview::media::isWebAddress(path) ? path : ExtractShortPathName(path);
    MediaPlayer1->SetDeviceType(dtAutoSelect);
    CurrentExt = ExtractFileExt(tarnview::media::isWebAddress(path) ? name : shortPath);
    openfile->SetCaption(name);
    CurrentExt = AnsiLowerCase(CurrentExt);
    SetCaption(name);
    MediaPlayer1->SetFileName(shortPath);
    MediaPlayer1->Open();
    if (ShowsVideo()) {
        MediaPlayer1->SetFrames(1);
        SetBorderStyle(bsSizeable);
        MediaPlayer1->SetDisplay(ScreenPanel);
        const TRect natural = MediaPlayer1->DisplayRect();
        const TRect laidOut = VideoSizeInWorkArea(natural.Right, natural.Bottom, Panel2->Height());
        VideoWidth = laidOut.Right;
        VideoHeight = laidOut.Bottom;
        SetClientWidth(VideoClientWidth());
        SetClientHeight(Panel2->Height() + VideoHeight);
        ScreenPanel->SetWidth(VideoWidth);
        ScreenPanel->SetHeight(VideoHeight);
        SetCaption(name + std::to_string(natural.Right) + " X " + std::to_string(natural.Bottom) +
                   "::" + std::to_string(Width()) + " X " + std::to_string(Height()));
        FitVideoToScreenPanel();
    } else {
        CollapseScreenPanel();
        SetClientWidth(kSoundOnlyClientWidth);
        SetClientHeight(kCommandLineSoundClientHeight);
        SetBorderStyle(bsSingle);
    }
    MediaPlayer1->SetTimeFormat(tfMilliseconds);
    TrackBar1->SetMax(MediaPlayer1->Length() / kTrackBarUnitMs);
    ShowLength();
    MediaPlayer1->Play();
    Timer1->SetEnabled(true);
    LayoutWindow();
    opened();
}

void TForm1::Open1Click(TObject*)
{
    // One open at a time: while one waits for a web server, others are ignored.
    if (MediaPlayer1->Opening())
        return;
    OpenDialog1->SetInitialDir(OpenDir);
    if (!OpenDialog1->Execute())
        return;
    OpenChosenFile(OpenDialog1->FileName());
}

void TForm1::OpenChosenFile(const std::string& chosen)
{
    if (MediaPlayer1->Opening())
        return;
    leavePlace();
    opening(chosen);
    MediaPlayer1->Close();
    SetBorderStyle(bsSizeable);
    MediaPlayer1->SetDisplay(nullptr);
    MediaPlayer1->SetDeviceType(dtAutoSelect);
    openfile->SetCaption(MediaName(chosen));
    CurrentExt = AnsiLowerCase(ExtractFileExt(MediaName(chosen)));
    // File > Open starts in the folder of the file opened last; a web
    // address has none and leaves it as it was.
    if (!tarnview::media::isWebAddress(chosen))
        OpenDir = ExtractFileDir(chosen);
    SetCaption(openfile->Caption());
    Application->SetTitle(MediaName(chosen));
    // A typed name that names nothing has no short form; the device is given
    // the name itself, so that its error says which file is missing.
    const std::string shortPath = ExtractShortPathName(chosen);
    MediaPlayer1->SetFileName(shortPath.empty() ? chosen : shortPath);
    MediaPlayer1->Open();
    if (ShowsVideo()) {
        MediaPlayer1->SetFrames(1);
        MediaPlayer1->SetDisplay(ScreenPanel);
        const TRect natural = MediaPlayer1->DisplayRect();
        const TRect laidOut =
            VideoSizeInWorkArea(natural.Right < 0 ? 0 : natural.Right,
                                natural.Bottom < 0 ? 0 : natural.Bottom, Panel2->Height());
        VideoWidth = laidOut.Right;
        VideoHeight = laidOut.Bottom;
        SetClientWidth(VideoClientWidth());
        SetClientHeight(Panel2->Height() + VideoHeight);
        ScreenPanel->SetWidth(VideoWidth);
        ScreenPanel->SetHeight(VideoHeight);
        FitVideoToScreenPanel();
    } else {
        CollapseScreenPanel();
        SetClientWidth(kSoundOnlyClientWidth);
        SetClientHeight(kSoundOnlyClientHeight);
        SetClientHeight(Panel2->Height());
        SetBorderStyle(bsSingle);
    }
    ShowLength();
    MediaPlayer1->Play();
    Timer1->SetEnabled(true);
    LayoutWindow();
    opened();
}

// Before every open: the file's neighbours, for the desktop's media
// controls, are its own even when it fails to open, as > goes past it.
void TForm1::opening(const std::string& path)
{
    m_openPath = path;
    m_openFile.reset();
    m_resumedText.clear();
    m_neighbours = {NeighbourFile(path, -1, m_commandLineFiles),
                    NeighbourFile(path, 1, m_commandLineFiles)};
}

// After every open that succeeded: the file goes on where it was left, with
// the delays it was left with.
void TForm1::opened()
{
    if (!tarnview::media::isWebAddress(m_openPath))
        m_openFile = FileIdentity::Of(m_openPath);
    if (!m_openFile)
        return;
    const ResumePlaces::Kept kept = m_places.KeptFor(*m_openFile, MediaPlayer1->Length());
    if (kept.delays.audioMs != 0)
        MediaPlayer1->SetAudioDelay(kept.delays.audioMs);
    if (kept.delays.subtitleMs != 0)
        MediaPlayer1->SetSubtitleDelay(kept.delays.subtitleMs);
    if (const auto place = kept.place) {
        MediaPlayer1->SetPosition(*place);
        MediaPlayer1->Play();
        m_resumedText = ResumedText(*place);
        Keys->ShowText(m_resumedText);
    }
}

void TForm1::leavePlace()
{
    if (m_openFile && MediaPlayer1->Mode() != mpNotReady)
        m_places.Leave(*m_openFile, MediaPlayer1->Position(), MediaPlayer1->Length(),
                       {MediaPlayer1->AudioDelay(), MediaPlayer1->SubtitleDelay()});
}

bool TForm1::HasNeighbour(int direction) const
{
    return m_neighbours[direction > 0 ? 1 : 0].has_value();
}

void TForm1::OpenNeighbour(int direction)
{
    if (m_openPath.empty())
        return;
    // Asked afresh: files may have come or gone since the open.
    const auto neighbour = NeighbourFile(m_openPath, direction, m_commandLineFiles);
    if (!neighbour) {
        const bool inList =
            std::ranges::find(m_commandLineFiles, m_openPath) != m_commandLineFiles.end();
        Keys->ShowText(std::string(direction > 0 ? "Last" : "First") + " file in the " +
                       (inList ? "list" : "folder"));
        return;
    }
    // Episode after episode stays in full screen.
    const bool fullScreen = Form2->Visible();
    OpenFromDesktop(*neighbour);
    if (fullScreen)
        Fullscreen1Click(nullptr);
    Keys->ShowText(m_resumedText.empty() ? MediaName(*neighbour)
                                         : MediaName(*neighbour) + "\n" + m_resumedText);
}

void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& Files)
{
    // When several files are dropped only the first is opened, and an empty list does nothing.
    if (!Files.empty())
        OpenFromDesktop(Files.front());
}

// File > Open lays the new media out in this window, so full screen ends first.
void TForm1::OpenFromDesktop(const std::string& path)
{
    if (MediaPlayer1->Opening())
        return;
    Form2->SetVisible(false);
    OpenChosenFile(path);
}

void TForm1::ShowLength()
{
    MediaPlayer1->SetTimeFormat(tfMilliseconds);
    TrackBar1->SetMax(MediaPlayer1->Length() / kTrackBarUnitMs);
    Label1->SetCaption(FormatClock(static_cast<std::uint32_t>(MediaPlayer1->Length())));
    std::vector<int> chapterStarts;
    for (const auto& chapter : MediaPlayer1->Chapters())
        chapterStarts.push_back(static_cast<int>(chapter.start.count() / kTrackBarUnitMs));
    TrackBar1->SetMarks(std::move(chapterStarts));
    Hover->FileOpened(ShowsVideo());
}

// Centres the window by its present size, so callers set the client size first. FormResize calls
// it for sound only; a video window that the user drags larger is therefore not moved back to the
// centre.
void TForm1::LayoutWindow()
{
    MediaPlayer1->SetWidth(Panel2->Width());
    if (ShowsVideo())
        FitVideoToScreenPanel();
    SetTop((WorkArea.Bottom - Height()) / 2);
    SetLeft((WorkArea.Right - Width()) / 2);
    TrackBar1->SetWidth(Panel5->ClientWidth());
}

void TForm1::Timer1Timer(TObject*)
{
    // At 12,340 ms the clock shows "00:12" and the seek bar stands at 123.
    const auto elapsed = static_cast<std::uint32_t>(MediaPlayer1->Position());
    Label2->SetCaption(FormatClock(elapsed));
    TrackBar1->SetPosition(MediaPlayer1->Position() / kTrackBarUnitMs);
}

void TForm1::TrackBar1Change(TObject*)
{
    // The reverse of Timer1Timer's division: unit 123 seeks to 12,300 ms, so a seek lands on a
    // tenth of a second. Play then carries on from there.
    MediaPlayer1->SetPosition(TrackBar1->Position() * kTrackBarUnitMs);
    MediaPlayer1->Play();
}

void TForm1::PopupMenu1Popup(TObject*)
{
    // Copied from the two time labels as the menu opens, for example "00:12  |  01:35"; it does
    // not change while the menu stays open.
    timeslice->SetCaption(Label2->Caption() + "  |  " + Label1->Caption());
}

void TForm1::pauseClick(TObject*)
{
    // The check mark, not the player's mode, decides which way this goes. The space bar arrives
    // here too, so key and menu share one state.
    if (pause->Checked()) {
        pause->SetChecked(false);
        MediaPlayer1->Play();
    } else {
        pause->SetChecked(true);
        MediaPlayer1->Pause();
    }
}

void TForm1::FormKeyPress(TObject* Sender, char& Key)
{
    if (Key == ' ')
        pauseClick(Sender);
}

void TForm1::Normal1Click(TObject*)
{
    Timer2->SetEnabled(false);
    Timer1->SetEnabled(true);
    MediaPlayer1->SetSpeed(1.0); // ends any other speed the keys set
    MediaPlayer1->Play();
    MediaPlayer1->SetNotify(true);
}

void TForm1::Half1Click(TObject*)
{
    // Without an open device there is no position to move, so slow motion does not start.
    if (MediaPlayer1->Mode() <= mpNotReady)
        return;
    Timer2->SetInterval(kSlowMotionTickMs);
    Timer2->SetEnabled(true);
    // While slow motion runs, the clock and the seek bar stand still, as only Timer1Timer moves
    // them with the media. Normal1Click starts them again.
    Timer1->SetEnabled(false);
}

void TForm1::Timer2Timer(TObject*)
{
    // Five ticks a second of 50 ms each move the position 250 ms.
    MediaPlayer1->SetPosition(MediaPlayer1->Position() + kSlowMotionStepMs);
}

void TForm1::MediaPlayer1Click(TObject*, TMPBtnType, bool&)
{
    // Keeps the step and back buttons at one frame for each press.
    MediaPlayer1->SetFrames(1);
}

void TForm1::MediaPlayer1Notify(TObject*)
{
    // A notice handled while no device is open has no mode text; the
    // caption then keeps what it showed.
    if (const auto name = ModeName(MediaPlayer1->Mode()))
        Form1->SetCaption(*name);
    // Asked for again on each notice, so that a later one is reported too.
    MediaPlayer1->SetNotify(true);
}

// While an open waits for a web server, the window says what it opens and
// that it waits; then the caption is the media's name again.
void TForm1::MediaPlayer1Opening(TObject*, bool Waiting)
{
    const std::string& opened = MediaPlayer1->FileName();
    SetCaption(Waiting ? opened : MediaName(opened));
    Keys->OpeningChanged(Waiting);
    m_showWhileOpening->SetEnabled(Waiting && !Visible());
}

// Serves both the menu item and leaving full screen, which PlayerKeys does through this handler.
// The size restored is the one laid out on opening, which can be less than the natural size.
void TForm1::OsizeClick(TObject*)
{
    if (!MediaPlayer1->Capabilities().Contains(mpUsesWindows) || CurrentExt == ".mp3") {
        CollapseScreenPanel();
        return;
    }
    // The picture moves back to this window before the full-screen window is hidden, so it does
    // not stay on a hidden panel.
    MediaPlayer1->SetDisplay(ScreenPanel);
    Form2->SetVisible(false);
    Form1->SetClientWidth(VideoClientWidth());
    Form1->SetClientHeight(Panel2->Height() + VideoHeight);
    FitVideoToScreenPanel();
    LayoutWindow();
}

void TForm1::X2Click(TObject*)
{
    if (!ShowsVideo()) {
        CollapseScreenPanel();
        return;
    }
    MediaPlayer1->SetDisplay(ScreenPanel);
    Form2->SetVisible(false);
    // Twice the size, as far as the work area has room for the window.
    const TRect doubled =
        VideoSizeInWorkArea(2 * VideoWidth, 2 * VideoHeight, kDoubleSizeExtraHeight);
    const int doubleWidth = doubled.Right;
    const int doubleHeight = doubled.Bottom;
    Form1->SetClientWidth(doubleWidth < kDoubleSizeLeastWidth ? kDoubleSizeLeastWidth
                                                              : doubleWidth);
    Form1->SetClientHeight(doubleHeight + kDoubleSizeExtraHeight);
    ScreenPanel->SetWidth(doubleWidth);
    ScreenPanel->SetHeight(doubleHeight);
    FitVideoToScreenPanel();
    LayoutWindow();
}

void TForm1::Fullscreen1Click(TObject*)
{
    if (!ShowsVideo()) {
        CollapseScreenPanel();
        return;
    }
    // VideoWidth and VideoHeight are left as they are, so OsizeClick can bring the window back to
    // its size afterwards.
    MediaPlayer1->SetDisplay(Form2->ScreenPanel);
    Form2->SetVisible(true);
    // The whole screen, not the work area, so that the picture also covers a taskbar.
    const int screenWidth = Screen->Width();
    const int screenHeight = Screen->Height();
    Form2->ScreenPanel->SetWidth(screenWidth);
    Form2->ScreenPanel->SetHeight(screenHeight);
    Form2->SetLeft(0);
    Form2->SetTop(0);
    MediaPlayer1->SetDisplayRect({0, 0, screenWidth, screenHeight});
}

void TForm1::ScreenPanelDblClick(TObject* Sender)
{
    Fullscreen1Click(Sender);
}

void TForm1::FormResize(TObject*)
{
    // A video follows the window's new size. Sound has one size only, so any other is set back to
    // 261 by 57 and the window is centred again.
    if (ShowsVideo()) {
        FitVideoToScreenPanel();
    } else {
        CollapseScreenPanel();
        Form1->SetClientWidth(kSoundOnlyClientWidth);
        Form1->SetClientHeight(kSoundOnlyClientHeight);
        LayoutWindow();
    }
    // Needed for both layouts: the seek bar and the player's buttons do not follow the width by
    // themselves.
    TrackBar1->SetWidth(Panel5->ClientWidth());
    MediaPlayer1->SetWidth(Form1->ClientWidth());
}

void TForm1::FormCreate(TObject*)
{
    TRegistry registry;
    openStartupKey(registry);
    OpenDir = registry.ReadString("Open Dir");
    // Must run while the key is still open. The player exists by now because the constructor has
    // built the layout.
    RestoreSound(registry, *MediaPlayer1);
    registry.CloseKey();
}

void TForm1::FormShow(TObject*)
{
    // With the focus here, the arrow keys move the seek bar as soon as the window appears.
    TrackBar1->SetFocus();
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    OnResize = nullptr;
    TRegistry registry;
    openStartupKey(registry);
    registry.WriteString("Open Dir", OpenDir);
    StoreSound(registry, *MediaPlayer1);
    registry.CloseKey();
    leavePlace();
}

void TForm1::Close1Click(TObject*)
{
    Form1->Close();
}

void TForm1::FormDestroy(TObject*)
{
    SetWindowState(wsMinimized);
}

void TForm1::Associate1Click(TObject*)
{
    // Shown modally, so this window takes no input until that one is closed.
    AscMain->ShowModal();
}
