#pragma once

#include <QSize>

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct SwsContext;

namespace tarnview::media {

// Converts decoded pictures to a packed RGB format at a given size with
// libswscale, reusing its scaler while the input and output stay the same.
// One thread at a time.
class FrameConverter {
public:
    explicit FrameConverter(AVPixelFormat target) : m_target(target) {}

    // Writes the picture, scaled to size, into destination (stride bytes per
    // line). False when libswscale cannot convert the picture's format.
    bool convert(const AVFrame& picture, QSize size, std::uint8_t* destination, int stride);

private:
    struct ScalerFree {
        void operator()(SwsContext* context) const;
    };

    const AVPixelFormat m_target;
    std::unique_ptr<SwsContext, ScalerFree> m_scaler;
};

} // namespace tarnview::media
