#include "media/video/RasterVideoSurface.h"

#include "media/video/FrameMailbox.h"
#include "media/video/FrameStatistics.h"
#include "media/video/PictureArea.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace tarnview::media {

RasterVideoSurface::RasterVideoSurface(QWidget& parent, FrameMailbox& pictures)
    : QWidget(&parent), m_pictures(pictures),
      m_scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown, [this] {
          QCoreApplication::postEvent(this, new QEvent(PictureScaler::kPictureReady));
      })
{
    // Every pixel comes from the picture: Qt need not paint the parent first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Pictures go from the device's thread straight to the worker: a busy
    // GUI thread delays only the copy to the screen.
    m_pictures.setForwarder(
        [this](std::shared_ptr<const VideoFrame> frame) { m_scaler.requestFrame(std::move(frame)); },
        [this] { return m_scaler.latestDrawn(); });
    m_pictures.subtitles().setSurface(this);
}

RasterVideoSurface::~RasterVideoSurface()
{
    m_pictures.subtitles().setSurface(nullptr);
    m_pictures.setForwarder(nullptr);
}

bool RasterVideoSurface::event(QEvent* event)
{
    if (event->type() == PictureScaler::kPictureReady) {
        update();
        return true;
    }
    return QWidget::event(event);
}

void RasterVideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect area;
    std::shared_ptr<const VideoFrame> shown;
    m_scaler.withPicture([&](const PictureScaler::Picture& picture) {
        if (picture.image.isNull())
            return;
        if (picture.firstDraw)
            FrameStatistics::frameShown();
        area = pictureArea(shownShape(*picture.frame), size());
        if (picture.image.size() == area.size() * devicePixelRatio()) {
            painter.drawImage(QRectF(area), picture.image);
        } else {
            // Until the worker catches up with a new size, or for a surface
            // larger than the screen: stretched, as the picture would be.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, picture.image);
        }
        shown = picture.frame;
    });
    // Outside the worker's lock: the picture is only asked for here and
    // drawn by the subtitles' own thread.
    const auto subtitles =
        shown ? m_pictures.subtitles().over(*shown, area, devicePixelRatioF()) : std::nullopt;
    if (subtitles)
        painter.drawImage(subtitles->at, subtitles->image);
    // The bars beside or above and below the picture; all of it without one.
    const QRegion bars = QRegion(rect()).subtracted(area);
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
}

void RasterVideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scaler.requestSize(pictureSize());
}

// The room for the picture in device pixels: the surface's size; a surface
// larger than its screen (parts of it are then out of sight) gets a picture
// no larger than the screen and paints it stretched.
QSize RasterVideoSurface::pictureSize() const
{
    const qreal ratio = devicePixelRatio();
    const QSize wanted = size() * ratio;
    const QScreen* display = screen();
    if (!display)
        return wanted;
    const QSize most = display->size() * ratio;
    if (wanted.width() <= most.width() && wanted.height() <= most.height())
        return wanted;
    return wanted.scaled(most, Qt::KeepAspectRatio);
}

} // namespace tarnview::media
