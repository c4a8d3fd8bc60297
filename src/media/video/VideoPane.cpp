#include "media/video/VideoPane.h"

#include "media/video/RasterVideoSurface.h"

#include <QResizeEvent>

#include <iostream>
#include <mutex>

namespace tarnview::media {

VideoPane::VideoPane(QWidget& parent, FrameMailbox& pictures, VideoOutput output,
                     GlVideoSurface::Shaders shaders)
    : QWidget(&parent), m_pictures(pictures)
{
    if (output == VideoOutput::OpenGl) {
        // Queued: the failure is told inside the GL surface's own paint.
        showSurface(new GlVideoSurface(
            *this, m_pictures,
            [this](const QString& log) {
                QMetaObject::invokeMethod(
                    this, [this, log] { fallBackToRaster(log); }, Qt::QueuedConnection);
            },
            shaders));
    } else {
        showSurface(new RasterVideoSurface(*this, m_pictures));
    }
}

void VideoPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_surface->resize(event->size());
}

void VideoPane::showSurface(QWidget* surface)
{
    m_surface = surface;
    m_surface->resize(size());
    m_surface->show();
}

// The GL surface lets go of the mailbox first; the raster one then starts
// with the picture there now, so a paused video shows at once.
void VideoPane::fallBackToRaster(const QString& log)
{
    static std::once_flag told;
    std::call_once(told, [&] {
        std::cerr << "tarnview: OpenGL could not build the video shaders, so video is drawn "
                     "without it: "
                  << log.simplified().toStdString() << std::endl;
    });
    delete m_surface;
    showSurface(new RasterVideoSurface(*this, m_pictures));
}

} // namespace tarnview::media
