#include "media/video/VideoSurface.h"

#include "media/video/GlVideoSurface.h"
#include "media/video/RasterVideoSurface.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace tarnview::media {

namespace {

// Asked once: whether a context can be made at all on this platform.
bool openGlAvailable()
{
    static const bool available = [] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return false;
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

} // namespace

QWidget* createVideoSurface(QWidget& parent, FrameMailbox& pictures)
{
    if (openGlAvailable())
        return new GlVideoSurface(parent, pictures);
    return new RasterVideoSurface(parent, pictures);
}

} // namespace tarnview::media
