#pragma once

#include "media/device/MediaDevice.h"
#include "media/engine/InputInterrupt.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

namespace tarnview::media {

// The device's commands on their way from the controlling thread to the
// engine's command thread, which carries them out in order. Giving one never
// waits for the decoders: a seek records its target, which position() reads
// back at once, and replaces whatever was still waiting, since a seek undoes
// the effect of every command before it but a change of track or of
// deinterlacing.
//
// A newer command overtakes the one under way when it undoes what that one
// is doing: a seek overtakes any, a halt or a step overtakes play. The one
// under way then stops where it is, and a read it waits in breaks off (the
// input's interrupt), as every read does once the queue shuts down.
//
// Threads: push() and the pending...() reads come from the controlling thread
// (any thread may read); next(), overtaken() and resumeReads() from the
// command thread.
class CommandQueue {
public:
    struct Play {
        std::uint64_t haltsSeen = 0; // a halt given after it keeps it from starting
    };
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
    // Deinterlaces from now on as |mode| says; like a change of track, it
    // keeps the place and playing, and no seek undoes it.
    struct Deinterlace {
        DeinterlaceMode mode = DeinterlaceMode::Auto;
    };
    // Plays at another speed from the same place, as SelectAudio does; a
    // newer one replaces one still waiting.
    struct SetSpeed {
        double speed = 1.0;
    };
    // Plays the sound this much later than the picture, as SetSpeed does.
    struct SetAudioDelay {
        Milliseconds delay{};
    };
    using Command =
        std::variant<Play, Halt, Seek, Step, SelectAudio, Deinterlace, SetSpeed, SetAudioDelay>;

    // |reads| breaks off the reads of the media the commands act on.
    explicit CommandQueue(InputInterrupt& reads);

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
    // Whether the command under way is no longer wanted: a newer one
    // overtakes it, or the queue shuts down.
    bool overtaken() const;
    // The workers have parked, which may have broken off their reads: reads
    // break off again only for what overtakes the command under way.
    void resumeReads();

    void shutdown();

private:
    bool overtakenLocked() const;
    // Lets reads go on, or breaks them off after a grace for a newer command
    // and at once for a shut-down queue.
    void armReadsLocked();

    InputInterrupt& m_reads;

    mutable std::mutex m_mutex; // leaf lock
    mutable std::condition_variable m_changed;
    std::deque<Command> m_waiting;        // guarded by m_mutex
    bool m_busy = false;                  // guarded by m_mutex: a command is under way
    Command m_current;                    // guarded by m_mutex: the one under way, if busy
    std::optional<Milliseconds> m_target; // guarded by m_mutex: see pendingTarget()
    bool m_leavesPlaying = false;         // guarded by m_mutex: see pendingPlaying()
    bool m_shutdown = false;              // guarded by m_mutex
};

} // namespace tarnview::media
