#pragma once

#include "media/audio/AudioOutput.h"
#include "media/audio/PlaybackClock.h"
#include "media/audio/ThreadGate.h"
#include "media/device/MediaDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnview::media {

// What every clock-driven device does the same way: the place (the clock
// while playing, the stored place while not), starting and halting, the end
// of the media once every stream the device plays has finished, and worker
// threads that report a throw as a failure instead of ending the program.
//
// Threads: the device's controlling thread calls the commands (start, stop,
// setPlace, park, shutdown); its workers call finishStream and fail, and run
// inside the guard of startWorker; position() and playing() read from any.
// The listener is told on the worker that ends playing.
class ClockedPlayback {
public:
    // |device| gives the length the place is held within.
    ClockedPlayback(const MediaDevice& device, DeviceListener& listener,
                    std::filesystem::path path);
    ClockedPlayback(const ClockedPlayback&) = delete;
    ClockedPlayback& operator=(const ClockedPlayback&) = delete;

    // The output that DeviceOptions ask for, made once the device has its ring.
    static AudioOutput::Opener outputFor(DeviceOptions options);
    ClockedPlayback(ClockedPlayback&&) = delete;
    ~ClockedPlayback();

    // Controlling thread, once. Opens the output for |ring| on a thread of its
    // own: a sound server or an ALSA probe can take a tenth of a second, which
    // the first picture need not wait for. start() waits for it.
    void openOutput(const AudioOutput::Opener& open, AudioRing& ring);
    // Controlling thread. Waits for the output being opened, for at most
    // kOutputOpenLimit from when opening began: then the silent output takes
    // over, with a line on standard error, and the opening is left to end
    // alone. False, with nothing changed, once |abandoned| (polled) answers
    // true first; true at once with no opening under way.
    bool awaitOutput(const std::function<bool()>& abandoned);
    static constexpr std::chrono::seconds kOutputOpenLimit{2};
    // Any thread; kept for an output still opening.
    void setVolume(Volume volume);

    PlaybackClock& clock() { return m_clock; }
    const PlaybackClock& clock() const { return m_clock; }
    ThreadGate& gate() { return m_gate; }

    Milliseconds position() const;
    bool playing() const { return m_playing.load(); }
    // The place while not playing.
    Milliseconds place() const { return Milliseconds{m_place.load()}; }
    void setPlace(Milliseconds place) { m_place = place.count(); }

    // Controlling thread, workers parked. Plays from |from| until each of the
    // streams in |streams| (bits of the device's choosing) has finished; the
    // clock stands still until |holdUntil| when given. False, starting
    // nothing, once halt() was called after halts() read |haltsSeen|: a play
    // given before a halt never starts after it.
    bool start(PlaybackClock::Microseconds from, unsigned streams,
               std::optional<PlaybackClock::SteadyTime> holdUntil = {},
               std::optional<std::uint64_t> haltsSeen = {});
    // Any thread. Stops the clock and keeps its place; true when it was
    // playing. The workers are still to be parked; the clock stands still
    // from now on.
    bool stop();
    // stop() for a halt the user gave, which plays given before it yield to.
    bool halt();
    std::uint64_t halts() const;
    // play() at the end: the end is reported at once.
    void reportEndNow() { m_listener.deviceReachedEnd(); }
    // Starts a worker that runs |step| while the gate is open.
    void startWorker(std::function<void()> step);
    // Ends the workers: |wakeWorkers| releases those blocked outside the gate.
    void shutdown(const std::function<void()>& wakeWorkers);

    // Workers. |stream| has played to its end; the last one ends playing.
    void finishStream(unsigned stream);
    // Playing had to stop: the place stays where the clock stands.
    void fail(MediaError error);

private:
    // After playing stopped on a worker: nothing more is taken or played.
    void parkFromWorker();
    // Any thread: the output, if open, stops taking samples.
    void pauseOutput();

    // An output on its way from the thread that opens it, which may outlive
    // the device: an opening that never ends is left behind.
    struct OutputOpening {
        std::mutex mutex;
        std::condition_variable done;
        std::unique_ptr<AudioOutput> output; // guarded by mutex
        bool begun = false;                  // guarded by mutex: the opener runs
        bool finished = false;               // guarded by mutex
        bool abandoned = false;              // guarded by mutex: the output is no longer wanted
    };

    const MediaDevice& m_device;
    DeviceListener& m_listener;
    const std::filesystem::path m_path;
    PlaybackClock m_clock;
    ThreadGate m_gate;
    std::shared_ptr<OutputOpening> m_opening; // controlling thread; none once settled
    std::chrono::steady_clock::time_point m_openingGivenUpAt; // controlling thread
    AudioRing* m_ring = nullptr;                              // the output's, once opening
    std::mutex m_outputMutex;                                 // guards the two below
    std::unique_ptr<AudioOutput> m_output; // none while opening, or when the opener made none
    std::optional<Volume> m_volume;        // the last one asked for

    std::atomic<bool> m_playing = false;
    std::atomic<int64_t> m_place = 0; // milliseconds; see place()

    mutable std::mutex m_endMutex; // ends playing, by command or by worker; only the clock inside
    unsigned m_streams = 0;  // guarded by m_endMutex: those playing
    unsigned m_finished = 0; // guarded by m_endMutex: those played to their end
    std::uint64_t m_halts = 0; // guarded by m_endMutex: see halt()

    // Last: started once everything above exists, joined first.
    std::vector<std::jthread> m_workers;
};

} // namespace tarnview::media
