#pragma once

#include "media/device/SubtitleSource.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <memory>
#include <mutex>
#include <optional>

class QWidget;

namespace tarnview::media {

struct VideoFrame;

// The subtitles over the picture on screen: asks the device's subtitles for
// the frame a surface draws, at the size and resolution it draws it, and
// keeps the image it made of them while they stay the same. Repaints the
// surface when the subtitles change without a new frame (another track, the
// events read, hidden or shown).
class SubtitleOverlay {
public:
    ~SubtitleOverlay();

    // GUI thread. The subtitles to draw; nullptr for none (hidden, or no
    // device open). The surface repaints.
    void setSource(std::shared_ptr<SubtitleSource> source);
    // GUI thread. The surface that draws them; nullptr for none. A surface
    // unsets itself before it goes.
    void setSurface(QWidget* surface);

    // An image to draw over the picture, at a place in the surface.
    struct Placed {
        QImage image; // its device pixel ratio set: drawn 1:1 on the screen
        QPointF at;   // logical pixels
    };
    // GUI thread, while a surface paints |frame| in |area| (logical pixels)
    // at |pixelRatio| device pixels to one: what to draw over it, if any.
    std::optional<Placed> over(const VideoFrame& frame, const QRect& area, qreal pixelRatio);

private:
    void repaint();

    std::shared_ptr<SubtitleSource> m_source;       // GUI thread
    std::shared_ptr<const SubtitlePicture> m_drawn; // GUI thread: the picture m_image shows
    QImage m_image;                                 // GUI thread

    std::mutex m_mutex;           // leaf lock, besides Qt's posting
    QWidget* m_surface = nullptr; // guarded by m_mutex
};

} // namespace tarnview::media
