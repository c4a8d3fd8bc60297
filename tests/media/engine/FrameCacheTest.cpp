/*
 * Checks how a cache of decoded frames answers by time, and what it gives up when it is full. The
 * frames lie 40 ms apart and own real picture buffers, so byte limits can be written as multiples
 * of one frame's size. Each insert names the frame decoded just before it, which is how the cache
 * learns that two frames are neighbours. The focus has to be set before the inserts that overflow
 * the cache, since it decides which frames stay.
 */
#include "media/engine/FrameCache.h"

#include <gtest/gtest.h>

namespace tarnview::media {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<const VideoFrame> makeFrame(std::chrono::microseconds time)
{
    auto frame = std::make_shared<VideoFrame>();
    frame->picture.reset(av_frame_alloc());
    // The buffer is sized from format, width and height, so these come before
    // av_frame_get_buffer().
    frame->picture->format = AV_PIX_FMT_YUV420P;
    frame->picture->width = 64;
    frame->picture->height = 64;
    EXPECT_EQ(av_frame_get_buffer(frame->picture.get(), 0), 0);
    frame->time = time;
    frame->duration = 40ms;
    return frame;
}

// Frames decoded one after another from |first|, 40 ms apart.
void insertRun(FrameCache& cache, int first, int count)
{
    // A run's first frame names no predecessor, which leaves it unconnected to frames cached
    // earlier.
    std::optional<std::chrono::microseconds> previous;
    for (int i = first; i < first + count; ++i) {
        cache.insert(makeFrame(i * 40ms), previous);
        previous = i * 40ms;
    }
}

TEST(FrameCacheTest, KnowsTheFrameAtATimeOnlyWithinADecodedRun)
{
    FrameCache cache(100, 64 * 1024 * 1024);
    insertRun(cache, 0, 5);  // 0 .. 160 ms
    insertRun(cache, 10, 3); // 400 .. 480 ms, after a seek
    EXPECT_EQ(cache.frameAt(50ms)->time, 40ms);
    EXPECT_EQ(cache.frameAt(80ms)->time, 80ms);
    EXPECT_EQ(cache.frameAt(410ms)->time, 400ms);
    EXPECT_EQ(cache.frameAt(170ms), nullptr); // what follows 160 ms is unknown
    EXPECT_EQ(cache.frameAt(490ms), nullptr);
    EXPECT_EQ(cache.previousOf(400ms), nullptr); // 160 ms is no neighbour of it
    EXPECT_EQ(cache.previousOf(440ms)->time, 400ms);
    EXPECT_EQ(cache.nextOf(120ms)->time, 160ms);
    cache.markLast(480ms);
    // With 480 ms marked as the last, it answers for times after it, where 490 ms found nothing
    // before.
    EXPECT_EQ(cache.frameAt(10s)->time, 480ms);
}

TEST(FrameCacheTest, StaysWithinItsFramesAndBytesKeepingFramesNearTheFocus)
{
    const std::size_t frameBytes = FrameCache::sizeOf(*makeFrame(0ms));
    struct Limits {
        const char* name;
        std::size_t frames;
        std::size_t bytes;
    };
    // Both cases leave room for ten frames; the other limit is ten times wider, so one limit acts
    // at a time.
    for (const auto& limits :
         {Limits{"bytes", 100, frameBytes * 10}, Limits{"frames", 10, frameBytes * 100}}) {
        SCOPED_TRACE(limits.name);
        FrameCache cache(limits.frames, limits.bytes);
        cache.setFocus(400ms);
        insertRun(cache, 0, 30);
        EXPECT_LE(cache.bytes(), frameBytes * 10);
        EXPECT_NE(cache.frameAt(400ms), nullptr);
        EXPECT_EQ(cache.frameAt(0ms), nullptr);
        // The run reaches 1160 ms, so this time was inserted too and is gone because it lies far
        // from the focus.
        EXPECT_EQ(cache.frameAt(1100ms), nullptr);
        // Ten frames of 40 ms each.
        EXPECT_EQ(cache.span(*makeFrame(0ms)), 400ms);
    }
}

// Playing keeps a few frames; halting drops those behind the one shown and
// gives the full limit back. The frames kept when the limit drops stay until
// the next insert: playing on after steps back shows them.
TEST(FrameCacheTest, AChangedFrameLimitAppliesFromTheNextInsert)
{
    const std::size_t frameBytes = FrameCache::sizeOf(*makeFrame(0ms));
    FrameCache cache(10, frameBytes * 100);
    cache.setFocus(360ms);
    insertRun(cache, 0, 10); // 0 .. 360 ms
    cache.setFrameLimit(3);
    EXPECT_EQ(cache.bytes(), frameBytes * 10);
    EXPECT_EQ(cache.nextOf(0ms)->time, 40ms);

    // The eleventh frame makes the limit of 3 take effect: 320, 360 and 400 ms remain around the
    // focus.
    cache.insert(makeFrame(400ms), 360ms);
    EXPECT_EQ(cache.bytes(), frameBytes * 3);
    EXPECT_EQ(cache.previousOf(360ms)->time, 320ms);
    EXPECT_EQ(cache.nextOf(360ms)->time, 400ms);
    EXPECT_EQ(cache.frameAt(280ms), nullptr);
    EXPECT_EQ(cache.span(*makeFrame(0ms)), 120ms);

    // The frame at the given time is kept; 320 ms alone goes.
    cache.dropBefore(360ms);
    EXPECT_EQ(cache.bytes(), frameBytes * 2);
    EXPECT_EQ(cache.previousOf(360ms), nullptr);
    EXPECT_EQ(cache.frameAt(370ms)->time, 360ms);

    cache.setFrameLimit(10);
    cache.setFocus(400ms);
    std::chrono::microseconds previous = 400ms;
    // Nine frames from 440 to 760 ms join the two left. That makes eleven, so a count of ten shows
    // the raised limit both filled and kept.
    for (int i = 11; i < 20; ++i) {
        cache.insert(makeFrame(i * 40ms), previous);
        previous = i * 40ms;
    }
    EXPECT_EQ(cache.bytes(), frameBytes * 10);
    EXPECT_EQ(cache.span(*makeFrame(0ms)), 400ms);
}

} // namespace
} // namespace tarnview::media
