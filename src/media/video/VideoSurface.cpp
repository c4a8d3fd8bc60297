#include "media/video/VideoSurface.h"

#include "media/video/GlVideoSurface.h"
#include "media/video/RasterVideoSurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace tarnview::media {

namespace {

// Asked once: the renderer of the platform's OpenGL contexts; nothing when it
// has none.
const std::optional<std::string>& openGlRenderer()
{
    static const std::optional<std::string> renderer = []() -> std::optional<std::string> {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return std::nullopt;
        QOpenGLContext probe;
        QOffscreenSurface surface;
        surface.create();
        if (!probe.create() || !probe.makeCurrent(&surface))
            return std::nullopt;
        const auto* name =
            reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
        std::string result = name ? name : "";
        probe.doneCurrent();
        return result;
    }();
    return renderer;
}

} // namespace

bool isSoftwareRenderer(std::string_view renderer)
{
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                           "software rasterizer", "swiftshader"};
    return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view name) {
        return lower.find(name) != std::string::npos;
    });
}

VideoOutput chooseVideoOutput()
{
    const std::optional<std::string>& renderer = openGlRenderer();
    if (!renderer)
        return VideoOutput::Raster;
    if (const char* forced = std::getenv("TARNVIEW_VIDEO_OUTPUT")) {
        const std::string_view name(forced);
        if (name == "gl")
            return VideoOutput::OpenGl;
        if (name == "raster")
            return VideoOutput::Raster;
    }
    return isSoftwareRenderer(*renderer) ? VideoOutput::Raster : VideoOutput::OpenGl;
}

QWidget* createVideoSurface(QWidget& parent, FrameMailbox& pictures)
{
    if (chooseVideoOutput() == VideoOutput::OpenGl)
        return new GlVideoSurface(parent, pictures);
    return new RasterVideoSurface(parent, pictures);
}

} // namespace tarnview::media
