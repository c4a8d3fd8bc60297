#pragma once

#include "media/device/MediaDevice.h"
#include "media/video/SubtitleOverlay.h"

#include <QEvent>

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace tarnview::media {

// Holds the picture a device shows now, handed over on the device's threads,
// and asks the surface that draws it for a repaint on the GUI thread (or
// hands it straight on to the surface's worker). The last
// picture stays until another replaces it, so a stopped or paused device
// still shows its frame, and a new surface starts with it. A picture replaced
// before the surface took it counts as dropped (FrameStatistics).
class FrameMailbox final : public VideoSink {
public:
    // Posted to the receiver when a new picture is waiting.
    static inline const QEvent::Type kFrameArrived =
        static_cast<QEvent::Type>(QEvent::registerEventType());

    FrameMailbox();

    // Device threads: stores the frame and posts kFrameArrived unless one is
    // still on its way.
    void showFrame(std::shared_ptr<const VideoFrame> frame) override;
    void frameDropped() override;
    bool pictureOnScreen() const override;

    // GUI thread. The surface takes the picture when it draws; taking it also
    // lets the next frame post a new request.
    std::shared_ptr<const VideoFrame> take();
    // Any thread: the picture there now, the one on the screen or about to
    // be; leaves it for the surface to take.
    std::shared_ptr<const VideoFrame> latest() const;
    // GUI thread: the object that gets kFrameArrived; nullptr for none. The
    // receiver must unset itself before it is destroyed.
    void setReceiver(QObject* receiver);
    // GUI thread: instead of a receiver, a function that takes each picture
    // as it comes, on the device's thread under the mailbox's lock (so it
    // must only queue), beginning with the picture there now; empty for none.
    // drawn tells, on a device's thread, whether the surface has put the last
    // picture it was given on the screen.
    using Forwarder = std::function<void(std::shared_ptr<const VideoFrame>)>;
    void setForwarder(Forwarder forwarder, std::function<bool()> drawn = {});
    void clear();

    // What the surface draws over the pictures.
    SubtitleOverlay& subtitles() { return m_subtitles; }

private:
    mutable std::mutex m_mutex;                  // leaf lock, besides Qt's posting
    std::shared_ptr<const VideoFrame> m_picture; // guarded by m_mutex
    bool m_taken = false;                        // guarded by m_mutex; m_picture went to a surface
    QObject* m_receiver = nullptr;               // guarded by m_mutex
    Forwarder m_forwarder;                       // guarded by m_mutex
    std::function<bool()> m_forwardedDrawn;      // guarded by m_mutex
    bool m_repaintPosted = false;                // guarded by m_mutex
    SubtitleOverlay m_subtitles;
};

} // namespace tarnview::media
