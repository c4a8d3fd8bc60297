#pragma once

// What the sequencer tests share beside the engine tests' recording listener:
// an audio output the test drains itself, and opening a song that must open.

#include "EngineTestSupport.h"
#include "MidiBytes.h"
#include "media/sequencer/Sequencer.h"

#include <condition_variable>
#include <mutex>

namespace tarnview::media::test {

// An output that takes samples only when the test asks, like a sound card
// that takes none while paused.
class ListeningOutput final : public AudioOutput {
public:
    ListeningOutput(AudioRing& ring, PlaybackClock& clock) : AudioOutput(ring, clock) {}
    void start() override;
    void pause() override;

    // Takes |frames| frames as a device would while started, silence while
    // paused, and returns their energy: the sum of the squared samples.
    double listen(std::size_t frames);

private:
    std::mutex m_mutex;
    bool m_started = false; // guarded by m_mutex
    std::vector<float> m_buffer;
};

// Plays through a ListeningOutput; the test drains it at about real time.
struct ListenedDevice {
    std::unique_ptr<MediaDevice> device;
    ListeningOutput* output = nullptr;

    // The energy of |seconds| of sound taken in device-sized periods.
    double listen(double seconds);
};

std::filesystem::path systemSoundFont();
std::unique_ptr<MediaDevice> openSongOrFail(const std::filesystem::path& path,
                                        DeviceListener& listener);
ListenedDevice openListened(const std::filesystem::path& path, DeviceListener& listener);

} // namespace tarnview::media::test
