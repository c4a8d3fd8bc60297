#pragma once

#include "media/video/ZimgConverter.h"

#include <QSize>

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct SwsContext;

namespace tarnview::media {

// Converts decoded pictures to a packed RGB format at a given size: with
// zimg where it reads the picture in place (scaled, deeper than 8 bits, HDR),
// with libswscale's vectorised converter for 8-bit SDR pictures at their own
// size (cheaper there, and nothing to filter) and for layouts zimg does not
// read. Each keeps its state while the input and output stay the same. One
// thread at a time.
class FrameConverter {
public:
    // target is AV_PIX_FMT_RGB32 or AV_PIX_FMT_RGBA.
    explicit FrameConverter(AVPixelFormat target);

    // Writes the picture, scaled to size, into destination (stride bytes per
    // line). False when neither library can convert the picture's format.
    bool convert(const AVFrame& picture, QSize size, std::uint8_t* destination, int stride);

    // Lets go of what the conversions kept (zimg's graphs and the lines they
    // work in: a 4K HDR picture keeps 100 MB of linear light), to be made
    // again for the next picture.
    void releaseMemory();

private:
    struct ScalerFree {
        void operator()(SwsContext* context) const;
    };

    bool convertWithSwscale(const AVFrame& picture, QSize size, std::uint8_t* destination,
                            int stride);

    const AVPixelFormat m_target;
    ZimgConverter m_zimg;
    std::unique_ptr<SwsContext, ScalerFree> m_scaler;
};

} // namespace tarnview::media
