#pragma once

#include "media/device/MediaDevice.h"
#include "media/device/OpenBreak.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnview::media {

// Chooses and opens the device that plays a file. The content decides: each
// kind of device looks at the first bytes of the file, and the first kind that
// recognises them opens it; the extension plays no part. Media on a web server
// (media/device/WebAddress.h) is not read here, since that may wait on the
// network: the first kind that plays from web servers opens it, and gives up
// soon once the OpenBreak given is set.
class DeviceFactory {
public:
    using Header = std::span<const std::byte>;
    using Opener = std::function<Result<std::unique_ptr<MediaDevice>>(
        const std::filesystem::path& path, DeviceListener& listener)>;
    using WebOpener = std::function<Result<std::unique_ptr<MediaDevice>>(
        const std::filesystem::path& address, DeviceListener& listener, OpenBreak breakOff)>;

    struct DeviceKind {
        std::string name;
        // Sees at most kHeaderBytes from the start of the file, fewer for a
        // short or unreadable one (the opener then reports why).
        std::function<bool(Header header)> recognises;
        Opener open;
        WebOpener openWebAddress = {}; // none for a kind that plays no web addresses
    };

    static constexpr std::size_t kHeaderBytes = 64;

    // Kinds are asked in the order given.
    explicit DeviceFactory(std::vector<DeviceKind> kinds);

    // The devices Tarnview has: the MIDI sequencer for Standard MIDI Files,
    // the FFmpeg engine for everything else, web addresses included.
    static DeviceFactory standard(DeviceOptions options = {});

    Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& path,
                                              DeviceListener& listener,
                                              OpenBreak breakOff = {}) const;

private:
    std::vector<DeviceKind> m_kinds;
};

} // namespace tarnview::media
