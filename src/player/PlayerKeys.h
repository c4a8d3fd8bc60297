#pragma once

#include "media/device/MediaDevice.h"
#include "ui/TOnScreenText.h"
#include "ui/TShiftState.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm1;
class TTimer;
class TMediaPlayer;
class TRegistry;
class Screenshots;

// What the keys that users of other players try first do here.
enum class PlayerAction {
    ToggleSubtitles,
    NextSubtitles,
    PreviousSubtitles,
    NextAudio,
    CycleDeinterlace,
    VolumeDown,
    VolumeUp,
    ToggleMute,
    ToggleFullScreen,
    LeaveFullScreen,
    OpenFile,
    CloseWindow,
    NextFile,
    PreviousFile,
    PreviousChapter,
    NextChapter,
    Screenshot,                 // the picture with its subtitles, as on screen
    ScreenshotWithoutSubtitles, // the picture alone
    SlowerByATenth,
    FasterByATenth,
    HalveSpeed,
    DoubleSpeed,
    NormalSpeed,
    AudioLater,
    AudioEarlier,
    SubtitlesLater,
    SubtitlesEarlier,
    LoopStretch,
    LoopFile,
};

// The action of a key press; nothing for keys the player's own handlers (the
// space bar) or the focused control (the seek bar's arrows) take.
std::optional<PlayerAction> ShortcutAction(unsigned short key, TShiftState shift, char typed);

// The short texts that say what changed: "Volume 45 %", "Muted",
// "Subtitles 2/3: eng", "Subtitles off", "Audio 2/2: jpn".
std::string SoundText(int percent, bool muted);
std::string TrackText(const std::string& kind, int index,
                      const std::vector<tarnview::media::MediaTrack>& tracks);
// "Deinterlace: auto", "Deinterlace: on", "Deinterlace: off".
std::string DeinterlaceText(tarnview::media::DeinterlaceMode mode);
// The speed an action of the speed keys leads to from |speed|: a tenth
// slower or faster, half, double, or 1; kept to hundredths, as it is shown,
// within the devices' range.
double NextSpeed(double speed, PlayerAction action);
// "Speed 1.50x".
std::string SpeedText(double speed);
// "Loop A 0:12.400": where a loop starts, in minutes, seconds and milliseconds.
std::string LoopStartText(int milliseconds);
// "Audio delay +200 ms", "Subtitle delay -100 ms", "Audio delay 0 ms".
std::string DelayText(const std::string& kind, int milliseconds);
// "Buffering 45 %": how full the read-ahead is while playing waits for it.
std::string BufferingText(int percent);
// Shown while an open waits for a web server.
inline constexpr const char* kOpeningText = "Opening\u2026";

// Volume and mute live in the open key beside the remembered folder; a value
// that is missing or damaged gives full volume, not muted.
void RestoreSound(const TRegistry& registry, TMediaPlayer& player);
void StoreSound(TRegistry& registry, const TMediaPlayer& player);

// The keys, the mouse wheel and the passing texts that the player adds to its
// windows: subtitles, audio tracks, deinterlacing, volume, full screen and the shortcuts of
// the File menu and of Close.
class PlayerKeys {
public:
    static constexpr int kVolumeStep = 5;
    static constexpr int kDelayStepMs = 100;
    static constexpr int kWheelNotch = 120;

    // A wait for the network shows once it has lasted this long, so that
    // the short waits after a seek show nothing; it then stays on screen,
    // shown again before the passing text would go.
    static constexpr int kBufferingDelayMs = 300;
    static constexpr int kBufferingRepeatMs = 1000;

    explicit PlayerKeys(TForm1& form);
    ~PlayerKeys();

    // OnShortCut of both windows.
    void KeyPressed(TObject* Sender, unsigned short Key, TShiftState Shift, char Typed,
                    bool& Handled);
    // OnMouseWheel of both video panels: a notch away from the user is louder.
    void WheelTurned(TObject* Sender, int WheelDelta, bool& Handled);
    // Sets the volume (0 to 100 %) and unmutes, as a desktop's volume slider does.
    void SetVolume(int percent);
    // Sets the open file's speed and shows it.
    void SetSpeed(double speed);
    // Loops every file played from now on, or stops, and shows it.
    void SetLoopFile(bool on);
    // OnBuffering of the media player.
    void BufferingChanged(TObject* Sender, int Percent);
    // "Opening…" over the video panel (in the menu bar when the sound bar
    // shows) for as long as an open waits for a web server.
    void OpeningChanged(bool waiting);

    // Shows a passing text over the picture, or beside the menus without one.
    void ShowText(const std::string& text) { show(text); }

    // The text showing now, empty when none is.
    std::string ShownText() const { return m_text.Text(); }

private:
    void run(PlayerAction action, TObject* sender);
    void changeVolume(int delta);
    void changeAudioDelay(int delta);
    void changeSubtitleDelay(int delta);
    void loopStretch();
    void showSound();
    void cycleSubtitles(int direction);
    void toggleSubtitles();
    void nextAudio();
    void cycleDeinterlace();
    void goToChapter(PlayerAction action);
    void takeScreenshot(bool withSubtitles);
    void showSubtitles();
    void show(const std::string& text);
    void showBuffering();
    void showOpening();

    TForm1& m_form;
    TOnScreenText m_text;
    std::unique_ptr<TTimer> m_bufferingTimer;
    std::unique_ptr<TTimer> m_openingTimer; // shows the text again before it would go
    std::unique_ptr<Screenshots> m_screenshots;
    int m_bufferingPercent = 100;
    int m_wheelRest = 0; // turns of less than a notch (touchpads) add up
};
