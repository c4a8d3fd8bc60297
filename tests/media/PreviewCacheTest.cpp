// The preview's finished pictures: found again for every place within their
// frame's time at the size they were made for, the oldest forgotten first.

#include "media/PreviewCache.h"
#include "media/device/VideoFrame.h"

#include <gtest/gtest.h>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

VideoFrame frameAt(std::chrono::milliseconds time)
{
    VideoFrame frame;
    frame.time = time;
    frame.duration = 40ms;
    frame.displaySize = {1920, 1080};
    return frame;
}

QImage pictureOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(PreviewCacheTest, FindsAFramesPictureWithinItsTimeAtItsSize)
{
    PreviewCache cache(1024 * 1024);
    cache.keep(frameAt(1000ms), pictureOf({160, 90}, Qt::red));
    cache.keep(frameAt(1040ms), pictureOf({160, 90}, Qt::blue));
    const struct {
        std::chrono::milliseconds place;
        QSize room;
        std::optional<std::chrono::microseconds> found; // the frame's time
    } cases[] = {
        {1000ms, {160, 90}, 1000ms},  {1039ms, {160, 90}, 1000ms}, {1040ms, {160, 90}, 1040ms},
        {1079ms, {160, 90}, 1040ms},  {999ms, {160, 90}, {}},      {1080ms, {160, 90}, {}},
        {1000ms, {160, 120}, 1000ms}, // a room of another shape: the same picture fits
        {1000ms, {320, 180}, {}},     // a larger room needs a larger picture
    };
    for (const auto& c : cases) {
        const auto kept = cache.find(c.place, c.room);
        ASSERT_EQ(kept.has_value(), c.found.has_value()) << c.place.count() << " ms";
        if (kept) {
            EXPECT_EQ(kept->frame->time, *c.found) << c.place.count() << " ms";
        }
    }
    EXPECT_EQ(cache.find(1040ms, {160, 90})->image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(cache.find(1040ms, {160, 90})->frame->picture, nullptr) << "no decoded pixels";
}

TEST(PreviewCacheTest, ForgetsTheOldestBeyondItsBytes)
{
    const QSize size(160, 90);
    const auto bytes = static_cast<std::size_t>(pictureOf(size, Qt::red).sizeInBytes());
    PreviewCache cache(3 * bytes);
    for (const auto time : {0ms, 40ms, 80ms})
        cache.keep(frameAt(time), pictureOf(size, Qt::red));
    cache.keep(frameAt(0ms), pictureOf(size, Qt::green)); // again: now the newest
    cache.keep(frameAt(120ms), pictureOf(size, Qt::blue));
    EXPECT_FALSE(cache.find(40ms, size)) << "the oldest";
    EXPECT_EQ(cache.find(0ms, size)->image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(cache.find(80ms, size));
    EXPECT_TRUE(cache.find(120ms, size));
    cache.keep(frameAt(160ms), pictureOf({1280, 720}, Qt::red)); // more than it holds
    EXPECT_FALSE(cache.find(160ms, {1280, 720}));
    EXPECT_TRUE(cache.find(120ms, size));
    cache.clear();
    EXPECT_FALSE(cache.find(120ms, size));
}

} // namespace
} // namespace tarnview::media::test
