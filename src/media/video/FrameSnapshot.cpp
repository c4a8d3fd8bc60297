/*
 * Makes a still by running the asynchronous picture scaler to completion on the calling thread,
 * then painting the subtitles over the result. The picture comes first, since without one there is
 * nothing to draw on. The subtitle source is then polled for a drawing made for exactly this
 * frame's time and size, and if none comes before the deadline the bare picture is returned.
 */
#include "media/video/FrameSnapshot.h"

#include "media/device/SubtitleSource.h"
#include "media/device/VideoFrame.h"
#include "media/video/PictureArea.h"
#include "media/video/PictureScaler.h"

#include <QPainter>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

QImage pictureOf(const std::shared_ptr<const VideoFrame>& frame, QSize size)
{
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false; // guarded by mutex
    // Declared after the mutex, condition and flag that its callback uses, so it is destroyed
    // before them.
    PictureScaler scaler(
        QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
        [&] {
            const std::lock_guard lock(mutex);
            ready = true;
            done.notify_all();
        },
        PictureScaler::Counting::Uncounted);
    scaler.request(frame, size);
    {
        std::unique_lock lock(mutex);
        // The predicate covers a callback that ran before this wait began.
        done.wait(lock, [&] { return ready; });
    }
    QImage image;
    // The image is deep-copied because the scaler that holds it ends with this function.
    scaler.withPicture([&](const PictureScaler::Picture& picture) {
        if (picture.frame == frame)
            image = picture.image.copy();
    });
    return image;
}

std::optional<SubtitleDrawing> drawingOf(SubtitleSource& subtitles, std::chrono::microseconds time,
                                         VideoSize area, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Checked before the deadline, so even a wait of zero gets one try. A drawing for another
        // time or area is passed over and polling goes on.
        if (subtitles.caughtUp()) {
            auto drawing = subtitles.drawingFor(time, area);
            if (drawing && drawing->time == time && drawing->area == area)
                return drawing;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

QImage snapshotOf(const std::shared_ptr<const VideoFrame>& frame, SubtitleSource* subtitles,
                  std::chrono::milliseconds subtitleWait)
{
    const QSize size = shownShape(*frame);
    QImage image = pictureOf(frame, size);
    if (image.isNull() || !subtitles)
        return image;
    const auto drawing =
        drawingOf(*subtitles, frame->time, {size.width(), size.height()}, subtitleWait);
    if (!drawing || !drawing->picture || drawing->picture->width <= 0)
        return image;
    const SubtitlePicture& over = *drawing->picture;
    // Wraps the subtitle pixels without copying them, at four bytes a pixel; drawing keeps them
    // alive until the painting is done.
    const QImage layer(reinterpret_cast<const uchar*>(over.pixels.data()), over.width, over.height,
                       over.width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(QPoint(over.x, over.y), layer);
    return image;
}

} // namespace tarnview::media
