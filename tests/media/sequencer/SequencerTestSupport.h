#pragma once

// What the sequencer tests share beside the engine tests' support: opening a
// song that must open, one heard through a ListeningOutput, and watching a
// device's state change (or not) as its threads play.

#include "EngineTestSupport.h"
#include "MidiBytes.h"
#include "media/sequencer/Sequencer.h"

#include <functional>

namespace tarnview::media::test {

std::filesystem::path systemSoundFont();
std::unique_ptr<MediaDevice> openSongOrFail(const std::filesystem::path& path,
                                        DeviceListener& listener);
ListenedDevice openListened(const std::filesystem::path& path, DeviceListener& listener);

// Polls |condition| for the whole of |window|; false at the first poll that
// finds it broken. For what must not happen, which no event announces.
bool holdsThroughout(const std::function<bool()>& condition, Milliseconds window);

} // namespace tarnview::media::test
