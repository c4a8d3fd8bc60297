#include "media/video/PlaceboRenderer.h"

#include "media/device/VideoFrame.h"
#include "media/video/ColourSpace.h"
#include "media/video/PlaceboAvFrame.h"
#include "media/video/ToneCurve.h"

#include <libplacebo/shaders/colorspace.h>
#include <libplacebo/tone_mapping.h>

namespace tarnview::media {

namespace {

// GL_RGBA8: the format of QOpenGLWidget's framebuffer, which tells
// libplacebo to dither to 8 bits.
constexpr int kTargetFormat = 0x8058;

// ToneCurve as libplacebo's tone-mapping function, so that both surfaces
// show HDR alike: light in cd/m², up to the content's peak (input_max), to
// light up to the display's white (output_max).
void mapByToneCurve(float* lut, const pl_tone_map_params* params)
{
    const ToneCurve curve(params->input_max);
    for (std::size_t i = 0; i < params->lut_size; ++i)
        lut[i] = static_cast<float>(curve.displayLight(lut[i]) * params->output_max);
}

const pl_tone_map_function kToneCurveFunction = [] {
    pl_tone_map_function function{};
    function.name = "tarnview";
    function.description = "Tarnview's tone curve";
    function.scaling = PL_HDR_NITS;
    function.map = mapByToneCurve;
    return function;
}();

// HDR into SDR by ToneCurve on each pixel's brightest component, as the
// raster surface does, with no crosstalk between the components, which
// would grey saturated highlights; colours outside BT.709 are then clipped,
// as there.
const pl_color_map_params kColourMapping = [] {
    pl_color_map_params mapping = pl_color_map_default_params;
    mapping.tone_mapping_function = &kToneCurveFunction;
    mapping.tone_mapping_mode = PL_TONE_MAP_MAX;
    mapping.tone_mapping_crosstalk = 0.0f;
    mapping.gamut_mode = PL_GAMUT_CLIP;
    return mapping;
}();

// libplacebo's high quality (anti-aliased downscaling, blue-noise
// dithering), with changes measured against zimg's Spline36
// and Lanczos: Spline36 up and down, as mpv's gpu-hq scales. Its round EWA
// Lanczos blurred single-pixel detail at twice the size (32.3 dB against
// 36.7 for Spline36 in bench/picture-quality's 480p frame), and Mitchell down
// was softer (26 against 43 dB at a third of the size). Both in the signal's
// own gamma, as zimg and encoders scale, rather than in linear light (42
// against 35 dB at twice the size); no anti-ringing, which cost 11 dB on a
// zone plate. Chroma planes go up by Spline36 too: with EWA Lanczos there,
// the whole player took 2.7 times the CPU playing 720p at natural size on
// llvmpipe. Without debanding, whose grain would change every picture as it
// was made. And without measuring each picture's peak: libplacebo smooths
// that over a hundred pictures, so after every start and seek highlights
// brightened and dimmed for seconds; the stream's own light levels hold
// still, and are what the raster surface goes by.
const pl_render_params kRenderParams = [] {
    pl_render_params params = pl_render_high_quality_params;
    params.upscaler = &pl_filter_spline36;
    params.downscaler = &pl_filter_spline36;
    params.plane_upscaler = &pl_filter_spline36;
    params.disable_linear_scaling = true;
    params.antiringing_strength = 0.0f;
    params.deband_params = nullptr;
    params.peak_detect_params = nullptr;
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
    // where they are SDR and of standard gamut. HDR goes to BT.709 with
    // BT.1886's gamma on a display of true black, as zimg encodes it on the
    // raster surface; libplacebo's own guess of a 1000:1 display would
    // darken the shadows there. Its white stands for ToneCurve's display
    // white, so that a grade dimmer than that shows its light as it is, as
    // there, rather than stretched up to white by libplacebo's SDR white.
    target.color = pl_color_space_unknown;
    if (dynamicRangeOf(*frame->picture) != DynamicRange::Standard) {
        target.color.primaries = PL_COLOR_PRIM_BT_709;
        target.color.transfer = PL_COLOR_TRC_GAMMA24;
        target.color.hdr.max_luma = static_cast<float>(ToneCurve::kDisplayWhiteNits);
    }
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
    // The content's peak as the raster surface takes it: libplacebo reads
    // only the mastering display's, where the content light level, when
    // known, is nearer the truth.
    if (pl_color_transfer_is_hdr(image.color.transfer))
        image.color.hdr.max_luma = static_cast<float>(contentPeakOf(picture));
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
