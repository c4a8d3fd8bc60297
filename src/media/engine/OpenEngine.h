#pragma once

#include "media/device/MediaDevice.h"
#include "media/device/OpenBreak.h"

#include <filesystem>
#include <memory>

namespace tarnview::media {

// Opens a file on the FFmpeg engine. Kept apart from Engine.h so that the
// media control sees neither FFmpeg's headers nor the engine's parts.
// Opening a web address gives up soon once |breakOff| is set.
Result<std::unique_ptr<MediaDevice>> openEngine(const std::filesystem::path& path,
                                                DeviceListener& listener, DeviceOptions options,
                                                OpenBreak breakOff = {});

} // namespace tarnview::media
