#include "media/video/GlVideoSurface.h"

#include "media/engine/VideoFrame.h"
#include "media/video/ColourSpace.h"
#include "media/video/FrameMailbox.h"

#include <QGenericMatrix>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QVector3D>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tarnview::media {

namespace {

const char* const kVertexShader = R"(
attribute vec2 position;
varying vec2 texCoord;
void main()
{
    // The first line of a picture is its top.
    texCoord = vec2((position.x + 1.0) * 0.5, (1.0 - position.y) * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

const char* const kYuvFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
uniform mat3 yuvToRgb;
uniform vec3 offset;
varying vec2 texCoord;
void main()
{
    vec3 yuv = vec3(texture2D(planeY, texCoord).r, texture2D(planeU, texCoord).r,
                    texture2D(planeV, texCoord).r);
    gl_FragColor = vec4(clamp(yuvToRgb * (yuv - offset), 0.0, 1.0), 1.0);
}
)";

const char* const kRgbaFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D planeY;
varying vec2 texCoord;
void main()
{
    gl_FragColor = vec4(texture2D(planeY, texCoord).rgb, 1.0);
}
)";

// A whole-widget quad as a triangle strip.
constexpr GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

// Three 8-bit planes Y, U, V in that order, each one byte per sample: the
// formats most decoders give, drawn without a conversion on the CPU.
bool isPlanarYuv8(const AVFrame& picture)
{
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    if (!format || format->nb_components != 3)
        return false;
    constexpr auto kExcluded = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_BITSTREAM;
    if (!(format->flags & AV_PIX_FMT_FLAG_PLANAR) || (format->flags & kExcluded))
        return false;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& component = format->comp[i];
        if (component.plane != i || component.depth != 8 || component.step != 1 ||
            component.shift != 0 || picture.linesize[i] <= 0)
            return false;
    }
    return true;
}

std::unique_ptr<QOpenGLShaderProgram> buildProgram(const char* fragmentShader)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader);
    program->bindAttributeLocation("position", 0);
    if (!program->link())
        return nullptr;
    return program;
}

} // namespace

GlVideoSurface::GlVideoSurface(QWidget& parent, FrameMailbox& pictures)
    : QOpenGLWidget(&parent), m_pictures(pictures)
{
    m_pictures.setReceiver(this);
}

GlVideoSurface::~GlVideoSurface()
{
    m_pictures.setReceiver(nullptr);
    releaseGl();
    // QOpenGLWidget's destructor destroys the context after this object is
    // gone: its notice must not reach releaseGl then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

bool GlVideoSurface::event(QEvent* event)
{
    if (event->type() == FrameMailbox::kFrameArrived) {
        update();
        return true;
    }
    return QOpenGLWidget::event(event);
}

void GlVideoSurface::initializeGL()
{
    initializeOpenGLFunctions();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlVideoSurface::releaseGl);
    m_yuvProgram = buildProgram(kYuvFragmentShader);
    m_rgbaProgram = buildProgram(kRgbaFragmentShader);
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
    m_haveGl = true;
    m_uploaded.reset();
}

void GlVideoSurface::releaseGl()
{
    if (!m_haveGl)
        return;
    makeCurrent();
    m_yuvProgram.reset();
    m_rgbaProgram.reset();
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
    const std::shared_ptr<const VideoFrame> picture = m_pictures.take();
    if (!picture || !m_yuvProgram || !m_rgbaProgram)
        return;
    if (picture != m_uploaded) {
        upload(*picture);
        m_uploaded = picture;
    }
    draw(*picture);
}

void GlVideoSurface::upload(const VideoFrame& frame)
{
    const AVFrame& picture = *frame.picture;
    if (isPlanarYuv8(picture)) {
        const AVPixFmtDescriptor* format =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
        const int chromaWidth = AV_CEIL_RSHIFT(picture.width, format->log2_chroma_w);
        const int chromaHeight = AV_CEIL_RSHIFT(picture.height, format->log2_chroma_h);
        uploadPlane(m_textures[0], picture.width, picture.height, picture.linesize[0], GL_LUMINANCE,
                    picture.data[0]);
        uploadPlane(m_textures[1], chromaWidth, chromaHeight, picture.linesize[1], GL_LUMINANCE,
                    picture.data[1]);
        uploadPlane(m_textures[2], chromaWidth, chromaHeight, picture.linesize[2], GL_LUMINANCE,
                    picture.data[2]);
        m_uploadedLayout = Layout::PlanarYuv;
        return;
    }
    const QSize size(picture.width, picture.height);
    const int stride = picture.width * 4;
    m_rgba.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture.height));
    if (!m_rgbaConverter.convert(picture, size, m_rgba.data(), stride))
        std::fill(m_rgba.begin(), m_rgba.end(), std::uint8_t{0});
    uploadPlane(m_textures[0], picture.width, picture.height, picture.width, GL_RGBA,
                m_rgba.data());
    m_uploadedLayout = Layout::Rgba;
}

// stride counts pixels, which for the one-byte planes is also bytes.
void GlVideoSurface::uploadPlane(GLuint texture, int width, int height, int stride, GLenum format,
                                 const void* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlVideoSurface::draw(const VideoFrame& frame)
{
    QOpenGLShaderProgram& program =
        m_uploadedLayout == Layout::PlanarYuv ? *m_yuvProgram : *m_rgbaProgram;
    program.bind();
    if (m_uploadedLayout == Layout::PlanarYuv) {
        const YuvToRgb conversion = yuvToRgb(*frame.picture);
        program.setUniformValue("yuvToRgb", QMatrix3x3(conversion.matrix.data()));
        program.setUniformValue(
            "offset", QVector3D(conversion.offset[0], conversion.offset[1], conversion.offset[2]));
        program.setUniformValue("planeU", 1);
        program.setUniformValue("planeV", 2);
    }
    program.setUniformValue("planeY", 0);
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
