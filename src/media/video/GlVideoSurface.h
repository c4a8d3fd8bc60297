#pragma once

#include "media/video/GpuPlanes.h"
#include "media/video/PictureScaler.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QOpenGLShaderProgram;

namespace tarnview::media {

class FrameMailbox;
class PlaceboRenderer;
struct VideoFrame;

// Draws pictures through OpenGL, turned by the frame's rotation and scaled
// into the widget in its display shape, centred between black bars, with
// the subtitles over them. libplacebo draws them where it can run on the
// context (PlaceboRenderer: the stream's colours, HDR tone-mapped, scaled
// and dithered with care). Elsewhere, and for pictures it cannot take, the
// surface's own shaders do: YUV pictures go to the GPU as they were decoded,
// one texture per plane (8-bit and deeper, planar and semi-planar), sampled
// bilinearly and converted to RGB; other formats, and pictures larger than
// the GPU's textures, are converted to RGBA by a worker first. GL objects
// belong to the current context and are made again when a new window gives
// the widget a new one.
class GlVideoSurface : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    // The GLSL the surface draws with.
    struct Shaders {
        const char* vertex;
        const char* fragment;
    };
    static const Shaders kStandardShaders;

    enum class Drawing {
        Placebo, // libplacebo where it runs, else the shaders
        Shaders, // the shaders alone
    };

    // shaderFailed runs on the GUI thread, inside the first paint of a context
    // whose shaders do not build, with the driver's log; the surface then
    // shows only black. It must not destroy the surface there and then.
    GlVideoSurface(QWidget& parent, FrameMailbox& pictures,
                   std::function<void(const QString& log)> shaderFailed,
                   Shaders shaders = kStandardShaders, Drawing drawing = Drawing::Placebo);
    ~GlVideoSurface() override;

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    void releaseGl();
    void startPlacebo();
    bool drawWithPlacebo();
    void drawSubtitles(const VideoFrame& frame);
    void convertIfNeeded();
    std::optional<GpuPlanes> planesOf(const VideoFrame& frame) const;
    void uploadCurrent();
    void uploadPlane(GLuint texture, const GpuPlanes::Plane& plane, int strideBytes,
                     const void* pixels);
    void placeViewport(const VideoFrame& frame);
    void draw(const VideoFrame& frame);

    FrameMailbox& m_pictures;
    const std::function<void(const QString& log)> m_shaderFailed;
    const Shaders m_shaders;
    const Drawing m_drawing;
    std::shared_ptr<const VideoFrame> m_current; // the last picture taken from the mailbox

    // GL objects of the current context; none before initializeGL.
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    QOpenGLBuffer m_quad;
    std::array<GLuint, 3> m_textures{};
    int m_maxTextureSize = 0;
    bool m_haveGl = false;
    std::shared_ptr<const VideoFrame> m_uploaded;       // the picture the textures hold
    GpuPlanes m_uploadedPlanes;                         // and how
    bool m_uploadedRgb = false;                         // converted to RGBA first
    std::unique_ptr<PlaceboRenderer> m_placebo;         // none where libplacebo cannot run
    std::shared_ptr<const VideoFrame> m_drawnByPlacebo; // the picture it last drew

    PictureScaler m_converter; // declared last: its worker stops first
};

} // namespace tarnview::media
