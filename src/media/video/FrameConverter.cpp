#include "media/video/FrameConverter.h"

#include "media/video/ColourSpace.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tarnview::media {

namespace {

PixelOrder orderOf(AVPixelFormat target)
{
    return target == AV_PIX_FMT_RGBA ? PixelOrder::Rgbx : PixelOrder::Bgrx;
}

// An 8-bit SDR picture shown at its own size: libswscale's unscaled
// converter is cheaper than zimg there, with no scaling filter to choose and
// no depth to dither away.
bool plainAtOwnSize(const AVFrame& picture, QSize size)
{
    const AVPixFmtDescriptor* description =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    return size == QSize(picture.width, picture.height) && description &&
           description->comp[0].depth == 8 && dynamicRangeOf(picture) == DynamicRange::Standard;
}

} // namespace

void FrameConverter::ScalerFree::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

FrameConverter::FrameConverter(AVPixelFormat target) : m_target(target), m_zimg(orderOf(target)) {}

bool FrameConverter::convert(const AVFrame& picture, QSize size, std::uint8_t* destination,
                             int stride)
{
    if (size.isEmpty() || picture.width <= 0 || picture.height <= 0)
        return false;
    if (!plainAtOwnSize(picture, size) && m_zimg.convert(picture, size, destination, stride))
        return true;
    return convertWithSwscale(picture, size, destination, stride);
}

void FrameConverter::releaseMemory()
{
    m_zimg.releaseMemory();
    m_scaler.reset();
}

bool FrameConverter::convertWithSwscale(const AVFrame& picture, QSize size,
                                        std::uint8_t* destination, int stride)
{
    const auto source = static_cast<AVPixelFormat>(picture.format);
    // Bicubic where this path scales (layouts zimg does not read): sharper
    // than bilinear at little more cost.
    SwsContext* scaler = sws_getCachedContext(m_scaler.release(), picture.width, picture.height,
                                              source, size.width(), size.height(), m_target,
                                              SWS_BICUBIC, nullptr, nullptr, nullptr);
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
