// Seeks never wait for the decoder: the target is recorded and read back at
// once, a worker decodes toward the newest one, and commands given meanwhile
// are carried out from the exact target once it is reached.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <algorithm>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Waits (at most a generous while) until |device| has decoded |count| more
// pictures than |before|.
bool decodedMore(const MediaDevice& device, std::uint64_t before, std::uint64_t count = 1)
{
    return waitUntil([&] { return framesDecoded(device) - before >= count; });
}

class EngineScrubTest : public EngineClipTest {
protected:
    void SetUp() override { openClip(longGroupOfPictures()); }
};

TEST_F(EngineScrubTest, SeekToTheFarEndReturnsBeforeItsPicture)
{
    const std::uint64_t decodedBefore = framesDecoded(*m_device);
    const auto start = SteadyClock::now();
    m_device->seek(9990ms);
    const auto returnedAfter = SteadyClock::now() - start;
    const int64_t shownOnReturn = m_sink.shownTime();
    EXPECT_EQ(m_device->position(), 9990ms);
    EXPECT_FALSE(m_device->playing());

    settle(*m_device);
    EXPECT_EQ(m_sink.shownTime(), 9'960'000);
    // The decoding took every frame of the file; the seek returned before
    // its picture came, and (a bound generous enough for a loaded machine)
    // in a small part of what that decoding takes.
    EXPECT_NE(shownOnReturn, 9'960'000);
    EXPECT_GE(framesDecoded(*m_device) - decodedBefore, 240u);
    EXPECT_LT(returnedAfter, 250ms);
}

TEST_F(EngineScrubTest, SeeksInQuickSuccessionEndExactlyOnTheLast)
{
    // A drag backwards: every target lies behind the decoder, so that each
    // seek carried out alone decodes again from the keyframe.
    std::vector<Milliseconds> targets;
    for (int i = 0; i < 10; ++i)
        targets.push_back(Milliseconds{9910 - 900 * i});
    for (const Milliseconds target : targets) {
        const std::uint64_t before = framesDecoded(*m_device);
        m_device->seek(target);
        EXPECT_EQ(m_device->position(), target);
        ASSERT_TRUE(decodedMore(*m_device, before)); // the decoding it caused is under way
    }
    settle(*m_device);
    EXPECT_EQ(m_sink.shownTime(), 1'800'000);
    EXPECT_EQ(m_device->position(), 1810ms);
    const std::vector<int64_t> shown = m_sink.shownTimes();
    EXPECT_GT(shown.size(), 1u) << "no picture followed the targets on the way";
    const std::uint64_t drag = framesDecoded(*m_device);

    RecordingListener listener;
    auto separate = openOrFail(longGroupOfPictures(), listener);
    ASSERT_TRUE(separate);
    for (const Milliseconds target : targets) {
        separate->seek(target);
        settle(*separate);
    }
    EXPECT_LT(drag, framesDecoded(*separate));
}

TEST_F(EngineScrubTest, ANewerTargetCutsTheDecodingTowardAnOlderOneShort)
{
    const std::uint64_t decodedBefore = framesDecoded(*m_device);
    m_device->seek(9990ms);
    ASSERT_TRUE(decodedMore(*m_device, decodedBefore)); // the decoding toward it is under way
    m_device->seek(1810ms);
    settle(*m_device);
    EXPECT_EQ(m_sink.shownTime(), 1'800'000);
    // The second target needs 46 frames and what follows it; the first
    // would have needed 250.
    EXPECT_LT(framesDecoded(*m_device) - decodedBefore, 200u);
}

TEST_F(EngineScrubTest, ASeekAfterOneCutShortShowsItsKeyframeBeforeItsTarget)
{
    m_sink.forget();
    const std::uint64_t decodedBefore = framesDecoded(*m_device);
    m_device->seek(9990ms);
    ASSERT_TRUE(decodedMore(*m_device, decodedBefore, 100)); // past the next target
    m_device->seek(1810ms);
    settle(*m_device);

    // The first seek stops at a picture on its way; the second decodes again
    // from the keyframe, which shows before the decoding goes on to the
    // target's frame, and whatever else shows meanwhile lies between.
    const std::vector<int64_t> shown = m_sink.shownTimes();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_GE(shown[0], 4'000'000);
    EXPECT_LT(shown[0], 9'960'000);
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown.back(), 1'800'000);
    EXPECT_TRUE(std::is_sorted(shown.begin() + 1, shown.end()));
    EXPECT_EQ(m_device->position(), 1810ms);
}

TEST(EngineScrubTrackTest, ATrackChangeQueuedBeforeANewerSeekDoesNotHoldItUp)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(longGroupOfPicturesWithTwoSoundTracks(), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    const std::uint64_t decodedBefore = framesDecoded(*device);
    device->seek(9990ms);
    ASSERT_TRUE(decodedMore(*device, decodedBefore)); // the decoding toward it is under way
    device->selectAudioTrack(1);
    device->seek(1810ms);
    settle(*device);
    EXPECT_EQ(device->position(), 1810ms);
    EXPECT_EQ(device->audioTrack(), 1);
    // The last target needs 46 frames and what follows it; finishing the
    // first seek, then reading the pictures at its place again for the new
    // track, would have taken 500 more.
    EXPECT_LT(framesDecoded(*device) - decodedBefore, 200u);
    device->setVideoSink(nullptr);

    // The picture is the target's, as a seek on its own shows it.
    RecordingSink alone;
    auto single = openOrFail(longGroupOfPicturesWithTwoSoundTracks(), listener);
    ASSERT_TRUE(single);
    single->setVideoSink(&alone);
    single->seek(1810ms);
    settle(*single);
    EXPECT_EQ(sink.shownTime(), alone.shownTime());
    single->setVideoSink(nullptr);
}

TEST_F(EngineScrubTest, PlayRightAfterASeekStartsAtTheTarget)
{
    m_sink.forget();
    m_device->seek(9010ms);
    m_device->play();
    EXPECT_TRUE(m_device->playing());
    ASSERT_TRUE(m_listener.waitForEnds(1));
    const std::vector<int64_t> shown = m_sink.shownTimes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 9'000'000);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 9'960'000);
}

struct PendingStepCase {
    const char* name;
    Milliseconds target;
    int frames;
    int64_t shownFrameUs;
};

// Each target lies behind the one before, so that its seek decodes from the
// keyframe and is still under way when the step is given.
const PendingStepCase kPendingStepCases[] = {
    {"one forward", 9010ms, 1, 9'040'000},
    {"one back", 7010ms, -1, 6'960'000},
    {"three forward", 5010ms, 3, 5'120'000},
};

TEST_F(EngineScrubTest, StepAfterAPendingSeekStepsFromTheTarget)
{
    for (const auto& c : kPendingStepCases) {
        SCOPED_TRACE(c.name);
        m_device->seek(c.target);
        m_device->step(c.frames);
        settle(*m_device);
        EXPECT_EQ(m_sink.shownTime(), c.shownFrameUs);
        EXPECT_EQ(m_device->position(), Milliseconds{c.shownFrameUs / 1000});
        EXPECT_FALSE(m_device->playing());
    }
}

} // namespace
} // namespace tarnview::media::test
