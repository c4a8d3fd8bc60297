#pragma once

#include "media/video/GlVideoSurface.h"
#include "media/video/VideoSurface.h"

#include <QWidget>

namespace tarnview::media {

class FrameMailbox;

// The widget a display shows video in: it holds the surface that draws the
// mailbox's pictures, OpenGL or raster, at its own size. When OpenGL cannot
// build its shaders, the raster surface takes over, and the program says so
// once a run on standard error, rather than showing black for good.
class VideoPane : public QWidget {
public:
    VideoPane(QWidget& parent, FrameMailbox& pictures, VideoOutput output,
              GlVideoSurface::Shaders shaders = GlVideoSurface::kStandardShaders);

    // The surface drawing now.
    QWidget* surface() const { return m_surface; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSurface(QWidget* surface);
    void fallBackToRaster(const QString& log);

    FrameMailbox& m_pictures;
    QWidget* m_surface = nullptr; // a child
};

} // namespace tarnview::media
