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

std::optional<SubtitleOverlay::Placed> SubtitleOverlay::over(const VideoFrame& frame,
                                                             const QRect& area, qreal pixelRatio)
{
    if (!m_source)
        return std::nullopt;
    const VideoSize pixels{static_cast<int>(std::lround(area.width() * pixelRatio)),
                           static_cast<int>(std::lround(area.height() * pixelRatio))};
    const auto picture = m_source->pictureAt(frame.time, pixels);
    if (!picture)
        return std::nullopt;
    if (picture != m_drawn) {
        m_drawn = picture;
        // Shares the picture's pixels, which m_drawn keeps.
        m_image = QImage(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width,
                         picture->height, picture->width * 4, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(pixelRatio);
    }
    return Placed{m_image,
                  QPointF(area.x() + picture->x / pixelRatio, area.y() + picture->y / pixelRatio)};
}

} // namespace tarnview::media
