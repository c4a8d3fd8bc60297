#pragma once

#include <string_view>

class QWidget;

namespace tarnview::media {

class FrameMailbox;

enum class VideoOutput {
    OpenGl, // the GPU converts and scales
    Raster, // a worker converts and scales into the window's shared-memory image
};

// The cheapest correct way to draw video on this display: OpenGL on a real
// GPU; the raster path where OpenGL is missing (Qt's offscreen platform) or
// would run in software on the CPU (llvmpipe, softpipe; every OpenGL on an X
// server without DRI, such as Xvfb), where it costs several times what one
// conversion straight to the screen's size does.
// TARNVIEW_VIDEO_OUTPUT=gl or =raster chooses one outright (gl only where
// the platform has OpenGL).
VideoOutput chooseVideoOutput();

// Whether the GL_RENDERER string names a renderer that runs on the CPU.
bool isSoftwareRenderer(std::string_view renderer);

// Makes the widget that shows the mailbox's pictures, each as large as fits
// in its display shape, centred between black bars, as a child of parent,
// drawn by the chosen output (VideoPane). The caller places it and owns it
// with parent.
QWidget* createVideoSurface(QWidget& parent, FrameMailbox& pictures);

} // namespace tarnview::media
