#pragma once

// What the sequencer tests share beside the engine tests' support: opening a
// song that must open, and one heard through a ListeningOutput.

#include "EngineTestSupport.h"
#include "MidiBytes.h"
#include "media/sequencer/Sequencer.h"

namespace tarnview::media::test {

std::filesystem::path systemSoundFont();
std::unique_ptr<MediaDevice> openSongOrFail(const std::filesystem::path& path,
                                        DeviceListener& listener);
ListenedDevice openListened(const std::filesystem::path& path, DeviceListener& listener);

} // namespace tarnview::media::test
