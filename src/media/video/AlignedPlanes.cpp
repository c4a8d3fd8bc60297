/*
 * Keeps three equally sized planes in one allocation and describes them to zimg through bare
 * pointers. A fit that succeeded must come before any use of those descriptions, and a later fit
 * that allocates anew leaves earlier ones dangling.
 */
#include "media/video/AlignedPlanes.h"

#include <cstdlib>

namespace tarnview::media {

namespace {

constexpr std::size_t kLineAlignment = 64; // zimg's vectors, on every x86 it runs on

} // namespace

void AlignedPlanes::AlignedFree::operator()(std::uint8_t* memory) const
{
    std::free(memory);
}

bool AlignedPlanes::fit(unsigned width, unsigned lines, std::size_t sampleBytes)
{
    // Rounds each line up to whole 64-byte blocks: 1921 samples of 2 bytes are 3842 bytes and take
    // 3904. The total size is then a multiple of the alignment too, as aligned_alloc asks.
    const std::size_t stride =
        (width * sampleBytes + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
    const std::size_t size = stride * lines * 3;
    if (size > m_capacity) {
        m_memory.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kLineAlignment, size)));
        // After a failure the capacity is 0, so the next fit tries to allocate again.
        m_capacity = m_memory ? size : 0;
        if (!m_memory)
            return false;
    }
    m_stride = stride;
    m_lines = lines;
    return true;
}

// zimg's writable and read-only descriptions of planes have the same fields.
template <class Buffer> Buffer AlignedPlanes::describe(unsigned mask) const
{
    Buffer buffer{};
    buffer.version = ZIMG_API_VERSION;
    for (int plane = 0; plane < 3; ++plane) {
        buffer.plane[plane].data = line(plane, 0);
        buffer.plane[plane].stride = static_cast<std::ptrdiff_t>(m_stride);
        buffer.plane[plane].mask = mask;
    }
    return buffer;
}

zimg_image_buffer AlignedPlanes::buffer(unsigned mask) const
{
    return describe<zimg_image_buffer>(mask);
}

zimg_image_buffer_const AlignedPlanes::constBuffer(unsigned mask) const
{
    return describe<zimg_image_buffer_const>(mask);
}

} // namespace tarnview::media
