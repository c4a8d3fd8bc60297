/*
 * Picks how video is drawn from what runs the platform's OpenGL. The probe goes from cheap to
 * costly and stops at the first answer: platform name, X extensions, then a real context whose
 * renderer string is matched against software renderers. Its result is kept for the process, while
 * the environment override is read on each call and only after the probe, so it can overrule a
 * software verdict but not a missing OpenGL. The widget factory hands the choice to a pane.
 */
#include "media/video/VideoSurface.h"

#include "media/video/VideoPane.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarnview::media {

namespace {

// Whether the X server can give a client direct access to a GPU (DRI2, DRI3,
// or NVIDIA's own GLX). Without it every OpenGL on that display is drawn on
// the CPU, and nothing need be loaded to learn so (Mesa's software renderer
// alone brings LLVM, some 50 MB).
bool xServerMayHaveGpu(xcb_connection_t* connection)
{
    for (const std::string_view name : {"DRI3", "DRI2", "NV-GLX"}) {
        const xcb_query_extension_cookie_t cookie =
            xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data());
        // Blocks for the server's answer; null on an error, which counts as absent. The reply is
        // the caller's to free.
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const bool present = reply && reply->present;
        std::free(reply);
        if (present)
            return true;
    }
    return false;
}

enum class OpenGlKind { None, Software, Hardware };

// Asked once: what draws the platform's OpenGL.
OpenGlKind openGlKind()
{
    // Needs a running QGuiApplication: the first call fixes the answer for good.
    static const OpenGlKind kind = [] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return OpenGlKind::None;
        // Null on platforms other than X11, which go on to the context probe.
        if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            x11 && !xServerMayHaveGpu(x11->connection()))
            return OpenGlKind::Software;
        QOpenGLContext probe;
        QOffscreenSurface surface;
        surface.create();
        if (!probe.create() || !probe.makeCurrent(&surface))
            return OpenGlKind::None;
        // Read while the context is current; a null string counts as software.
        const auto* renderer =
            reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
        const bool software = !renderer || isSoftwareRenderer(renderer);
        probe.doneCurrent();
        return software ? OpenGlKind::Software : OpenGlKind::Hardware;
    }();
    return kind;
}

} // namespace

bool isSoftwareRenderer(std::string_view renderer)
{
    std::string lower(renderer);
    // Through unsigned char, as std::tolower is undefined for negative values. "Software
    // Rasterizer" thus matches "software rasterizer".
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
    const OpenGlKind kind = openGlKind();
    if (kind == OpenGlKind::None)
        return VideoOutput::Raster;
    // Any other value falls through to the automatic choice.
    if (const char* forced = std::getenv("TARNVIEW_VIDEO_OUTPUT")) {
        const std::string_view name(forced);
        if (name == "gl")
            return VideoOutput::OpenGl;
        if (name == "raster")
            return VideoOutput::Raster;
    }
    return kind == OpenGlKind::Hardware ? VideoOutput::OpenGl : VideoOutput::Raster;
}

QWidget* createVideoSurface(QWidget& parent, FrameMailbox& pictures)
{
    return new VideoPane(parent, pictures, chooseVideoOutput());
}

} // namespace tarnview::media
