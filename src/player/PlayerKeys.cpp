/*
 * Turns key presses and wheel turns into player actions and shows the outcome as a short text. A
 * key is first mapped to an action by a function without state, then run carries it out on the
 * main form or its player. After most changes the text is made from what the player reports back,
 * not from what was asked of it. Buffering and opening texts come by another way: the player's
 * progress drives two timers that show them again while the wait lasts.
 */
#include "player/PlayerKeys.h"

#include "media/TMediaPlayer.h"
#include "player/Chapters.h"
#include "player/FullPanel.h"
#include "player/Screenshots.h"
#include "player/TarnviewMain.h"
#include "registry/TRegistry.h"
#include "ui/TMainMenu.h"
#include "ui/TPanel.h"
#include "ui/TTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

using tarnview::media::DeinterlaceMode;
using tarnview::media::MediaTrack;

namespace {

constexpr unsigned short kBackspaceKey = 8;
constexpr unsigned short kEscapeKey = 27;
constexpr unsigned short kF11Key = 122;
constexpr int kFullVolume = 100;

struct TypedShortcut {
    char typed;
    PlayerAction action;
};

// As mpv's users know them.
constexpr TypedShortcut kTypedShortcuts[] = {
    {'v', PlayerAction::ToggleSubtitles},
    {'j', PlayerAction::NextSubtitles},
    {'J', PlayerAction::PreviousSubtitles},
    {'#', PlayerAction::NextAudio},
    {'d', PlayerAction::CycleDeinterlace},
    {'9', PlayerAction::VolumeDown},
    {'/', PlayerAction::VolumeDown},
    {'0', PlayerAction::VolumeUp},
    {'*', PlayerAction::VolumeUp},
    {'m', PlayerAction::ToggleMute},
    {'f', PlayerAction::ToggleFullScreen},
    {'>', PlayerAction::NextFile},
    {'<', PlayerAction::PreviousFile},
    {'!', PlayerAction::PreviousChapter},
    {'@', PlayerAction::NextChapter},
    {'s', PlayerAction::Screenshot},
    {'S', PlayerAction::ScreenshotWithoutSubtitles},
    {'[', PlayerAction::SlowerByATenth},
    {']', PlayerAction::FasterByATenth},
    {'{', PlayerAction::HalveSpeed},
    {'}', PlayerAction::DoubleSpeed},
    {'z', PlayerAction::SubtitlesEarlier},
    {'x', PlayerAction::SubtitlesLater},
    {'l', PlayerAction::LoopStretch},
    {'L', PlayerAction::LoopFile},
};

// Both the start of the buffering text and the mark by which BufferingChanged recognises it on
// screen, so the two can't drift apart.
constexpr std::string_view kBufferingWord = "Buffering ";

// The names the settings are stored under: with a changed name, values stored earlier are no
// longer found.
const char* const kVolumeValue = "Volume";
const char* const kMutedValue = "Muted";

} // namespace

// Looks at two views of the same press: key, the code of the key, for Ctrl+letter and the special
// keys, and typed, the character it produced, for the rest. Typed characters are compared with
// their case, so "j" and "J" step through the subtitles in opposite directions.
std::optional<PlayerAction> ShortcutAction(unsigned short key, TShiftState shift, char typed)
{
    if (shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
        if (key == 'O')
            return PlayerAction::OpenFile;
        if (key == 'Q')
            return PlayerAction::CloseWindow;
        // Ctrl++ with or without Shift (on the "=" key), and on the keypad.
        if (typed == '+' || typed == '=')
            return PlayerAction::AudioLater;
        if (typed == '-')
            return PlayerAction::AudioEarlier;
        // Ends here for other Ctrl presses, so that Ctrl+S, say, is not taken for a plain "s" in
        // the table.
        return std::nullopt;
    }
    // Ctrl and Alt held together skip the block above and are turned away here.
    if (shift.Contains(ssAlt) || shift.Contains(ssCtrl))
        return std::nullopt; // Alt+letter opens the menus
    if (key == kF11Key)
        return PlayerAction::ToggleFullScreen;
    if (key == kEscapeKey)
        return PlayerAction::LeaveFullScreen;
    if (key == kBackspaceKey)
        return PlayerAction::NormalSpeed;
    for (const auto& shortcut : kTypedShortcuts) {
        if (shortcut.typed == typed)
            return shortcut.action;
    }
    return std::nullopt;
}

