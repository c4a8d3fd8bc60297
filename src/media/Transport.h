#pragma once

#include "media/device/MediaDevice.h"
#include "media/MediaPlayerTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tarnview::media {

// A command's wish about a completion notice: what Notify was set to just
// before it, or nothing for the command's own default.
using NoticeRequest = std::optional<bool>;

// The playback modes of one open device and the completion notices of the
// commands that drive it. Commands are synchronous; only a Play runs on and
// ends later: at the end of the media, by a device failure, or cut short by
// the next command. Every notice that a command asked for is posted exactly
// once, with how the command ended.
class Transport {
public:
    // notice: a command that asked for a completion notice ended this way; the
    // media control delivers it later, never inside the command. modeChanged:
    // the mode may have changed (the control bar's enabled buttons follow it).
    Transport(std::unique_ptr<MediaDevice> device,
              std::function<void(TMPNotifyValues value)> notice,
              std::function<void()> modeChanged);
    // Closing the device aborts a Play that is still running.
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    MediaDevice& device() { return *m_device; }
    const MediaDevice& device() const { return *m_device; }
    TMPModes mode() const;
    // Stopped where a seek, a step or the end of the media left it, rather
    // than by Stop, a failure or before the first Play.
    bool holdsPlace() const;

    // From the current place, or from the start when the place is the end.
    void play(NoticeRequest request);
    // Pauses while playing, resumes while paused, does nothing otherwise.
    void pause(NoticeRequest request);
    void stop(NoticeRequest request);
    // Exact, clamped to the media; leaves the device not playing.
    void seek(Milliseconds target, NoticeRequest request);
    // Moves frames forward (positive) or back; nothing without video.
    void step(int frames, NoticeRequest request);

    // Reports from the device's threads, delivered on the GUI thread. A report
    // that a later command has overtaken (the device plays again) is ignored.
    void reachedEnd();
    void failed();

private:
    struct Stopped {};
    // Stopped at the end, by playing there or by a seek to it: Play rewinds.
    struct Ended {};
    // Stopped on the frame a seek or a step moved to.
    struct Holding {};
    struct Playing {
        bool noticeWanted = false;
    };
    struct Paused {};
    using State = std::variant<Stopped, Ended, Holding, Playing, Paused>;

    // The one place the state changes: a running Play's notice ends as given.
    void enter(State next, TMPNotifyValues runningPlayEnds);
    void completed(NoticeRequest request, bool asksByDefault);
    bool atEnd() const;
    bool isPlaying() const { return std::holds_alternative<Playing>(m_state); }
    State stoppedAt(Milliseconds place) const;

    std::unique_ptr<MediaDevice> m_device;
    std::function<void(TMPNotifyValues value)> m_notice;
    std::function<void()> m_modeChanged;
    State m_state = Stopped{};
};

} // namespace tarnview::media
