#pragma once

#include "media/video/Placebo.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tarnview::media {

struct VideoFrame;

// Draws pictures with libplacebo into a framebuffer of the GL context that
// is current when it is made: each plane goes to the GPU as decoded, and
// libplacebo converts it in the stream's colours (matrix, range, chroma
// siting, primaries, transfer), tone-maps PQ and HLG into SDR BT.709 by
// ToneCurve with the stream's light levels, as the raster surface does, scales with
// Spline36 up and down (anti-aliased), and dithers deeper sources to the
// framebuffer's 8 bits. Every call, the destructor too, must find that
// context current.
class PlaceboRenderer {
public:
    // libplacebo on the current context, or why it cannot run there.
    static std::variant<std::unique_ptr<PlaceboRenderer>, std::string> create();
    ~PlaceboRenderer();
    PlaceboRenderer(const PlaceboRenderer&) = delete;
    PlaceboRenderer& operator=(const PlaceboRenderer&) = delete;

    // Whether the GPU takes the frame's planes as textures: their format, as
    // large as they are.
    bool takes(const VideoFrame& frame) const;

    // Draws frame, turned by its rotation, into area of the framebuffer
    // object framebuffer of size room (device pixels, top-left origin),
    // black around it; the planes go up only when frame is another one than
    // last time. False, with the reason in lastError(), when it cannot.
    bool draw(const std::shared_ptr<const VideoFrame>& frame, unsigned framebuffer, QSize room,
              QRect area);
    const std::string& lastError() const { return m_lastError; }

private:
    PlaceboRenderer() = default;
    bool start();
    bool upload(const std::shared_ptr<const VideoFrame>& frame);
    bool wrapTarget(unsigned framebuffer, QSize room);
    void unmap();

    std::string m_lastError; // declared first: libplacebo's log writes here until it goes
    PlaceboLogPtr m_log;
    PlaceboOpenGlPtr m_gl;
    PlaceboRendererPtr m_renderer;
    std::optional<PlaceboPlaneTextures> m_planes;
    PlaceboTexturePtr m_target; // the framebuffer drawn into, wrapped
    unsigned m_targetFramebuffer = 0;
    QSize m_targetSize;
    std::shared_ptr<const VideoFrame> m_uploaded; // the picture m_image shows
    std::optional<pl_frame> m_image;              // mapped: holds a reference to it
};

} // namespace tarnview::media
