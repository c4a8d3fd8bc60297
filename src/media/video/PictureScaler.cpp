#include "media/video/PictureScaler.h"

#include "media/device/VideoFrame.h"
#include "media/video/FrameStatistics.h"
#include "media/video/PictureArea.h"

#include <QPainter>

#include <chrono>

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
                             std::function<void()> pictureReady, Counting counting)
    : m_format(format), m_presentation(presentation), m_counted(counting == Counting::Counted),
      m_pictureReady(std::move(pictureReady)), m_converter(pixelFormatOf(format)),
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
        if (m_counted && m_pending && m_wanted.frame != frame && m_wanted.frame != m_convertedFrame)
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
    // Weak pointers compare by the frame's own count, which they keep alive:
    // a frame gone cannot pass for a new one made at its address.
    const bool same =
        !m_drawnFrame.owner_before(m_wanted.frame) && !m_wanted.frame.owner_before(m_drawnFrame);
    return !m_pending && same;
}

void PictureScaler::noteDrawn(const std::shared_ptr<const VideoFrame>& frame)
{
    const std::lock_guard lock(m_mutex);
    m_drawnFrame = frame;
}

void PictureScaler::run(std::stop_token stop)
{
    while (auto request = nextRequest(stop)) {
        if (!request->frame || request->size.isEmpty())
            continue;
        if (convertIntoPicture(*request)) {
            const std::lock_guard lock(m_mutex);
            m_convertedFrame = request->frame;
        }
        // Also after a failure: the picture is gone, and the surface shows so.
        m_pictureReady();
    }
}

// Waits for a request; none once stopped. Paused or still, no picture comes
// for a while: the images and the converter's memory only the worker uses go
// meanwhile.
std::optional<PictureScaler::Request> PictureScaler::nextRequest(const std::stop_token& stop)
{
    constexpr auto kIdle = std::chrono::seconds(2);
    std::unique_lock lock(m_mutex);
    const auto pending = [this] { return m_pending; };
    if (!m_wake.wait_for(lock, stop, kIdle, pending)) {
        lock.unlock(); // a request meanwhile need not wait for the memory to go
        m_next = QImage();
        m_unrotated = QImage();
        m_converter.releaseMemory();
        lock.lock();
        if (!m_wake.wait(lock, stop, pending))
            return std::nullopt;
    }
    if (stop.stop_requested())
        return std::nullopt;
    m_pending = false;
    return m_wanted;
}

// Converts aside, then swaps the result in under the picture's lock, which a
// paint holds only while it copies the picture to the window.
bool PictureScaler::convertIntoPicture(const Request& request)
{
    const QSize size = pictureSize(request);
    const bool converted = !size.isEmpty() && convert(request, size, m_next);
    std::shared_ptr<const VideoFrame> replaced; // released after the lock
    const std::lock_guard lock(m_pictureMutex);
    if (m_counted && !m_pictureDrawn && m_pictureFrame != request.frame)
        FrameStatistics::frameDropped(); // never reached the screen
    if (!converted) {
        m_picture = QImage();
        replaced = std::exchange(m_pictureFrame, nullptr);
        return false;
    }
    m_picture.swap(m_next);
    if (m_pictureFrame != request.frame)
        m_pictureDrawn = false; // a new frame, not the same one at another size
    replaced = std::exchange(m_pictureFrame, request.frame);
    return true;
}

QSize PictureScaler::pictureSize(const Request& request) const
{
    if (m_presentation == Presentation::AsDecoded)
        return request.size;
    return pictureArea(shownShape(*request.frame), request.size).size();
}

bool PictureScaler::convert(const Request& request, QSize size, QImage& into)
{
    const AVFrame& picture = *request.frame->picture;
    const int rotation = m_presentation == Presentation::AsShown ? request.frame->rotation : 0;
    fit(into, size, m_format);
    if (rotation == 0)
        return m_converter.convert(picture, size, into.bits(),
                                   static_cast<int>(into.bytesPerLine()));
    const QSize upright = turnsSideways(rotation) ? size.transposed() : size;
    fit(m_unrotated, upright, m_format);
    if (!m_converter.convert(picture, upright, m_unrotated.bits(),
                             static_cast<int>(m_unrotated.bytesPerLine())))
        return false;
    // Qt turns clockwise: y grows downwards.
    QPainter painter(&into);
    painter.translate(into.width() / 2.0, into.height() / 2.0);
    painter.rotate(rotation);
    painter.drawImage(QPointF(-upright.width() / 2.0, -upright.height() / 2.0), m_unrotated);
    return true;
}

} // namespace tarnview::media
