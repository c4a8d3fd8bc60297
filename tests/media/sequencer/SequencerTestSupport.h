#pragma once

// What the sequencer tests share beside the engine tests' support: draining
// the output in real time, and opening a song that must open.

#include "EngineTestSupport.h"
#include "MidiBytes.h"
#include "media/sequencer/Sequencer.h"

namespace tarnview::media::test {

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
