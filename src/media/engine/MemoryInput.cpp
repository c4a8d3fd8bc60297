/*
 * Serves a span of bytes to libavformat through two callbacks that share one offset: reading
 * advances it and seeking moves it. Making a reader rewinds it, so a second reader would upset the
 * place of the first.
 */
#include "media/engine/MemoryInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarnview::media {

namespace {

constexpr int kBufferBytes = 4096;

} // namespace

IoContextPtr MemoryInput::reader()
{
    m_offset = 0;
    // From av_malloc, because libavformat may free or replace the buffer itself.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer)
        return nullptr;
    IoContextPtr context(avio_alloc_context(buffer, kBufferBytes, 0, this, &MemoryInput::read,
                                            nullptr, &MemoryInput::seek));
    // Only a context that was made takes over the buffer.
    if (!context)
        av_free(buffer);
    return context;
}

int MemoryInput::read(void* opaque, std::uint8_t* buffer, int wanted)
{
    auto& input = *static_cast<MemoryInput*>(opaque);
    // Seeking keeps m_offset within 0..size, so the subtraction cannot wrap.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(wanted, 0)),
                                       input.m_bytes.size() - input.m_offset);
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, input.m_bytes.data() + input.m_offset, count);
    input.m_offset += count;
    return static_cast<int>(count);
}

int64_t MemoryInput::seek(void* opaque, int64_t offset, int whence)
{
    auto& input = *static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<int64_t>(input.m_bytes.size());
    int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be mixed into |whence|.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(input.m_offset);
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Offsets come from the file's own headers: checked before they are added.
    if (offset < -base || offset > size - base)
        return AVERROR(EINVAL);
    // Of 100 bytes, SEEK_END with -10 gives 90; 100 itself is allowed, and the next read reports
    // the end.
    input.m_offset = static_cast<std::size_t>(base + offset);
    return base + offset;
}

} // namespace tarnview::media