// Muting hides the figure but not the volume itself, which the player keeps.
std::string SoundText(int percent, bool muted)
{
    return muted ? "Muted" : "Volume " + std::to_string(percent) + " %";
}

std::string DeinterlaceText(DeinterlaceMode mode)
{
    switch (mode) {
    case DeinterlaceMode::On:
        return "Deinterlace: on";
    case DeinterlaceMode::Off:
        return "Deinterlace: off";
    case DeinterlaceMode::Auto:
        break;
    }
    return "Deinterlace: auto";
}

// The steps multiply, so one down and one up don't cancel out: 1.00 goes to 0.90 and then to 0.99.
// Actions without a case of their own, NormalSpeed among them, give 1.0.
double NextSpeed(double speed, PlayerAction action)
{
    switch (action) {
    case PlayerAction::SlowerByATenth:
        speed *= 0.9;
        break;
    case PlayerAction::FasterByATenth:
        speed *= 1.1;
        break;
    case PlayerAction::HalveSpeed:
        speed /= 2;
        break;
    case PlayerAction::DoubleSpeed:
        speed *= 2;
        break;
    default:
        speed = 1.0;
        break;
    }
    // Rounded to hundredths, the precision SpeedText shows, so the speed in use and the one on
    // screen agree: 1.21 * 1.1 = 1.331 becomes 1.33. The limits are applied last.
    return std::clamp(std::round(speed * 100) / 100, tarnview::media::kSlowestSpeed,
                      tarnview::media::kFastestSpeed);
}

std::string SpeedText(double speed)
{
    char text[32];
    std::snprintf(text, sizeof text, "Speed %.2fx", speed);
    return text;
}

// Minutes are not split into hours: 83456 ms gives "Loop A 1:23.456", and 3723004 ms gives "Loop A
// 62:03.004".
std::string LoopStartText(int milliseconds)
{
    const int seconds = milliseconds / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "Loop A %d:%02d.%03d", seconds / 60, seconds % 60,
                  milliseconds % 1000);
    return text;
}

// A negative number brings its own minus and zero gets no sign: "+100 ms", "-100 ms", "0 ms".
std::string DelayText(const std::string& kind, int milliseconds)
{
    return kind + " delay " + (milliseconds > 0 ? "+" : "") + std::to_string(milliseconds) + " ms";
}

std::string BufferingText(int percent)
{
    return std::string(kBufferingWord) + std::to_string(percent) + " %";
}

// An index outside the list, such as the -1 used for no track, reads as "off". Index 1 of three
// tracks gives "2/3", followed by the language or, without one, the title.
std::string TrackText(const std::string& kind, int index, const std::vector<MediaTrack>& tracks)
{
    if (index < 0 || index >= static_cast<int>(tracks.size()))
        return kind + " off";
    std::string text = kind + " " + std::to_string(index + 1) + "/" + std::to_string(tracks.size());
    const MediaTrack& track = tracks[static_cast<std::size_t>(index)];
    const std::string& name = track.language.empty() ? track.title : track.language;
    return name.empty() ? text : text + ": " + name;
}

void RestoreSound(const TRegistry& registry, TMediaPlayer& player)
{
    const auto volume = registry.ReadNumber(kVolumeValue);
    // A missing volume and one above 100 both give full volume; a stored 250 is not used.
    player.SetVolume(volume && *volume <= kFullVolume ? static_cast<int>(*volume) : kFullVolume);
    // A missing value doesn't equal 1, so the sound starts unmuted.
    player.SetMuted(registry.ReadNumber(kMutedValue) == 1u);
}

void StoreSound(TRegistry& registry, const TMediaPlayer& player)
{
    registry.WriteNumber(kVolumeValue, static_cast<std::uint32_t>(player.Volume()));
    registry.WriteNumber(kMutedValue, player.Muted() ? 1u : 0u);
}

void PlayerKeys::KeyPressed(TObject* Sender, unsigned short Key, TShiftState Shift, char Typed,
                            bool& Handled)
{
    // Handled is left as it was when no action is run, so the press remains free for other uses.
    const auto action = ShortcutAction(Key, Shift, Typed);
    // Esc belongs to whatever else uses it, unless it ends full screen.
    if (!action || (action == PlayerAction::LeaveFullScreen && !Form2->Visible()))
        return;
    Handled = true;
    run(*action, Sender);
}

