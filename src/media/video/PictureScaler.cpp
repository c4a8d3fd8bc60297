#include "media/video/PictureScaler.h"

#include "media/engine/VideoFrame.h"
#include "media/video/FrameStatistics.h"

#include <QPainter>

namespace tarnview::media {

namespace {

AVPixelFormat pixelFormatOf(QImage::Format format)
{
    // Format_RGB32 is 0xffRRGGBB in native byte order, as AV_PIX_FMT_RGB32.
    return format == QImage::Format_RGBA8888 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB32;
}

bool turnsSideways(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// Reuses image when it already has the size.
void fit(QImage& image, QSize size, QImage::Format format)
{
    if (image.size() != size || image.format() != format)
        image = QImage(size, format);
}

} // namespace

PictureScaler::PictureScaler(QImage::Format format, Orientation orientation,
                             std::function<void()> pictureReady)
    : m_format(format), m_orientation(orientation), m_pictureReady(std::move(pictureReady)),
      m_converter(pixelFormatOf(format)),
      m_worker([this](std::stop_token stop) { run(std::move(stop)); })
{
}

void PictureScaler::request(std::shared_ptr<const VideoFrame> frame, QSize size)
{
    update(std::move(frame), size);
}

void PictureScaler::requestFrame(std::shared_ptr<const VideoFrame> frame)
{
    update(std::move(frame), std::nullopt);
}

void PictureScaler::requestSize(QSize size)
{
    {
        // One lock: a frame that comes meanwhile must not be replaced by
        // the one before it.
        const std::lock_guard lock(m_mutex);
        m_wanted.size = size;
        m_pending = true;
    }
    m_wake.notify_one();
}

void PictureScaler::update(std::shared_ptr<const VideoFrame> frame, std::optional<QSize> size)
{
    std::shared_ptr<const VideoFrame> replaced;
    {
        const std::lock_guard lock(m_mutex);
        if (m_pending && m_wanted.frame != frame && m_wanted.frame != m_frontFrame)
            FrameStatistics::frameDropped();
        replaced = std::exchange(m_wanted.frame, std::move(frame));
        if (size)
            m_wanted.size = *size;
        m_pending = true;
    }
    m_wake.notify_one();
}

bool PictureScaler::latestDrawn() const
{
    const std::lock_guard lock(m_mutex);
    return !m_pending && m_frontDrawn && m_frontFrame == m_wanted.frame;
}

void PictureScaler::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return m_pending; }))
                return;
            request = m_wanted;
            m_pending = false;
        }
        if (convert(request)) {
            publish(std::move(request.frame));
            m_pictureReady();
        }
    }
}

bool PictureScaler::convert(const Request& request)
{
    if (!request.frame || request.size.isEmpty())
        return false;
    const AVFrame& picture = *request.frame->picture;
    const int rotation = m_orientation == Orientation::AsShown ? request.frame->rotation : 0;
    fit(m_back, request.size, m_format);
    if (rotation == 0) {
        return m_converter.convert(picture, request.size, m_back.bits(),
                                   static_cast<int>(m_back.bytesPerLine()));
    }
    const QSize upright = turnsSideways(rotation) ? request.size.transposed() : request.size;
    fit(m_unrotated, upright, m_format);
    if (!m_converter.convert(picture, upright, m_unrotated.bits(),
                             static_cast<int>(m_unrotated.bytesPerLine())))
        return false;
    // Qt turns clockwise: y grows downwards.
    QPainter painter(&m_back);
    painter.translate(m_back.width() / 2.0, m_back.height() / 2.0);
    painter.rotate(rotation);
    painter.drawImage(QPointF(-upright.width() / 2.0, -upright.height() / 2.0), m_unrotated);
    return true;
}

void PictureScaler::publish(std::shared_ptr<const VideoFrame> frame)
{
    std::shared_ptr<const VideoFrame> replaced;
    const std::lock_guard lock(m_mutex);
    if (!m_frontDrawn && m_frontFrame != frame)
        FrameStatistics::frameDropped();
    std::swap(m_front, m_back);
    if (m_frontFrame != frame)
        m_frontDrawn = false; // a new frame, not the same one at another size
    replaced = std::exchange(m_frontFrame, std::move(frame));
}

} // namespace tarnview::media
