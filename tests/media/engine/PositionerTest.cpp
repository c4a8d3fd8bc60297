// A search cut short leaves the decoder with frames it left out for the
// target it had then; the next search must still find every frame.

#include "TestMedia.h"

#include "media/engine/Demuxer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/Positioner.h"
#include "media/engine/VideoDecoder.h"

#include <gtest/gtest.h>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

class NoWatcher : public Positioner::Watcher {
public:
    void passed(const Positioner::FramePtr&, bool) override {}
};

// One keyframe in a second, with B-frames, which a search leaves out on its
// way to a far target.
TEST(PositionerTest, ASearchCutShortLeavesNoFrameOutOfTheNext)
{
    const auto path = videoOnly(1.0);
    auto file = MediaFile::open(path);
    ASSERT_TRUE(std::holds_alternative<MediaFile>(file));
    Demuxer demuxer(path, std::move(std::get<MediaFile>(file)));
    FrameCache cache(25, 256 * 1024 * 1024);
    auto opened = VideoDecoder::open(demuxer.file(), cache, path);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VideoDecoder>>(opened));
    VideoDecoder& video = *std::get<std::unique_ptr<VideoDecoder>>(opened);
    demuxer.useStreams(true, false);

    // A newer command comes once the search has passed 80 ms.
    bool cutShort = true;
    Positioner positioner(demuxer, cache, &video, nullptr, [&] {
        return cutShort && video.previous() && video.previous()->time >= 80ms;
    });
    NoWatcher watcher;
    const auto cut = positioner.frameAt(960ms, watcher);
    ASSERT_TRUE(cut);
    ASSERT_LT(cut->time, 960ms);

    cutShort = false;
    for (Microseconds place = cut->time + 40ms; place <= 400ms; place += 40ms) {
        // Nothing from the cache: each search decodes on, or starts over.
        cache.dropBefore(Microseconds::max());
        const auto frame = positioner.frameAt(place, watcher);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->time, place);
    }
}

} // namespace
} // namespace tarnview::media::test
