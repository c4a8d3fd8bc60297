#pragma once

#include "media/audio/AudioOutput.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnview::media {

// Takes samples from the ring at the pace a device would and drops them.
class SilentAudioOutput final : public AudioOutput {
public:
    SilentAudioOutput(AudioRing& ring, PlaybackClock& clock);
    ~SilentAudioOutput() override;

    void start() override;
    void pause() override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_running = false; // guarded by m_mutex
    bool m_busy = false;    // guarded by m_mutex: render() in progress
    bool m_quit = false;    // guarded by m_mutex
    std::vector<float> m_scratch;
    std::thread m_thread; // last: started once the members above exist
};

} // namespace tarnview::media
