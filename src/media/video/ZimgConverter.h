#pragma once

#include "media/video/HelperThread.h"
#include "media/video/ToneMapper.h"
#include "media/video/ZimgBand.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct AVFrame;

namespace tarnview::media {

struct ZimgSource;

// Converts and scales decoded pictures to packed 8-bit RGB in one pass with
// zimg: a sharp filter both ways, the stream's matrix, range and chroma
// siting, dithered down from deeper sources. HDR pictures go through linear
// light, tone-mapped between two graphs. Large pictures are made in two
// bands, the second on a helper thread. The graphs are kept while the
// picture's format, size and tags and the size asked for stay the same. One
// thread at a time.
class ZimgConverter {
public:
    explicit ZimgConverter(PixelOrder order) : m_order(order) {}

    // Writes the picture, scaled to size, into destination (stride bytes per
    // line). False, and nothing written, when zimg cannot read the picture in
    // place or convert it.
    bool convert(const AVFrame& picture, QSize size, std::uint8_t* destination, int stride);

    // Lets go of the graphs and the memory they work in, and of the helper
    // thread; the next picture makes them again.
    void releaseMemory();

private:
    // What the graphs were built for.
    struct Key {
        int format = -1;
        int width = 0;
        int height = 0;
        int matrix = 0;
        int range = 0;
        int chromaLocation = 0;
        int transfer = 0;
        int primaries = 0;
        double contentPeak = 0;
        QSize size;
        bool operator==(const Key&) const = default;
    };

    static Key keyOf(const AVFrame& picture, const ZimgSource& source, QSize size);
    bool prepare(const AVFrame& picture, const ZimgSource& source, QSize size);

    const PixelOrder m_order;
    std::optional<Key> m_key; // what the bands below are for
    // Top to bottom; none when zimg has no graph for m_key.
    std::vector<std::unique_ptr<ZimgBand>> m_bands;
    std::optional<ToneMapper> m_toneMapper; // HDR only
    std::unique_ptr<HelperThread> m_helper; // once a picture came in two bands
};

} // namespace tarnview::media
