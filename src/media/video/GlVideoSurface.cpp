#include "media/video/GlVideoSurface.h"

#include "media/device/VideoFrame.h"
#include "media/video/ColourSpace.h"
#include "media/video/FrameMailbox.h"
#include "media/video/FrameStatistics.h"
#include "media/video/PictureArea.h"
#include "media/video/PlaceboRenderer.h"

#include <QCoreApplication>
#include <QGenericMatrix>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QVector3D>

#include <cmath>
#include <iostream>
#include <mutex>
#include <numbers>

namespace tarnview::media {

namespace {

// turn maps a place on the widget to the place in the upright picture that
// shows there, undoing the frame's clockwise rotation.
const char* const kVertexShader = R"(
attribute vec2 position;
uniform mat2 turn;
varying vec2 texCoord;
void main()
{
    vec2 upright = turn * position;
    // The first line of a picture is its top.
    texCoord = vec2((upright.x + 1.0) * 0.5, (1.0 - upright.y) * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Each of Y, U and V is a weighted sum of its plane's texel: one byte, a
// byte of two interleaved samples, or the two bytes of a deeper sample.
const char* const kFragmentShader = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
uniform vec4 weightY;
uniform vec4 weightU;
uniform vec4 weightV;
uniform mat3 yuvToRgb;
uniform vec3 offset;
varying vec2 texCoord;
void main()
{
    vec3 yuv = vec3(dot(texture2D(planeY, texCoord), weightY),
                    dot(texture2D(planeU, texCoord), weightU),
                    dot(texture2D(planeV, texCoord), weightV));
    gl_FragColor = vec4(clamp(yuvToRgb * (yuv - offset), 0.0, 1.0), 1.0);
}
)";

// A whole-widget quad as a triangle strip.
constexpr GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

// An RGBA picture from the converter in the same shader: R, G and B read
// straight through an identity matrix.
GpuPlanes rgbaPlanes(QSize size)
{
    GpuPlanes planes;
    planes.planeCount = 1;
    planes.planes[0] = {GpuPlanes::Texel::FourBytes, size.width(), size.height()};
    planes.samplePlane = {0, 0, 0};
    planes.weights = {QVector4D(1, 0, 0, 0), QVector4D(0, 1, 0, 0), QVector4D(0, 0, 1, 0)};
    return planes;
}

GLenum glFormatOf(GpuPlanes::Texel texel)
{
    switch (texel) {
    case GpuPlanes::Texel::OneByte:
        return GL_LUMINANCE;
    case GpuPlanes::Texel::TwoBytes:
        return GL_LUMINANCE_ALPHA;
    case GpuPlanes::Texel::FourBytes:
        return GL_RGBA;
    }
    return GL_LUMINANCE;
}

int bytesOf(GpuPlanes::Texel texel)
{
    switch (texel) {
    case GpuPlanes::Texel::OneByte:
        return 1;
    case GpuPlanes::Texel::TwoBytes:
        return 2;
    case GpuPlanes::Texel::FourBytes:
        return 4;
    }
    return 1;
}

// Undoes a clockwise turn by degrees: a counterclockwise one, in the y-up
// coordinates of the quad, row-major.
QMatrix2x2 undoTurn(int degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    const auto cosine = static_cast<float>(std::round(std::cos(radians)));
    const auto sine = static_cast<float>(std::round(std::sin(radians)));
    const float values[] = {cosine, -sine, sine, cosine};
    return QMatrix2x2(values);
}

} // namespace

const GlVideoSurface::Shaders GlVideoSurface::kStandardShaders = {kVertexShader, kFragmentShader};

GlVideoSurface::GlVideoSurface(QWidget& parent, FrameMailbox& pictures,
                               std::function<void(const QString& log)> shaderFailed,
                               Shaders shaders, Drawing drawing)
    : QOpenGLWidget(&parent), m_pictures(pictures), m_shaderFailed(std::move(shaderFailed)),
      m_shaders(shaders), m_drawing(drawing),
      m_converter(QImage::Format_RGBA8888, PictureScaler::Presentation::AsDecoded, [this] {
          QCoreApplication::postEvent(this, new QEvent(PictureScaler::kPictureReady));
      })
{
    m_pictures.setReceiver(this);
    m_pictures.subtitles().setSurface(this);
}

GlVideoSurface::~GlVideoSurface()
{
    m_pictures.subtitles().setSurface(nullptr);
    m_pictures.setReceiver(nullptr);
    releaseGl();
    // QOpenGLWidget's destructor destroys the context after this object is
    // gone: its notice must not reach releaseGl then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

bool GlVideoSurface::event(QEvent* event)
{
    if (event->type() == FrameMailbox::kFrameArrived ||
        event->type() == PictureScaler::kPictureReady) {
        update();
        return true;
    }
    return QOpenGLWidget::event(event);
}

void GlVideoSurface::initializeGL()
{
    initializeOpenGLFunctions();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlVideoSurface::releaseGl);
    m_program = std::make_unique<QOpenGLShaderProgram>();
    // A shader that does not compile is left out, and the program may still
    // link without it: each step must hold.
    const bool built =
        m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, m_shaders.vertex) &&
        m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, m_shaders.fragment);
    m_program->bindAttributeLocation("position", 0);
    if (!built || !m_program->link()) {
        const QString log = m_program->log();
        m_program.reset();
        m_shaderFailed(log);
    }
    m_quad = QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
    m_quad.create();
    m_quad.bind();
    m_quad.allocate(kQuad, sizeof kQuad);
    m_quad.release();
    glGenTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    for (GLuint texture : m_textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
    m_haveGl = true;
    m_uploaded.reset();
    if (m_drawing == Drawing::Placebo)
        startPlacebo();
    // What the last context drew may need converting on this one.
    if (m_current)
        convertIfNeeded();
}

// An OpenGL libplacebo cannot use (too old, or GLES without what it needs)
// still shows the picture through the shaders; the program says so once a run.
void GlVideoSurface::startPlacebo()
{
    auto started = PlaceboRenderer::create();
    if (auto* renderer = std::get_if<std::unique_ptr<PlaceboRenderer>>(&started)) {
        m_placebo = std::move(*renderer);
        return;
    }
    static std::once_flag told;
    std::call_once(told, [&] {
        std::cerr << "tarnview: libplacebo cannot draw on this OpenGL, so video is drawn "
                     "without it: "
                  << std::get<std::string>(started) << std::endl;
    });
}

void GlVideoSurface::releaseGl()
{
    if (!m_haveGl)
        return;
    makeCurrent();
    m_placebo.reset();
    m_drawnByPlacebo.reset();
    m_program.reset();
    m_quad.destroy();
    glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    m_textures = {};
    m_haveGl = false;
    m_uploaded.reset();
    doneCurrent();
}

void GlVideoSurface::paintGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_program)
        return;
    std::shared_ptr<const VideoFrame> picture = m_pictures.take();
    if (!picture) {
        m_current.reset();
        return;
    }
    if (picture != m_current) {
        m_current = std::move(picture);
        convertIfNeeded();
    }
    if (drawWithPlacebo())
        return;
    if (m_current != m_uploaded)
        uploadCurrent();
    if (!m_uploaded)
        return;
    draw(*m_uploaded);
    drawSubtitles(*m_uploaded);
}

