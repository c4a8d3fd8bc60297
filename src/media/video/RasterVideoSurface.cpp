#include "media/video/RasterVideoSurface.h"

#include "media/engine/VideoFrame.h"
#include "media/video/FrameMailbox.h"

#include <QPainter>

namespace tarnview::media {

RasterVideoSurface::RasterVideoSurface(QWidget& parent, FrameMailbox& pictures)
    : QWidget(&parent), m_pictures(pictures), m_converter(AV_PIX_FMT_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pictures.setReceiver(this);
}

RasterVideoSurface::~RasterVideoSurface()
{
    m_pictures.setReceiver(nullptr);
}

bool RasterVideoSurface::event(QEvent* event)
{
    if (event->type() == FrameMailbox::kFrameArrived) {
        update();
        return true;
    }
    return QWidget::event(event);
}

void RasterVideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::shared_ptr<const VideoFrame> picture = m_pictures.take();
    const QSize pixels = size() * devicePixelRatio();
    if (picture && (picture != m_shown || m_image.size() != pixels)) {
        m_image = QImage(pixels, QImage::Format_RGB32);
        if (m_converter.convert(*picture->picture, pixels, m_image.bits(),
                                static_cast<int>(m_image.bytesPerLine())))
            m_shown = picture;
        else
            m_image = QImage();
    }
    if (!picture || m_image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    m_image.setDevicePixelRatio(devicePixelRatio());
    painter.drawImage(0, 0, m_image);
}

} // namespace tarnview::media
