/*
 * Finds the shape a frame is shown in and the centred rectangle it fills on a surface.
 */
#include "media/video/PictureArea.h"

#include "media/device/VideoFrame.h"

namespace tarnview::media {

QSize shownShape(const VideoFrame& frame)
{
    QSize shape(frame.displaySize.width, frame.displaySize.height);
    if (shape.isEmpty())
        shape = QSize(frame.picture->width, frame.picture->height);
    return frame.rotation == 90 || frame.rotation == 270 ? shape.transposed() : shape;
}

QRect pictureArea(QSize shape, QSize room)
{
    if (shape.isEmpty())
        return QRect(QPoint(0, 0), room);
    // A 1600x900 shape in an 800x600 room becomes 800x450 at (0, 75), leaving 75 lines above and
    // below.
    const QSize fitted = shape.scaled(room, Qt::KeepAspectRatio);
    return QRect(QPoint((room.width() - fitted.width()) / 2, (room.height() - fitted.height()) / 2),
                 fitted);
}

} // namespace tarnview::media
