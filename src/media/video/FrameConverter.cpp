/*
 * Turns one decoded picture into packed RGB at the requested size with libswscale. Each call gets
 * a scaler for the current sizes and formats, sets its colour matrix and range from the picture's
 * tags, and scales straight into the caller's buffer. The scaler is kept for the next call.
 */
#include "media/video/FrameConverter.h"

#include "media/video/ColourSpace.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace tarnview::media {

void FrameConverter::ScalerFree::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

bool FrameConverter::convert(const AVFrame& picture, QSize size, std::uint8_t* destination,
                             int stride)
{
    if (size.isEmpty() || picture.width <= 0 || picture.height <= 0)
        return false;
    const auto source = static_cast<AVPixelFormat>(picture.format);
    // sws_getCachedContext frees the old context itself when the parameters have changed, so
    // ownership is given up first; otherwise the reset below would free it twice.
    SwsContext* scaler = sws_getCachedContext(m_scaler.release(), picture.width, picture.height,
                                              source, size.width(), size.height(), m_target,
                                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_scaler.reset(scaler);
    if (!scaler)
        return false;
    // The picture's own tags decide the matrix and range, as on the GPU.
    const int* coefficients = sws_getCoefficients(swsColourspace(picture));
    sws_setColorspaceDetails(scaler, coefficients, isFullRange(picture) ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    std::uint8_t* const planes[4] = {destination, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(scaler, picture.data, picture.linesize, 0, picture.height, planes, strides) >
           0;
}

} // namespace tarnview::media
