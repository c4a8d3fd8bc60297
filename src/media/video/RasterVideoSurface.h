#pragma once

#include "media/video/FrameConverter.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace tarnview::media {

class FrameMailbox;
struct VideoFrame;

// Draws pictures without OpenGL: libswscale converts and scales each new
// picture straight to the widget's size.
class RasterVideoSurface : public QWidget {
public:
    RasterVideoSurface(QWidget& parent, FrameMailbox& pictures);
    ~RasterVideoSurface() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FrameMailbox& m_pictures;
    FrameConverter m_converter;
    std::shared_ptr<const VideoFrame> m_shown; // the picture m_image holds
    QImage m_image;
};

} // namespace tarnview::media
