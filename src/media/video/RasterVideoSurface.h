#pragma once

#include "media/video/PictureScaler.h"

#include <QWidget>

#include <memory>

namespace tarnview::media {

class FrameMailbox;
struct VideoFrame;

// Draws pictures without OpenGL, as cheaply as the window system allows: a
// worker converts and scales each new picture once, straight to the size it
// takes on the screen, and painting only copies it into the window's backing
// store (shared memory on X11). The picture keeps its display shape, centred
// between black bars. The chosen path where OpenGL would run in
// software, and the one for platforms with no OpenGL at all.
class RasterVideoSurface : public QWidget {
public:
    RasterVideoSurface(QWidget& parent, FrameMailbox& pictures);
    ~RasterVideoSurface() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize pictureSize() const;

    FrameMailbox& m_pictures;
    PictureScaler m_scaler; // declared last: its worker stops first
};

} // namespace tarnview::media