// Draws the current picture with libplacebo, where it runs and takes the
// picture. A failure there leaves the shaders to draw on this context from
// then on, and is told once a run.
bool GlVideoSurface::drawWithPlacebo()
{
    if (!m_placebo || !m_placebo->takes(*m_current))
        return false;
    const qreal ratio = devicePixelRatioF();
    const QSize room(qRound(width() * ratio), qRound(height() * ratio));
    if (room.isEmpty())
        return true; // nothing shows, and there is nothing to wrap
    const QRect area = pictureArea(shownShape(*m_current), room);
    if (!m_placebo->draw(m_current, defaultFramebufferObject(), room, area)) {
        static std::once_flag told;
        std::call_once(told, [&] {
            std::cerr << "tarnview: libplacebo could not draw a picture, so video is drawn "
                         "without it: "
                      << m_placebo->lastError() << std::endl;
        });
        m_placebo.reset();
        m_drawnByPlacebo.reset();
        convertIfNeeded();
        return false;
    }
    // libplacebo leaves its own framebuffers bound; Qt composes from its own.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    if (m_current != m_drawnByPlacebo) {
        m_drawnByPlacebo = m_current;
        FrameStatistics::frameShown();
    }
    drawSubtitles(*m_current);
    return true;
}

void GlVideoSurface::drawSubtitles(const VideoFrame& frame)
{
    const QRect area = pictureArea(shownShape(frame), size());
    if (const auto subtitles = m_pictures.subtitles().over(frame, area, devicePixelRatioF())) {
        QPainter painter(this);
        painter.drawImage(subtitles->at, subtitles->image);
    }
}

