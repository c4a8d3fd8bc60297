/*
 * Chooses a device by walking an ordered list of kinds. open() first separates web addresses from
 * files: an address goes to the first kind that has a web opener, while a file's leading bytes are
 * read once and shown to the kinds in turn until one accepts. Only that kind's opener runs, and
 * its result is returned as it is, so a failed open does not fall through to the next kind.
 */
#include "media/DeviceFactory.h"

#include "media/device/WebAddress.h"
#include "media/engine/OpenEngine.h"
#include "media/sequencer/OpenSequencer.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace tarnview::media {

namespace {

// The leading bytes of a file; empty when it is no regular file or cannot be
// read, which the device that opens it then reports with the reason. Reading
// a named pipe or a device would block.
std::vector<std::byte> readHeader(const std::filesystem::path& path)
{
    // With an error_code the check does not throw: a missing file simply yields an empty header.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::array<char, DeviceFactory::kHeaderBytes> bytes{};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    file.read(bytes.data(), bytes.size());
    // A file shorter than the buffer makes read() fail, yet gcount() still tells what arrived: a
    // 10-byte file gives a 10-byte header.
    const auto count = static_cast<std::size_t>(file.gcount());
    std::vector<std::byte> header(count);
    for (std::size_t i = 0; i < count; ++i)
        header[i] = static_cast<std::byte>(bytes[i]);
    return header;
}

} // namespace

DeviceFactory::DeviceFactory(std::vector<DeviceKind> kinds) : m_kinds(std::move(kinds)) {}

DeviceFactory DeviceFactory::standard(DeviceOptions options)
{
    // Standard MIDI Files go to the sequencer; the engine refuses them.
    DeviceKind sequencer{
        "MIDI sequencer",
        [](Header header) {
            constexpr std::array<std::byte, 4> kMagic{std::byte{'M'}, std::byte{'T'},
                                                      std::byte{'h'}, std::byte{'d'}};
            // The size is tested first because std::equal would otherwise read past a header of
            // fewer than four bytes.
            return header.size() >= kMagic.size() &&
                   std::equal(kMagic.begin(), kMagic.end(), header.begin());
        },
        [options](const std::filesystem::path& path, DeviceListener& listener) {
            return openSequencer(path, listener, options);
        },
    };
    DeviceKind engine{
        "FFmpeg engine",
        [](Header) { return true; },
        [options](const std::filesystem::path& path, DeviceListener& listener) {
            return openEngine(path, listener, options);
        },
        [options](const std::filesystem::path& address, DeviceListener& listener,
                  OpenBreak breakOff) {
            return openEngine(address, listener, options, std::move(breakOff));
        },
    };
    // The engine accepts any header, even an empty one, so it has to stay last; a kind placed
    // after it would never be asked about a file.
    return DeviceFactory({std::move(sequencer), std::move(engine)});
}

Result<std::unique_ptr<MediaDevice>> DeviceFactory::open(const std::filesystem::path& path,
                                                         DeviceListener& listener,
                                                         OpenBreak breakOff) const
{
    if (isWebAddress(path.string())) {
        for (const DeviceKind& kind : m_kinds) {
            // Moving breakOff inside the loop is sound because the return ends it at the first
            // match.
            if (kind.openWebAddress)
                return kind.openWebAddress(path, listener, std::move(breakOff));
        }
        return MediaError{MediaErrorKind::UnknownFormat, path,
                          "no device plays media from a web server"};
    }
    const std::vector<std::byte> header = readHeader(path);
    for (const DeviceKind& kind : m_kinds) {
        if (kind.recognises(header))
            return kind.open(path, listener);
    }
    return MediaError{MediaErrorKind::UnknownFormat, path, "no device plays this kind of file"};
}

} // namespace tarnview::media
