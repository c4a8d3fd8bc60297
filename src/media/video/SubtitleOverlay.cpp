#include "media/video/SubtitleOverlay.h"

#include "media/device/VideoFrame.h"

#include <QMetaObject>
#include <QWidget>

#include <cmath>

namespace tarnview::media {

SubtitleOverlay::~SubtitleOverlay()
{
    setSource(nullptr);
}

void SubtitleOverlay::setSource(std::shared_ptr<SubtitleSource> source)
{
    if (source == m_source)
        return;
    // The listener is changed outside m_mutex: a source calls it under a
    // lock of its own, and the call takes m_mutex.
    if (m_source)
        m_source->setChangeListener(nullptr);
    m_source = std::move(source);
    m_drawn.reset();
    m_image = QImage();
    if (m_source)
        m_source->setChangeListener([this] { repaint(); });
    repaint();
}

void SubtitleOverlay::setSurface(QWidget* surface)
{
    const std::lock_guard lock(m_mutex);
    m_surface = surface;
}

// Any thread. Posting under the lock keeps the surface alive: it unsets
// itself under the same lock before it goes.
void SubtitleOverlay::repaint()
{
    const std::lock_guard lock(m_mutex);
    if (m_surface)
        QMetaObject::invokeMethod(m_surface, "update", Qt::QueuedConnection);
}

namespace {

// Within a pixel or so of the same width to height, as a picture area resized
// with its window stays.
bool sameShape(VideoSize drawn, VideoSize area)
{
    if (drawn.width <= 0 || drawn.height <= 0)
        return false;
    const double ratio = static_cast<double>(area.width) / drawn.width;
    return std::abs(drawn.height * ratio - area.height) <= std::max(1.0, ratio);
}

} // namespace

// Never waits for the drawing: the newest one done shows, and the one asked
// for repaints the surface once done. One drawn for another size of the same
// shape shows scaled meanwhile (a window being resized); one of another shape
// not at all.
std::optional<SubtitleOverlay::Placed> SubtitleOverlay::over(const VideoFrame& frame,
                                                             const QRect& area, qreal pixelRatio)
{
    if (!m_source)
        return std::nullopt;
    const VideoSize pixels{static_cast<int>(std::lround(area.width() * pixelRatio)),
                           static_cast<int>(std::lround(area.height() * pixelRatio))};
    const auto drawing = m_source->drawingFor(frame.time, pixels);
    if (!drawing || !drawing->picture || !sameShape(drawing->area, pixels))
        return std::nullopt;
    const SubtitlePicture& picture = *drawing->picture;
    const qreal scale = static_cast<qreal>(pixels.width) / drawing->area.width;
    if (drawing->picture != m_drawn || pixels != m_imageArea) {
        m_drawn = drawing->picture;
        m_imageArea = pixels;
        // Shares the picture's pixels, which m_drawn keeps.
        m_image = QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                         picture.height, picture.width * 4, QImage::Format_ARGB32_Premultiplied);
        if (drawing->area != pixels)
            m_image = m_image.scaled(static_cast<int>(std::lround(picture.width * scale)),
                                     static_cast<int>(std::lround(picture.height * scale)),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_image.setDevicePixelRatio(pixelRatio);
    }
    return Placed{m_image, QPointF(area.x() + picture.x * scale / pixelRatio,
                                   area.y() + picture.y * scale / pixelRatio)};
}

} // namespace tarnview::media