// Fine wheels and touchpads send parts of a notch, which are added up until a whole one is
// reached. Two halves change the volume once, on the second. Each event counts as handled, even
// one that changes nothing yet.
void PlayerKeys::WheelTurned(TObject*, int WheelDelta, bool& Handled)
{
    Handled = true;
    m_wheelRest += WheelDelta;
    // Division rounds towards zero, so both directions need a full notch, and the rest kept below
    // has the sign of the turn.
    const int notches = m_wheelRest / kWheelNotch;
    if (notches == 0)
        return;
    m_wheelRest -= notches * kWheelNotch;
    changeVolume(notches * kVolumeStep);
}

void PlayerKeys::SetVolume(int percent)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    // Setting a volume ends muting, as changing it by key or wheel does; otherwise the new level
    // would not be heard.
    player.SetMuted(false);
    player.SetVolume(percent);
    showSound();
}

void PlayerKeys::run(PlayerAction action, TObject* sender)
{
    switch (action) {
    case PlayerAction::ToggleSubtitles:
        return toggleSubtitles();
    case PlayerAction::NextSubtitles:
        return cycleSubtitles(1);
    case PlayerAction::PreviousSubtitles:
        return cycleSubtitles(-1);
    case PlayerAction::NextAudio:
        return nextAudio();
    case PlayerAction::CycleDeinterlace:
        return cycleDeinterlace();
    case PlayerAction::VolumeDown:
        return changeVolume(-kVolumeStep);
    case PlayerAction::VolumeUp:
        return changeVolume(kVolumeStep);
    case PlayerAction::ToggleMute:
        m_form.MediaPlayer1->SetMuted(!m_form.MediaPlayer1->Muted());
        return showSound();
    case PlayerAction::ToggleFullScreen:
        // As a double click on the picture does, in either window.
        return Form2->Visible() ? m_form.OsizeClick(sender) : m_form.ScreenPanelDblClick(sender);
    // KeyPressed lets this through while the full-screen window shows, so there is no second check
    // here.
    case PlayerAction::LeaveFullScreen:
        return m_form.OsizeClick(sender);
    case PlayerAction::OpenFile:
        // The chosen file is laid out in the main window.
        if (Form2->Visible())
            m_form.OsizeClick(sender);
        return m_form.Open1Click(sender);
    case PlayerAction::CloseWindow:
        return m_form.Close1Click(sender);
    case PlayerAction::NextFile:
        return m_form.OpenNeighbour(1);
    case PlayerAction::PreviousFile:
        return m_form.OpenNeighbour(-1);
    case PlayerAction::PreviousChapter:
    case PlayerAction::NextChapter:
        return goToChapter(action);
    case PlayerAction::Screenshot:
        return takeScreenshot(true);
    case PlayerAction::ScreenshotWithoutSubtitles:
        return takeScreenshot(false);
    case PlayerAction::SlowerByATenth:
    case PlayerAction::FasterByATenth:
    case PlayerAction::HalveSpeed:
    case PlayerAction::DoubleSpeed:
    case PlayerAction::NormalSpeed:
        // Starts from the speed the player has now, so repeated presses build on each other.
        return SetSpeed(NextSpeed(m_form.MediaPlayer1->Speed(), action));
    case PlayerAction::AudioLater:
        return changeAudioDelay(kDelayStepMs);
    case PlayerAction::AudioEarlier:
        return changeAudioDelay(-kDelayStepMs);
    case PlayerAction::SubtitlesLater:
        return changeSubtitleDelay(kDelayStepMs);
    case PlayerAction::SubtitlesEarlier:
        return changeSubtitleDelay(-kDelayStepMs);
    case PlayerAction::LoopStretch:
        return loopStretch();
    case PlayerAction::LoopFile:
        return SetLoopFile(!m_form.MediaPlayer1->LoopFile());
    }
}

// The first press marks A at the place on screen, the second marks B there
// and loops (A and B in either order), the third clears the loop.
void PlayerKeys::loopStretch()
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    const int place = player.Position();
    // The player holds the state between presses: a loop means the next press clears, a start
    // without a loop means A is marked, and neither means nothing is begun. This branch serves the
    // first and the last of these.
    if (player.Loop() || !player.LoopStart()) {
        // Must be read before SetLoop below, which removes the loop it asks about.
        const bool clearing = player.Loop().has_value();
        player.SetLoop(std::nullopt);
        player.SetLoopStart(clearing ? std::nullopt : std::optional<int>(place));
        return show(clearing ? "Loop cleared" : LoopStartText(place));
    }
    const int start = *player.LoopStart();
    // A is used up by now. Left in place, it would outlive the loop and make a later press set B
    // instead of A.
    player.SetLoopStart(std::nullopt);
    // With A at 90000 and B at 30000 the span runs from 30000 to 90000.
    player.SetLoop(
        tarnview::media::LoopSpan{tarnview::media::Milliseconds{std::min(start, place)},
                                  tarnview::media::Milliseconds{std::max(start, place)}});
    // Asks the player again: if it holds no loop after the call, the text says so.
    show(player.Loop() ? "Loop A-B" : "Loop cleared");
}

