// The picture on screen: a picture the video thread presents reaches the sink
// only while playing goes on, checked as it is handed over, and none after a
// halt has finished the hand-over under way.

#include "media/engine/ShownFrame.h"
#include "EngineTestSupport.h"

#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<const VideoFrame> frameAt(std::chrono::microseconds time)
{
    auto frame = std::make_shared<VideoFrame>();
    frame->time = time;
    return frame;
}

TEST(ShownFrameTest, APresentedPictureReachesTheSinkOnlyWhileStillWanted)
{
    FrameCache cache(4, 1 << 20);
    ShownFrame shown(cache);
    RecordingSink sink;
    shown.setSink(&sink);
    shown.show(frameAt(0ms));

    EXPECT_TRUE(shown.present(frameAt(40ms), [] { return true; }));
    EXPECT_FALSE(shown.present(frameAt(80ms), [] { return false; }));
    EXPECT_EQ(sink.shownTimes(), (std::vector<int64_t>{0, 40'000}));
    EXPECT_EQ(shown.get()->time, 40ms); // the picture on screen is the one the sink has
    shown.setSink(nullptr);
}

TEST(ShownFrameTest, AHaltThatFinishedTheHandOverSeesNoLaterPicture)
{
    FrameCache cache(4, 1 << 20);
    ShownFrame shown(cache);
    RecordingSink sink;
    shown.setSink(&sink);
    std::atomic<bool> playing = true;
    std::atomic<int> presented = 0;
    // The video thread presents picture after picture while playing lasts.
    std::thread presenter([&] {
        for (int i = 1; i <= 2000; ++i) {
            if (!shown.present(frameAt(i * 40ms), [&] { return playing.load(); }))
                return;
            ++presented;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return presented.load() >= 3; }));
    playing = false; // what stopping the clock does
    shown.finishHandOver();
    const std::vector<int64_t> atHalt = sink.shownTimes();
    presenter.join();
    EXPECT_EQ(sink.shownTimes(), atHalt);
    EXPECT_EQ(shown.get()->time.count(), atHalt.back());
    shown.setSink(nullptr);
}

} // namespace
} // namespace tarnview::media::test
