#pragma once

#include "media/video/FrameConverter.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <array>
#include <memory>
#include <vector>

class QOpenGLShaderProgram;

namespace tarnview::media {

class FrameMailbox;
struct VideoFrame;

// Draws pictures through OpenGL: planar 8-bit YUV pictures go to the GPU as
// they were decoded, one texture per plane, and a shader converts them to
// RGB; other formats are converted to RGBA with libswscale first. The GPU
// scales to the widget's size. GL objects belong to the current context and
// are made again when a new window gives the widget a new one.
class GlVideoSurface : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    GlVideoSurface(QWidget& parent, FrameMailbox& pictures);
    ~GlVideoSurface() override;

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    enum class Layout { PlanarYuv, Rgba };

    void releaseGl();
    void upload(const VideoFrame& frame);
    void uploadPlane(GLuint texture, int width, int height, int stride, GLenum format,
                     const void* pixels);
    void draw(const VideoFrame& frame);

    FrameMailbox& m_pictures;
    FrameConverter m_rgbaConverter{AV_PIX_FMT_RGBA};
    std::vector<std::uint8_t> m_rgba;

    // GL objects of the current context; none before initializeGL.
    std::unique_ptr<QOpenGLShaderProgram> m_yuvProgram;
    std::unique_ptr<QOpenGLShaderProgram> m_rgbaProgram;
    QOpenGLBuffer m_quad;
    std::array<GLuint, 3> m_textures{};
    bool m_haveGl = false;
    std::shared_ptr<const VideoFrame> m_uploaded; // the picture the textures hold
    Layout m_uploadedLayout = Layout::Rgba;
};

} // namespace tarnview::media