// Asks the worker for an RGBA picture of the current one where neither
// libplacebo nor the shaders take it as decoded.
void GlVideoSurface::convertIfNeeded()
{
    if ((m_placebo && m_placebo->takes(*m_current)) || planesOf(*m_current))
        return;
    const AVFrame& decoded = *m_current->picture;
    const QSize most(m_maxTextureSize, m_maxTextureSize);
    QSize size(decoded.width, decoded.height);
    if (size.width() > most.width() || size.height() > most.height())
        size = size.scaled(most, Qt::KeepAspectRatio);
    m_converter.request(m_current, size);
}

// The layout in which frame goes to the GPU as decoded: nothing for a format
// the shader cannot read or a picture larger than a texture can be.
std::optional<GpuPlanes> GlVideoSurface::planesOf(const VideoFrame& frame) const
{
    const AVFrame& picture = *frame.picture;
    if (picture.width > m_maxTextureSize || picture.height > m_maxTextureSize)
        return std::nullopt;
    return gpuPlanesFor(picture);
}

// Uploads the current picture's planes, or the converter's RGBA picture of
// it once that is ready; until then the textures keep the previous picture.
void GlVideoSurface::uploadCurrent()
{
    if (const auto planes = planesOf(*m_current)) {
        const AVFrame& picture = *m_current->picture;
        for (int i = 0; i < planes->planeCount; ++i) {
            const auto index = static_cast<std::size_t>(i);
            uploadPlane(m_textures[index], planes->planes[index], picture.linesize[i],
                        picture.data[i]);
        }
        m_uploadedPlanes = *planes;
        m_uploadedRgb = false;
        m_uploaded = m_current;
        FrameStatistics::frameShown();
        return;
    }
    m_converter.withPicture([&](const PictureScaler::Picture& converted) {
        if (converted.frame != m_current || converted.image.isNull())
            return;
        const GpuPlanes planes = rgbaPlanes(converted.image.size());
        uploadPlane(m_textures[0], planes.planes[0],
                    static_cast<int>(converted.image.bytesPerLine()), converted.image.constBits());
        m_uploadedPlanes = planes;
        m_uploadedRgb = true;
        m_uploaded = m_current;
        FrameStatistics::frameShown();
    });
}

void GlVideoSurface::uploadPlane(GLuint texture, const GpuPlanes::Plane& plane, int strideBytes,
                                 const void* pixels)
{
    const GLenum format = glFormatOf(plane.texel);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, strideBytes / bytesOf(plane.texel));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), plane.width, plane.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The picture keeps its display shape: the quad covers only its area, and
// the clear colour stays in the bars.
void GlVideoSurface::placeViewport(const VideoFrame& frame)
{
    const qreal ratio = devicePixelRatioF();
    const QSize room(qRound(width() * ratio), qRound(height() * ratio));
    const QRect area = pictureArea(shownShape(frame), room);
    // GL counts lines from the bottom.
    glViewport(area.x(), room.height() - area.y() - area.height(), area.width(), area.height());
}

void GlVideoSurface::draw(const VideoFrame& frame)
{
    placeViewport(frame);
    QOpenGLShaderProgram& program = *m_program;
    program.bind();
    if (m_uploadedRgb) {
        const float identity[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        program.setUniformValue("yuvToRgb", QMatrix3x3(identity));
        program.setUniformValue("offset", QVector3D(0, 0, 0));
    } else {
        const YuvToRgb conversion = yuvToRgb(*frame.picture);
        program.setUniformValue("yuvToRgb", QMatrix3x3(conversion.matrix.data()));
        program.setUniformValue(
            "offset", QVector3D(conversion.offset[0], conversion.offset[1], conversion.offset[2]));
    }
    program.setUniformValue("turn", undoTurn(frame.rotation));
    program.setUniformValue("planeY", m_uploadedPlanes.samplePlane[0]);
    program.setUniformValue("planeU", m_uploadedPlanes.samplePlane[1]);
    program.setUniformValue("planeV", m_uploadedPlanes.samplePlane[2]);
    program.setUniformValue("weightY", m_uploadedPlanes.weights[0]);
    program.setUniformValue("weightU", m_uploadedPlanes.weights[1]);
    program.setUniformValue("weightV", m_uploadedPlanes.weights[2]);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, m_textures[static_cast<std::size_t>(i)]);
    }
    m_quad.bind();
    program.enableAttributeArray(0);
    program.setAttributeBuffer(0, GL_FLOAT, 0, 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray(0);
    m_quad.release();
    glActiveTexture(GL_TEXTURE0);
    program.release();
}

} // namespace tarnview::media
