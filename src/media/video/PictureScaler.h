#pragma once

#include "media/video/FrameConverter.h"

#include <QEvent>
#include <QImage>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tarnview::media {

struct VideoFrame;

// Converts and scales decoded pictures to packed RGB images (FrameConverter) on
// a thread of its own, so that the thread that draws only copies the result.
// The latest request wins: one still waiting when another comes is dropped.
// The worker writes each picture aside, into an image of its own, and swaps
// it with the finished one: a paint never waits for a conversion, and always
// has the newest complete picture to draw, however busy the worker is (4K on
// a loaded machine). A paint that had to skip it would leave the picture, its
// bars and what an on-screen text uncovered stale. The image aside costs a
// second picture's memory (8 MB for 1920x1080, 33 MB for 3840x2160) while
// pictures come; the worker lets it go when none has come for a while.
class PictureScaler {
public:
    enum class Presentation {
        AsDecoded, // the picture as stored, at the size asked for; whoever draws it turns it
        AsShown,   // as it appears on the screen: turned by the frame's rotation, in
                   // its display shape, as large as fits the size asked for
    };

    enum class Counting {
        Counted,   // the pictures of the video surfaces: FrameStatistics counts them
        Uncounted, // pictures besides the video (the preview over the seek bar)
    };

    // What a surface posts itself when the worker has a picture ready.
    static inline const QEvent::Type kPictureReady =
        static_cast<QEvent::Type>(QEvent::registerEventType());

    // The finished picture, as the drawing thread sees it.
    struct Picture {
        const QImage& image;                            // null before the first
        const std::shared_ptr<const VideoFrame>& frame; // what image shows
        bool firstDraw; // the frame was not handed out before (at any size)
    };

    // pictureReady runs on the worker after each finished picture and must
    // only queue (post an event), or read that picture (withPicture). format
    // is QImage::Format_RGB32 or Format_RGBA8888.
    PictureScaler(QImage::Format format, Presentation presentation,
                  std::function<void()> pictureReady, Counting counting = Counting::Counted);
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Any thread: converts frame to size pixels, or within them (AsShown).
    void request(std::shared_ptr<const VideoFrame> frame, QSize size);
    // Any thread: the frame at the size asked for last.
    void requestFrame(std::shared_ptr<const VideoFrame> frame);
    // Any thread: the frame asked for last, at size.
    void requestSize(QSize size);

    // Any thread: whether the frame asked for last has been handed to draw.
    bool latestDrawn() const;

    // The drawing thread: calls draw(Picture) with the newest finished picture,
    // which the worker leaves alone meanwhile. Never waits for a conversion,
    // at most for the worker to swap the next picture in.
    template <class Draw> void withPicture(Draw&& draw)
    {
        std::shared_ptr<const VideoFrame> drawn;
        {
            const std::lock_guard lock(m_pictureMutex);
            const bool first = !m_pictureDrawn;
            m_pictureDrawn = true;
            draw(Picture{m_picture, m_pictureFrame, first});
            drawn = m_pictureFrame;
        }
        noteDrawn(drawn);
    }

private:
    struct Request {
        std::shared_ptr<const VideoFrame> frame;
        QSize size;
    };

    void update(std::shared_ptr<const VideoFrame> frame, std::optional<QSize> size);
    void noteDrawn(const std::shared_ptr<const VideoFrame>& frame);
    void run(std::stop_token stop);
    std::optional<Request> nextRequest(const std::stop_token& stop);
    bool convertIntoPicture(const Request& request);
    QSize pictureSize(const Request& request) const;
    bool convert(const Request& request, QSize size, QImage& into);

    const QImage::Format m_format;
    const Presentation m_presentation;
    const bool m_counted;
    const std::function<void()> m_pictureReady;

    // Requests and what was drawn; taken before m_pictureMutex, never after.
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    Request m_wanted;       // guarded by m_mutex
    bool m_pending = false; // guarded by m_mutex; m_wanted not yet begun
    std::shared_ptr<const VideoFrame> m_convertedFrame; // guarded by m_mutex; in m_picture last
    std::weak_ptr<const VideoFrame> m_drawnFrame;       // guarded by m_mutex; handed to draw last

    // Held while the picture is drawn, and by the worker only to swap the
    // next one in.
    mutable std::mutex m_pictureMutex;
    QImage m_picture;                                 // guarded by m_pictureMutex
    std::shared_ptr<const VideoFrame> m_pictureFrame; // guarded by m_pictureMutex
    bool m_pictureDrawn = true;                       // guarded by m_pictureMutex

    // The worker's own.
    FrameConverter m_converter;
    QImage m_next; // being written; the picture before once swapped
    QImage m_unrotated;

    std::jthread m_worker; // declared last: stopped and joined first
};

} // namespace tarnview::media
