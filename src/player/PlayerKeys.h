#pragma once

#include "media/device/MediaDevice.h"
#include "ui/TOnScreenText.h"
#include "ui/TShiftState.h"

#include <optional>
#include <string>
#include <vector>

class TForm1;
class TMediaPlayer;
class TRegistry;

// What the keys that users of other players try first do here.
enum class PlayerAction {
    ToggleSubtitles,
    NextSubtitles,
    PreviousSubtitles,
    NextAudio,
    VolumeDown,
    VolumeUp,
    ToggleMute,
    ToggleFullScreen,
    LeaveFullScreen,
    OpenFile,
    CloseWindow,
};

// The action of a key press; nothing for keys the player's own handlers (the
// space bar) or the focused control (the seek bar's arrows) take.
std::optional<PlayerAction> ShortcutAction(unsigned short key, TShiftState shift, char typed);

// The short texts that say what changed: "Volume 45 %", "Muted",
// "Subtitles 2/3: eng", "Subtitles off", "Audio 2/2: jpn".
std::string SoundText(int percent, bool muted);
std::string TrackText(const std::string& kind, int index,
                      const std::vector<tarnview::media::MediaTrack>& tracks);

// Volume and mute live in the open key beside the remembered folder; a value
// that is missing or damaged gives full volume, not muted.
void RestoreSound(const TRegistry& registry, TMediaPlayer& player);
void StoreSound(TRegistry& registry, const TMediaPlayer& player);

// The keys, the mouse wheel and the passing texts that the player adds to its
// windows: subtitles, audio tracks, volume, full screen and the shortcuts of
// the File menu and of Close.
class PlayerKeys {
public:
    static constexpr int kVolumeStep = 5;
    static constexpr int kWheelNotch = 120;

    explicit PlayerKeys(TForm1& form) : m_form(form) {}

    // OnShortCut of both windows.
    void KeyPressed(TObject* Sender, unsigned short Key, TShiftState Shift, char Typed,
                    bool& Handled);
    // OnMouseWheel of both video panels: a notch away from the user is louder.
    void WheelTurned(TObject* Sender, int WheelDelta, bool& Handled);
    // Sets the volume (0 to 100 %) and unmutes, as a desktop's volume slider does.
    void SetVolume(int percent);

    // The text showing now, empty when none is.
    std::string ShownText() const { return m_text.Text(); }

private:
    void run(PlayerAction action, TObject* sender);
    void changeVolume(int delta);
    void showSound();
    void cycleSubtitles(int direction);
    void toggleSubtitles();
    void nextAudio();
    void showSubtitles();
    void show(const std::string& text);

    TForm1& m_form;
    TOnScreenText m_text;
    int m_wheelRest = 0; // turns of less than a notch (touchpads) add up
};
