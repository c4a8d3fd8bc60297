#pragma once

class QWidget;

namespace tarnview::media {

class FrameMailbox;

// Makes the widget that shows the mailbox's pictures, stretched to its own
// size without regard to aspect, as a child of parent: drawn through OpenGL
// where the platform has it, in software where not (Qt's offscreen platform).
// The caller places it and owns it with parent.
QWidget* createVideoSurface(QWidget& parent, FrameMailbox& pictures);

} // namespace tarnview::media