void PlayerKeys::SetLoopFile(bool on)
{
    m_form.MediaPlayer1->SetLoopFile(on);
    show(on ? "Loop file: on" : "Loop file: off");
}

void PlayerKeys::changeAudioDelay(int delta)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    player.SetAudioDelay(player.AudioDelay() + delta);
    // Reads the delay back, so the text gives the value the player holds even if it differs from
    // the sum asked for.
    show(DelayText("Audio", player.AudioDelay()));
}

void PlayerKeys::changeSubtitleDelay(int delta)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    player.SetSubtitleDelay(player.SubtitleDelay() + delta);
    show(DelayText("Subtitle", player.SubtitleDelay()));
}

void PlayerKeys::SetSpeed(double speed)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    player.SetSpeed(speed);
    show(SpeedText(player.Speed()));
}

// The timers have no owner among the forms; this object holds them, and their handlers call back
// into it. Both start switched off. The buffering timer gets its interval when a wait begins,
// because it first serves as a delay and then as a repeat, while the opening timer just repeats.
PlayerKeys::PlayerKeys(TForm1& form)
    : m_form(form), m_bufferingTimer(std::make_unique<TTimer>(nullptr)),
      m_openingTimer(std::make_unique<TTimer>(nullptr)),
      m_screenshots(std::make_unique<Screenshots>([this](const std::string& text) { show(text); }))
{
    m_bufferingTimer->SetEnabled(false);
    m_bufferingTimer->OnTimer = [this](TObject*) { showBuffering(); };
    m_openingTimer->SetEnabled(false);
    m_openingTimer->SetInterval(kBufferingRepeatMs);
    m_openingTimer->OnTimer = [this](TObject*) { showOpening(); };
}

PlayerKeys::~PlayerKeys() = default;

// A wait is announced after a delay, so short ones pass unseen. With reports of 100, 0, 40, 60 and
// 100, the 0 starts the delay; 40, arriving before it ends, is merely stored; 60, arriving after
// it, is shown at once; the last 100 stops the timer.
void PlayerKeys::BufferingChanged(TObject*, int Percent)
{
    // Taken before the new figure overwrites the old one, to tell the start of a wait from its
    // progress.
    const bool wasWaiting = m_bufferingPercent < 100;
    m_bufferingPercent = Percent;
    if (Percent >= 100) {
        m_bufferingTimer->SetEnabled(false);
        // Another text, such as a volume, may have replaced the buffering one since; that one
        // stays.
        if (m_text.Text().starts_with(kBufferingWord))
            m_text.Hide();
        return;
    }
    if (!wasWaiting) {
        m_bufferingTimer->SetInterval(kBufferingDelayMs);
        m_bufferingTimer->SetEnabled(true);
    } else if (m_bufferingTimer->Interval() == kBufferingRepeatMs) {
        showBuffering(); // showing already: the new figure at once
    }
}

// Unlike buffering, an open that waits shows its text at once. When the wait ends, the text is
// hidden if it is still the one on screen.
void PlayerKeys::OpeningChanged(bool waiting)
{
    m_openingTimer->SetEnabled(waiting);
    if (waiting)
        showOpening();
    else if (m_text.Text() == kOpeningText)
        m_text.Hide();
}

// No device is open while the open waits: the video panel shows the text
// while the window has room for it from the media before.
void PlayerKeys::showOpening()
{
    if (m_form.ScreenPanel->Height() > 0)
        m_text.ShowOver(m_form.ScreenPanel, kOpeningText);
    else
        m_text.ShowInMenuBar(m_form.MainMenu1, kOpeningText);
}

void PlayerKeys::showBuffering()
{
    // Ends the delay phase on the first tick; later ticks and calls set the same interval again.
    m_bufferingTimer->SetInterval(kBufferingRepeatMs);
    show(BufferingText(m_bufferingPercent));
}

void PlayerKeys::changeVolume(int delta)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    player.SetMuted(false);
    // The sum is not limited here; the text then shows the volume the player reports.
    player.SetVolume(player.Volume() + delta);
    showSound();
}

