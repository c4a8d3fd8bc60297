#pragma once

#include "media/device/MediaDevice.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

namespace tarnview::media {

// The device's commands on their way from the controlling thread to the
// engine's command thread, which carries them out in order. Giving one never
// waits for the decoders: a seek records its target, which position() reads
// back at once, and replaces whatever was still waiting, since a seek undoes
// the effect of every command before it but a change of track.
//
// Threads: push() and the pending...() reads come from the controlling thread
// (any thread may read); next() and seekWaiting() from the command thread.
class CommandQueue {
public:
    struct Play {};
    struct Halt {
        bool wasPlaying = false; // the clock was stopped when the halt was given
    };
    struct Seek {
        Milliseconds target; // clamped to the media as far as its length is known
    };
    struct Step {
        int frames = 0;
    };
    // Plays another audio track from the same place; playing or not, the
    // device goes on as it was, and no seek undoes it.
    struct SelectAudio {
        int track = 0;
    };
    using Command = std::variant<Play, Halt, Seek, Step, SelectAudio>;

    void push(Command command);
    // The target of the latest seek while commands are still being carried
    // out; none once the command thread has caught up.
    std::optional<Milliseconds> pendingTarget() const;
    // Whether the commands given leave the device playing; none once the
    // command thread has caught up (the device's own state tells then).
    std::optional<bool> pendingPlaying() const;
    // Playing ended on its own (the end of the media, a failure): the
    // commands given no longer leave the device playing, unless one waits.
    void playingEnded();
    // Waits up to |timeout| for the command thread to catch up.
    bool waitUntilCarriedOut(Milliseconds timeout) const;

    // Command thread. The next command, once the one before is carried out;
    // none once shut down.
    std::optional<Command> next();
    // Whether a seek is waiting: the one under way may stop at the latest
    // picture decoded, or a command has stopped the thread.
    bool seekWaiting() const;

    void shutdown();

private:
    mutable std::mutex m_mutex; // leaf lock
    mutable std::condition_variable m_changed;
    std::deque<Command> m_waiting;        // guarded by m_mutex
    bool m_busy = false;                  // guarded by m_mutex: a command is under way
    std::optional<Milliseconds> m_target; // guarded by m_mutex: see pendingTarget()
    bool m_leavesPlaying = false;         // guarded by m_mutex: see pendingPlaying()
    bool m_shutdown = false;              // guarded by m_mutex
};

} // namespace tarnview::media
