#include "media/video/PictureScaler.h"

#include "media/device/VideoFrame.h"
#include "media/video/FrameStatistics.h"
#include "media/video/PictureArea.h"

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

PictureScaler::PictureScaler(QImage::Format format, Presentation presentation,
                             std::function<void()> pictureReady)
    : m_format(format), m_presentation(presentation), m_pictureReady(std::move(pictureReady)),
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
        if (m_pending && m_wanted.frame != frame && m_wanted.frame != m_convertedFrame)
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
    const std::lock_guard picture(m_pictureMutex);
    return !m_pending && m_pictureDrawn && m_pictureFrame == m_wanted.frame;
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
        if (!request.frame || request.size.isEmpty())
            continue;
        if (convertIntoPicture(request)) {
            {
                const std::lock_guard lock(m_mutex);
                m_convertedFrame = request.frame;
            }
            m_pictureReady();
        }
    }
}

// Converts into the worker's own image, then swaps it with the picture, so
// that a paint meanwhile draws the picture before and never waits for a
// conversion (at 4K on a busy machine, a good part of a second).
bool PictureScaler::convertIntoPicture(const Request& request)
{
    const bool converted = convert(request);
    std::shared_ptr<const VideoFrame> replaced;
    const std::lock_guard lock(m_pictureMutex);
    if (!m_pictureDrawn && m_pictureFrame != request.frame)
        FrameStatistics::frameDropped(); // never reached the screen
    if (!converted) {
        m_picture = QImage();
        replaced = std::exchange(m_pictureFrame, nullptr);
        return false;
    }
    if (m_pictureFrame != request.frame)
        m_pictureDrawn = false; // a new frame, not the same one at another size
    m_picture.swap(m_next);
    replaced = std::exchange(m_pictureFrame, request.frame);
    return true;
}

bool PictureScaler::convert(const Request& request)
{
    const AVFrame& picture = *request.frame->picture;
    const bool asShown = m_presentation == Presentation::AsShown;
    const int rotation = asShown ? request.frame->rotation : 0;
    const QSize size =
        asShown ? pictureArea(shownShape(*request.frame), request.size).size() : request.size;
    if (size.isEmpty())
        return false;
    fit(m_next, size, m_format);
    if (rotation == 0) {
        return m_converter.convert(picture, size, m_next.bits(),
                                   static_cast<int>(m_next.bytesPerLine()));
    }
    const QSize upright = turnsSideways(rotation) ? size.transposed() : size;
    fit(m_unrotated, upright, m_format);
    if (!m_converter.convert(picture, upright, m_unrotated.bits(),
                             static_cast<int>(m_unrotated.bytesPerLine())))
        return false;
    // Qt turns clockwise: y grows downwards.
    QPainter painter(&m_next);
    painter.translate(m_next.width() / 2.0, m_next.height() / 2.0);
    painter.rotate(rotation);
    painter.drawImage(QPointF(-upright.width() / 2.0, -upright.height() / 2.0), m_unrotated);
    return true;
}

} // namespace tarnview::media