void PlayerKeys::showSound()
{
    show(SoundText(m_form.MediaPlayer1->Volume(), m_form.MediaPlayer1->Muted()));
}

// Through every track and "off", in either direction; a chosen track shows.
void PlayerKeys::cycleSubtitles(int direction)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    const int count = static_cast<int>(player.SubtitleTracks().size());
    const int positions = count + 1; // "off" is the position before the first track
    // Shifted up by one so that "off" is 0, wrapped, then shifted back. With two tracks, back from
    // "off" gives (-1 + 1 - 1 + 3) % 3 - 1 = 1, the last track, and on from track 1 gives 6 % 3 -
    // 1 = -1, "off". Adding positions keeps the left side from going negative, where % would give
    // a negative rest. Without tracks the result is -1.
    const int next = (player.SubtitleTrack() + 1 + direction + positions) % positions - 1;
    player.SetSubtitleTrack(next);
    player.SetSubtitlesVisible(true);
    showSubtitles();
}

void PlayerKeys::toggleSubtitles()
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    // The chosen track is left alone, so showing the subtitles again brings back the same one.
    player.SetSubtitlesVisible(!player.SubtitlesVisible());
    showSubtitles();
}

void PlayerKeys::showSubtitles()
{
    const TMediaPlayer& player = *m_form.MediaPlayer1;
    // Hidden subtitles are passed as -1 and read "off", just like no track chosen.
    show(TrackText("Subtitles", player.SubtitlesVisible() ? player.SubtitleTrack() : -1,
                   player.SubtitleTracks()));
}

void PlayerKeys::nextAudio()
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    const auto tracks = player.AudioTracks();
    // Without this the remainder below would divide by zero.
    if (tracks.empty())
        return;
    // There is no "off" for sound: of three tracks, the last leads to 3 % 3 = 0, the first. No
    // track, -1, leads there too.
    const int next = (player.AudioTrack() + 1) % static_cast<int>(tracks.size());
    player.SetAudioTrack(next);
    show(TrackText("Audio", player.AudioTrack(), tracks));
}

// From the default, first to every picture (for a film that combs though no
// picture says it is interlaced), then to none (for one that says so wrongly).
void PlayerKeys::cycleDeinterlace()
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    switch (player.Deinterlace()) {
    case DeinterlaceMode::Auto:
        player.SetDeinterlace(DeinterlaceMode::On);
        break;
    case DeinterlaceMode::On:
        player.SetDeinterlace(DeinterlaceMode::Off);
        break;
    case DeinterlaceMode::Off:
        player.SetDeinterlace(DeinterlaceMode::Auto);
        break;
    }
    show(DeinterlaceText(player.Deinterlace()));
}

// An exact seek to the chapter's start that keeps playing if it played.
void PlayerKeys::goToChapter(PlayerAction action)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    const auto chapters = player.Chapters();
    const tarnview::media::Milliseconds position{player.Position()};
    const auto chapter = action == PlayerAction::NextChapter ? NextChapter(chapters, position)
                                                             : PreviousChapter(chapters, position);
    // With nowhere to go, playback is left untouched and no text appears.
    if (!chapter)
        return;
    // Noted before the seek, as the mode afterwards need not tell whether it was playing.
    const bool wasPlaying = player.Mode() == mpPlaying;
    player.SetPosition(static_cast<int>(chapters[*chapter].start.count()));
    if (wasPlaying)
        player.Play();
    show(ChapterText(*chapter, chapters));
}

// The frame on screen, converted and written on the screenshots' thread.
void PlayerKeys::takeScreenshot(bool withSubtitles)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    auto frame = player.ShownFrame();
    // A frame alone is not enough: the form must be showing video as well.
    if (!frame || !m_form.ShowsVideo())
        return show("No picture to save");
    // The frame is handed over, and null stands for a picture without subtitles.
    m_screenshots->Take(std::move(frame), withSubtitles ? player.ShownSubtitles() : nullptr,
                        player.FileName());
}

// Over the picture while one shows; otherwise in the menu bar's free corner,
// the one place of the sound bar that no control of the window takes.
void PlayerKeys::show(const std::string& text)
{
    TMediaPlayer& player = *m_form.MediaPlayer1;
    // ShowsVideo alone doesn't settle it, since the text needs a display to lie over.
    if (m_form.ShowsVideo() && player.Display())
        m_text.ShowOver(player.Display(), text);
    else
        m_text.ShowInMenuBar(m_form.MainMenu1, text);
}
