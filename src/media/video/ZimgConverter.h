#pragma once

#include "media/video/AlignedPlanes.h"
#include "media/video/ToneMapper.h"
#include "media/video/ZimgGraph.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

struct AVFrame;

namespace tarnview::media {

struct ZimgSource;

// Converts and scales decoded pictures to packed 8-bit RGB in one pass with
// zimg: a sharp filter both ways, the stream's matrix, range and chroma
// siting, dithered down from deeper sources. HDR pictures go through linear
// light, tone-mapped between two graphs. The graphs are kept while the
// picture's format, size and tags and the size asked for stay the same. One
// thread at a time.
class ZimgConverter {
public:
    enum class Order {
        Bgrx, // 0xffRRGGBB in a little-endian word, as QImage::Format_RGB32
        Rgbx, // bytes R, G, B, 0xff, as QImage::Format_RGBA8888
    };

    explicit ZimgConverter(Order order) : m_order(order) {}

    // Writes the picture, scaled to size, into destination (stride bytes per
    // line). False, and nothing written, when zimg cannot read the picture in
    // place or convert it.
    bool convert(const AVFrame& picture, QSize size, std::uint8_t* destination, int stride);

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
    bool packInto(const ZimgGraph& graph, const zimg_image_buffer_const& planes,
                  std::uint8_t* destination, int stride);

    const Order m_order;
    std::optional<Key> m_key;     // what the graphs below are for
    bool m_unconvertible = false; // zimg has no graph for m_key
    // SDR: the picture to 8-bit RGB. HDR: the picture to linear BT.709 light.
    std::unique_ptr<ZimgGraph> m_toRgb;
    // HDR only: tone-mapped linear light to 8-bit RGB.
    std::unique_ptr<ZimgGraph> m_toDisplay;
    std::optional<ToneMapper> m_toneMapper;
    AlignedPlanes m_light; // HDR only: the scaled picture in linear light
    AlignedPlanes m_lines; // the last 8-bit lines, until packed
};

} // namespace tarnview::media
