#pragma once

#include "media/DeviceFactory.h"
#include "media/GuiCallQueue.h"
#include "media/MediaPlayerTypes.h"
#include "media/video/FrameMailbox.h"
#include "rtl/Types.h"
#include "ui/TWinControl.h"

#include <QPointer>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEventLoop;

namespace tarnview::media {
class MediaButtonBar;
class SubtitleSource;
class Transport;
struct VideoFrame;
} // namespace tarnview::media

// The media control: a bar of buttons and the device that plays one file.
//
// Commands (Open, Play, Pause, Stop, Next, Previous, Step, Back, Close and a
// Position write) return at once, the device carrying them out in order (a
// Position read gives the target of a seek at once), and raise
// Exception("No MCI device open") when no device is open (Close excepted).
// A command can ask for a completion notice: Notify, when set, decides it
// for the next command only; otherwise Play and a resuming Pause ask and
// every other command does not. Each notice asked for arrives exactly once,
// as OnNotify on the GUI thread after the command has returned, when the
// command has completed, failed or been cut short by a later one;
// NotifyValue tells which.
//
// A web address opens on a thread of its own while the event loop runs on
// (repaints, timers, close requests), since a server may keep it waiting;
// Open still returns only once the device is open, as for a file. Close, and
// the end of the application, break such a wait off: Open then raises the
// quiet EAbort. Meanwhile, one open at a time: a second Open, and every
// command that needs the device, raise EAbort too.
using TMPOpeningEvent = std::function<void(TObject* Sender, bool Waiting)>;

class TMediaPlayer : public TWinControl {
public:
    explicit TMediaPlayer(TWinControl* parent);
    ~TMediaPlayer() override;

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    TMPDeviceTypes DeviceType() const { return m_deviceType; }
    void SetDeviceType(TMPDeviceTypes deviceType) { m_deviceType = deviceType; }

    // Closes any open device, then opens FileName on the device its content
    // calls for; sets Frames to a tenth of Length. Raises the device's error.
    void Open();
    // Closes the open device, or breaks off an open that waits; nothing
    // happens when neither is under way.
    void Close();
    // Whether an open waits for a web server.
    bool Opening() const { return m_waitingOpen != nullptr; }
    // Plays from the current place, from the start when that is the end.
    void Play();
    // Pauses while playing, resumes while paused, does nothing otherwise.
    void Pause();
    void Stop();
    void Next();     // to the end of the media
    void Previous(); // to its start
    void Step();     // Frames frames forward; nothing without video
    void Back();     // Frames frames back; nothing without video

    // Milliseconds from the start; 0 while no device is open. A write seeks
    // exactly (clamped to the media) and leaves the device not playing.
    int Position() const;
    void SetPosition(int position);
    int Length() const;
    TMPModes Mode() const;
    // Stopped where a seek, a step or the end left it (not by Stop, a failure
    // or before playing): the picture and place stay, as when paused.
    bool HoldsPlace() const;
    TMPTimeFormats TimeFormat() const { return tfMilliseconds; }
    void SetTimeFormat(TMPTimeFormats) {}
    int Frames() const { return m_frameCount; }
    void SetFrames(int frames) { m_frameCount = frames; }
    // What the open device can do; empty while none is open.
    TMPDevCapsSet Capabilities() const;

    // The control the video is drawn into; it takes effect at once when a
    // device with video is open (the video then shows at its natural size at
    // the top-left corner), otherwise at the next Open.
    TWinControl* Display() const { return m_display; }
    void SetDisplay(TWinControl* display);
    // The room the video is drawn in, in Display: the picture fills it as far
    // as its display shape allows, centred, with black bars in the rest. Right
    // and Bottom both 0 mean the natural size. Only a device with video has one.
    TRect DisplayRect() const;
    void SetDisplayRect(const TRect& rect);

    bool Notify() const { return m_notifyRequest.value_or(false); }
    void SetNotify(bool notify) { m_notifyRequest = notify; }
    TMPNotifyValues NotifyValue() const { return m_notifyValue; }
    // The text of the last device error: from Open or from playing. A
    // connection to a web server lost for good while playing also shows it
    // in the application's error box.
    const std::string& ErrorMessage() const { return m_errorMessage; }

    TButtonSet VisibleButtons() const { return m_visibleButtons; }
    void SetVisibleButtons(TButtonSet buttons);
    bool AutoEnable() const { return m_autoEnable; }
    void SetAutoEnable(bool autoEnable);
    // With AutoEnable, the buttons whose action makes sense in the current mode.
    TButtonSet EnabledButtons() const;
    void SetEnabledButtons(TButtonSet buttons);

