#pragma once

#include <zimg.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnview::media {

// Three planes of lines aligned as zimg reads and writes them: a whole
// picture, or the few lines of a ring a graph writes into before they are
// packed. Reused while the shape stays.
class AlignedPlanes {
public:
    // Room for lines lines of width samples of sampleBytes each, per plane.
    // False when the memory is not there.
    bool fit(unsigned width, unsigned lines, std::size_t sampleBytes);

    std::uint8_t* line(int plane, unsigned line) const
    {
        return m_memory.get() + (static_cast<std::size_t>(plane) * m_lines + line) * m_stride;
    }
    std::size_t stride() const { return m_stride; }

    // As zimg sees them, every line index masked with mask (ZIMG_BUFFER_MAX
    // for a whole picture).
    zimg_image_buffer buffer(unsigned mask) const;
    zimg_image_buffer_const constBuffer(unsigned mask) const;

private:
    template <class Buffer> Buffer describe(unsigned mask) const;

    struct AlignedFree {
        void operator()(std::uint8_t* memory) const;
    };

    std::unique_ptr<std::uint8_t, AlignedFree> m_memory;
    std::size_t m_stride = 0;
    unsigned m_lines = 0;
    std::size_t m_capacity = 0;
};

} // namespace tarnview::media
