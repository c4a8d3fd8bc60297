#pragma once

#include <QRect>
#include <QSize>

namespace tarnview::media {

struct VideoFrame;

// The shape a frame appears in: its display size (the sample aspect ratio
// applied), turned sideways by a rotation of 90 or 270 degrees; the decoded
// size when the frame carries no display size.
QSize shownShape(const VideoFrame& frame);

// Where a picture of the given shape is drawn in a surface of size room: as
// large as fits without changing its shape, centred, with black bars in the
// rest. An empty shape fills the room.
QRect pictureArea(QSize shape, QSize room);

} // namespace tarnview::media
