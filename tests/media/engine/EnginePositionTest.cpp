// Seeks and steps land exactly: the picture shown is the last frame whose time
// is at or before the target, and the place reads the target itself.

#include "EngineTestSupport.h"
#include "TestMedia.h"

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

class EnginePositionTest : public EngineClipTest {
protected:
    void SetUp() override { openClip(videoWithSound(2.0)); }
};

struct SeekCase {
    const char* name;
    Milliseconds target;
    Milliseconds place;
    int64_t shownFrameUs;
};

// Keyframes at 0, 1000 and 2000 ms; the last frame shows from 1960 ms.
const SeekCase kSeekCases[] = {
    {"start", 0ms, 0ms, 0},
    {"inside a frame", 50ms, 50ms, 40'000},
    {"on a boundary", 80ms, 80ms, 80'000},
    {"just before a boundary", 119ms, 119ms, 80'000},
    {"a little forward", 170ms, 170ms, 160'000},
    {"into the next second", 1530ms, 1530ms, 1'520'000},
    {"back within the second", 1210ms, 1210ms, 1'200'000},
    {"back across a keyframe", 990ms, 990ms, 960'000},
    {"onto a keyframe", 1000ms, 1000ms, 1'000'000},
    {"the last frame", 1970ms, 1970ms, 1'960'000},
    {"beyond the end", 5000ms, 2000ms, 1'960'000},
    {"back to the start", 10ms, 10ms, 0},
};

TEST_F(EnginePositionTest, SeeksLandOnTheFrameOnScreenAtTheTarget)
{
    // In order, then in reverse order: the cases reach their frames from
    // different decoder states (decoding on, the frame cache, a keyframe).
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(kSeekCases); ++i) {
            const auto& c = kSeekCases[pass == 0 ? i : std::size(kSeekCases) - 1 - i];
            SCOPED_TRACE(c.name);
            m_device->seek(c.target);
            EXPECT_EQ(m_device->position(), c.place);
            settle(*m_device);
            EXPECT_EQ(m_sink.shownTime(), c.shownFrameUs);
            EXPECT_FALSE(m_device->playing());
        }
    }
}

struct StepCase {
    const char* name;
    int frames;
    int64_t shownFrameUs;
};

TEST_F(EnginePositionTest, StepsMoveExactlyTheFramesAsked)
{
    // From the keyframe at 1000 ms with nothing decoded before it, so the first
    // step back must decode the second before and later ones hit the cache.
    m_device->seek(1000ms);
    const StepCase kSteps[] = {
        {"one back over a keyframe", -1, 960'000},
        {"one more back", -1, 920'000},
        {"five back", -5, 720'000},
        {"one forward", 1, 760'000},
        {"ten forward, past the keyframe", 10, 1'160'000},
        {"one forward after", 1, 1'200'000},
        {"twenty-five back, one by one", -25, 200'000},
        {"five more back to the first frame", -5, 0},
        {"back at the first frame stays", -1, 0},
        {"forward to the last frame", 60, 1'960'000},
        {"forward at the last frame stays", 1, 1'960'000},
        {"forty-five back, counted by the frame rate", -45, 160'000},
    };
    for (const auto& c : kSteps) {
        SCOPED_TRACE(c.name);
        m_device->step(c.frames);
        settle(*m_device);
        EXPECT_EQ(m_sink.shownTime(), c.shownFrameUs);
        EXPECT_EQ(m_device->position(), Milliseconds{c.shownFrameUs / 1000});
        EXPECT_FALSE(m_device->playing());
    }
}

TEST_F(EnginePositionTest, SmallForwardSeeksFollowEachOther)
{
    // Slow motion: +50 ms at a time through a keyframe.
    for (int place = 700; place <= 1400; place += 50) {
        m_device->seek(Milliseconds{place});
        EXPECT_EQ(m_device->position(), Milliseconds{place});
        settle(*m_device);
        EXPECT_EQ(m_sink.shownTime(), place / 40 * 40'000) << place;
    }
}

TEST_F(EnginePositionTest, StepsDoNothingWithoutVideo)
{
    RecordingListener listener;
    auto sound = openOrFail(soundOnly(), listener);
    ASSERT_TRUE(sound);
    sound->seek(500ms);
    sound->step(1);
    sound->step(-3);
    settle(*sound);
    EXPECT_EQ(sound->position(), 500ms);
}

} // namespace
} // namespace tarnview::media::test