    // Beyond the classic control: the open file's tags and tracks, and the
    // sound's volume. Track indexes are those of the lists; -1 means none.
    tarnview::media::MediaTags Tags() const;
    // The open video's display size (its shape applied); 0 by 0 without video.
    tarnview::media::VideoSize NaturalSize() const;
    // The picture on screen (the one the device gave last); nullptr without
    // video. And the subtitles drawn over it; nullptr when none show.
    std::shared_ptr<const tarnview::media::VideoFrame> ShownFrame() const;
    std::shared_ptr<tarnview::media::SubtitleSource> ShownSubtitles() const;
    // The open file's chapters, by start; none while no device is open.
    std::vector<tarnview::media::MediaChapter> Chapters() const;
    std::vector<tarnview::media::MediaTrack> AudioTracks() const;
    int AudioTrack() const;
    void SetAudioTrack(int index);
    std::vector<tarnview::media::MediaTrack> SubtitleTracks() const;
    int SubtitleTrack() const;
    void SetSubtitleTrack(int index);
    // Hides or shows the chosen subtitle track without changing the choice.
    bool SubtitlesVisible() const { return m_subtitlesVisible; }
    void SetSubtitlesVisible(bool visible);
    // 0 to 100 percent, and mute; both last across files and apply to the
    // open device at once.
    int Volume() const { return m_volume; }
    void SetVolume(int percent);
    bool Muted() const { return m_muted; }
    void SetMuted(bool muted);
    // How fast the open file plays (1 without one), with the sound's pitch
    // kept; clamped to the device's range. Each file opens at 1.
    double Speed() const;
    void SetSpeed(double speed);
    // How many milliseconds later than the picture the sound and the
    // subtitles of the open file play (earlier when negative); 0 without a
    // file, and each file opens with none.
    int AudioDelay() const;
    void SetAudioDelay(int milliseconds);
    int SubtitleDelay() const;
    void SetSubtitleDelay(int milliseconds);
    // A stretch of the open file that plays over and over, and the start of
    // one still to be given its end (both none when a file opens); the
    // whole file again after its end, kept from file to file.
    std::optional<tarnview::media::LoopSpan> Loop() const;
    void SetLoop(std::optional<tarnview::media::LoopSpan> span);
    std::optional<int> LoopStart() const { return m_loopStart; }
    // The loop's start, marked before its end: the device readies the jump.
    void SetLoopStart(std::optional<int> milliseconds);
    bool LoopFile() const { return m_loopFile; }
    void SetLoopFile(bool on);

    // Which pictures of the open file are deinterlaced; every file opens in
    // DeinterlaceMode::Auto (only those flagged interlaced), whatever the one
    // before used.
    tarnview::media::DeinterlaceMode Deinterlace() const { return m_deinterlace; }
    void SetDeinterlace(tarnview::media::DeinterlaceMode mode);

    TNotifyEvent OnNotify;
    TMPBtnClick OnClick;
    // Media from a web server: playing waits while what it reads ahead
    // refills. Runs on the GUI thread as the figure changes, and with 100
    // when the wait ends, the device closing included.
    TMPBufferingEvent OnBuffering;
    // An open starts to wait for a web server (true), and the wait ends
    // (false), the open done, failed or broken off.
    TMPOpeningEvent OnOpening;
    // The figure OnBuffering gave last: 100 while playing does not wait.
    int BufferingPercent() const { return m_bufferingPercent; }

    // Which devices Open chooses from; DeviceFactory::standard() unless set.
    void setDeviceFactory(tarnview::media::DeviceFactory factory);

protected:
    void Resized() override;

private:
    struct OpenDevice;

    TMediaPlayer(TWinControl* parent, tarnview::media::MediaButtonBar* bar);

    tarnview::media::Transport& transport() const;
    tarnview::media::Result<std::unique_ptr<tarnview::media::MediaDevice>>
    openFromWeb(OpenDevice& open);
    std::optional<bool> takeNotifyRequest();
    bool videoOpen() const;
    void closeDevice();
    void applyVolume();
    void attachSurface();
    void showSubtitles();
    void placeSurface();
    void buttonClicked(TMPBtnType button);
    void runButtonAction(TMPBtnType button);
    TButtonSet buttonsForMode() const;
    void refreshButtons();
    void postNotice(TMPNotifyValues value);
    void bufferingChanged(int percent);

    tarnview::media::MediaButtonBar* m_bar = nullptr; // owned by the control's widget slot
    tarnview::media::DeviceFactory m_factory;
    std::string m_fileName;
    TMPDeviceTypes m_deviceType = dtAutoSelect;
    int m_frameCount = 0;
    std::optional<bool> m_notifyRequest;
    TMPNotifyValues m_notifyValue = nvSuccessful;
    std::string m_errorMessage;
    TButtonSet m_visibleButtons = kAllButtons;
    bool m_autoEnable = true;
    TButtonSet m_enabledButtons = kAllButtons;
    TWinControl* m_display = nullptr;
    bool m_subtitlesVisible = true;
    int m_volume = 100;
    bool m_muted = false;
    tarnview::media::DeinterlaceMode m_deinterlace = tarnview::media::DeinterlaceMode::Auto;
    std::optional<int> m_loopStart; // milliseconds
    bool m_loopFile = false;
    int m_bufferingPercent = 100;
    TRect m_displayRect;
    QEventLoop* m_waitingOpen = nullptr;        // the wait of an open from the web
    std::vector<TMPNotifyValues> m_heldNotices; // while it waits
    tarnview::media::GuiCallQueue m_notices;

    // The device sends its pictures here; the surface in Display shows them.
    tarnview::media::FrameMailbox m_pictures;
    QPointer<QWidget> m_surface; // a child of Display's widget, which may delete it first
    // Declared last: the device goes first, while everything it reports to lives.
    std::unique_ptr<OpenDevice> m_open;
};
