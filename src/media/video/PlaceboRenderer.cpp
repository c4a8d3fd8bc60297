#include "media/video/PlaceboRenderer.h"

#include "media/device/VideoFrame.h"
#include "media/video/ColourSpace.h"
#include "media/video/PlaceboAvFrame.h"

#include <libplacebo/shaders/colorspace.h>
#include <libplacebo/tone_mapping.h>

namespace tarnview::media {

namespace {

// GL_RGBA8: the format of QOpenGLWidget's framebuffer, which tells
// libplacebo to dither to 8 bits.
constexpr int kTargetFormat = 0x8058;

// HDR into SDR by the curve of ITU-R BT.2390 with the Report's own knee
// (libplacebo's default knee sits higher, and shows graphics white at 203
// cd/m² as light grey), guided by the stream's mastering and content light
// levels and by the peak measured in the picture; colours outside BT.709 are
// desaturated towards white at their luminance rather than clipped channel
// by channel.
const pl_color_map_params kColourMapping = [] {
    pl_color_map_params mapping = pl_color_map_default_params;
    mapping.tone_mapping_function = &pl_tone_map_bt2390;
    mapping.tone_mapping_param = 0.5f;
    mapping.gamut_mode = PL_GAMUT_DESATURATE;
    return mapping;
}();

// libplacebo's high quality (anti-aliased downscaling, blue-noise
// dithering, peak detection), with changes measured against zimg's Spline36
// and Lanczos: Spline36 up and down, as mpv's gpu-hq scales. Its round EWA
// Lanczos blurred single-pixel detail at twice the size (32.3 dB against
// 36.7 for Spline36 in bench/picture-quality's 480p frame), and Mitchell down
// was softer (26 against 43 dB at a third of the size). Both in the signal's
// own gamma, as zimg and encoders scale, rather than in linear light (42
// against 35 dB at twice the size); no anti-ringing, which cost 11 dB on a
// zone plate. Chroma planes go up by Spline36 too: with EWA Lanczos there,
// the whole player took 2.7 times the CPU playing 720p at natural size on
// llvmpipe. And without debanding, whose grain would change every picture as
// it was made.
const pl_render_params kRenderParams = [] {
    pl_render_params params = pl_render_high_quality_params;
    params.upscaler = &pl_filter_spline36;
    params.downscaler = &pl_filter_spline36;
    params.plane_upscaler = &pl_filter_spline36;
    params.disable_linear_scaling = true;
    params.antiringing_strength = 0.0f;
    params.deband_params = nullptr;
    params.peak_detect_params = &pl_peak_detect_default_params;
    params.color_map_params = &kColourMapping;
    return params;
}();

void keepError(void* priv, pl_log_level level, const char* message)
{
    if (level <= PL_LOG_ERR)
        *static_cast<std::string*>(priv) = message;
}

pl_rotation rotationOf(const VideoFrame& frame)
{
    return static_cast<pl_rotation>(frame.rotation / 90);
}

} // namespace

std::variant<std::unique_ptr<PlaceboRenderer>, std::string> PlaceboRenderer::create()
{
    auto renderer = std::unique_ptr<PlaceboRenderer>(new PlaceboRenderer());
    if (!renderer->start())
        return renderer->m_lastError.empty() ? std::string("no reason given")
                                             : renderer->m_lastError;
    return renderer;
}

bool PlaceboRenderer::start()
{
    pl_log_params logParams = pl_log_default_params;
    logParams.log_cb = keepError;
    logParams.log_priv = &m_lastError;
    logParams.log_level = PL_LOG_ERR;
    m_log.reset(pl_log_create(PL_API_VER, &logParams));
    if (!m_log)
        return false;

    pl_opengl_params glParams = pl_opengl_default_params;
    // The GL surface runs on a software renderer only when chosen outright.
    glParams.allow_software = true;
    m_gl.reset(pl_opengl_create(m_log.get(), &glParams));
    if (!m_gl)
        return false;
    m_renderer.reset(pl_renderer_create(m_log.get(), m_gl->gpu));
    if (!m_renderer)
        return false;
    m_planes.emplace(m_gl->gpu);
    return true;
}

PlaceboRenderer::~PlaceboRenderer()
{
    unmap();
}

bool PlaceboRenderer::takes(const VideoFrame& frame) const
{
    const AVFrame& picture = *frame.picture;
    const int most = static_cast<int>(m_gl->gpu->limits.max_tex_2d_dim);
    return picture.width <= most && picture.height <= most &&
           tarnview_placebo_takes_format(m_gl->gpu, picture.format);
}

bool PlaceboRenderer::draw(const std::shared_ptr<const VideoFrame>& frame, unsigned framebuffer,
                           QSize room, QRect area)
{
    if (frame != m_uploaded && !upload(frame))
        return false;
    if (!wrapTarget(framebuffer, room))
        return false;

    pl_frame image = *m_image;
    image.rotation = rotationOf(*frame);

    pl_frame target{};
    target.num_planes = 1;
    target.planes[0].texture = m_target.get();
    target.planes[0].components = 4;
    target.planes[0].component_mapping[0] = PL_CHANNEL_R;
    target.planes[0].component_mapping[1] = PL_CHANNEL_G;
    target.planes[0].component_mapping[2] = PL_CHANNEL_B;
    target.planes[0].component_mapping[3] = PL_CHANNEL_A;
    target.repr.sys = PL_COLOR_SYSTEM_RGB;
    target.repr.levels = PL_COLOR_LEVELS_FULL;
    target.repr.alpha = PL_ALPHA_PREMULTIPLIED;
    target.repr.bits.sample_depth = 8;
    target.repr.bits.color_depth = 8;
    // Left unknown, the display takes the picture's primaries and transfer
    // where they are SDR and of standard gamut, else SDR BT.709.
    target.color = pl_color_space_unknown;
    // GL's framebuffer counts lines from the bottom: the picture is drawn
    // upside down into it, so that it shows upright.
    target.crop = {static_cast<float>(area.left()), static_cast<float>(room.height() - area.top()),
                   static_cast<float>(area.left() + area.width()),
                   static_cast<float>(room.height() - area.top() - area.height())};
    return pl_render_image(m_renderer.get(), &image, &target, &kRenderParams);
}

bool PlaceboRenderer::upload(const std::shared_ptr<const VideoFrame>& frame)
{
    unmap();
    const AVFrame& picture = *frame->picture;
    pl_frame image{};
    if (!tarnview_placebo_map_frame(m_gl->gpu, &image, m_planes->data(), &picture,
                                    colourSpaceOf(picture), isFullRange(picture)))
        return false;
    m_image = image;
    m_uploaded = frame;
    return true;
}

bool PlaceboRenderer::wrapTarget(unsigned framebuffer, QSize room)
{
    if (m_target && framebuffer == m_targetFramebuffer && room == m_targetSize)
        return true;
    m_target.reset();
    pl_opengl_wrap_params wrap{};
    wrap.framebuffer = framebuffer;
    wrap.width = room.width();
    wrap.height = room.height();
    wrap.iformat = kTargetFormat;
    m_target = PlaceboTexturePtr(pl_opengl_wrap(m_gl->gpu, &wrap), {m_gl->gpu});
    m_targetFramebuffer = framebuffer;
    m_targetSize = room;
    return m_target != nullptr;
}

void PlaceboRenderer::unmap()
{
    if (m_image)
        tarnview_placebo_unmap_frame(m_gl->gpu, &*m_image);
    m_image.reset();
    m_uploaded.reset();
}

} // namespace tarnview::media
