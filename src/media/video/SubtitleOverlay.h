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

// The subtitles over the picture on screen: asks the device's subtitles to
// draw the frame a surface paints, at the size and resolution it paints it,
// draws the newest drawing done, and keeps the image it made of it while it
// stays the same. The drawing is done elsewhere: the paint never waits for
// it. Repaints the surface when a drawing is done or the subtitles change
// without a new frame (another track, the events read, hidden or shown).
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
    // at |pixelRatio| device pixels to one: what to draw over it, if any;
    // never waits.
    std::optional<Placed> over(const VideoFrame& frame, const QRect& area, qreal pixelRatio);

private:
    void repaint();

    std::shared_ptr<SubtitleSource> m_source;       // GUI thread
    std::shared_ptr<const SubtitlePicture> m_drawn; // GUI thread: the picture m_image shows
    VideoSize m_imageArea;                          // GUI thread: the area it shows it in
    QImage m_image;                                 // GUI thread

    std::mutex m_mutex;           // leaf lock, besides Qt's posting
    QWidget* m_surface = nullptr; // guarded by m_mutex
};

} // namespace tarnview::media
