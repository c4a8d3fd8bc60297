#pragma once

#include "media/device/MediaDevice.h"

#include <filesystem>
#include <memory>

namespace tarnview::media {

// Opens a Standard MIDI File on the sequencer with the chosen sound font
// ($TARNVIEW_SOUNDFONT, else the system's General MIDI one). Kept apart from
// Sequencer.h so that the media control sees nothing of FluidSynth.
Result<std::unique_ptr<MediaDevice>> openSequencer(const std::filesystem::path& path,
                                                   DeviceListener& listener,
                                                   DeviceOptions options);

} // namespace tarnview::media
