#pragma once

#include "media/engine/FfmpegHandles.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnview::media {

// Bytes in memory read as a file would be, through an I/O context that
// MediaFile::open takes. Must outlive every reader it made; one reader at a
// time, on one thread at a time, as libavformat reads.
class MemoryInput {
public:
    explicit MemoryInput(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    // A reader from the first byte; nullptr when out of memory.
    IoContextPtr reader();

private:
    static int read(void* opaque, std::uint8_t* buffer, int wanted);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

} // namespace tarnview::media
