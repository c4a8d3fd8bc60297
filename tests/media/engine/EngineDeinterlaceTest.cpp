// Interlaced pictures are deinterlaced one picture per frame, so that frames
// keep their times, steps and seeks; progressive ones are left as decoded.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include "media/device/VideoFrame.h"

#include <cstdlib>
#include <cstring>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// A white bar running across black at 400 pixels a second, 320x240. Filmed
// at 50 pictures a second and woven into 25 interlaced frames a second (top
// field first, each field of its own moment), it combs at both of its edges
// in every frame; filmed at 25 progressive frames it never does. MPEG-2 in a
// transport stream, as broadcasts and DVDs bring it.
std::vector<std::string> movingBar(int rate, const std::string& size = "320x240",
                                   const std::string& seconds = "1.2")
{
    return {"-f",
            "lavfi",
            "-i",
            "color=c=black:size=" + size + ":rate=" + std::to_string(rate) +
                "[black];color=c=white:size=40x160:rate=" + std::to_string(rate) +
                "[bar];[black][bar]overlay=x='mod(n*" + std::to_string(400 / rate) +
                "\\,280)':y=40:shortest=1,format=yuv420p",
            "-t",
            seconds};
}

std::vector<std::string> interlacedMpeg2(std::vector<std::string> arguments)
{
    for (const char* argument : {"-vf",
                                 "tinterlace=interleave_top,setfield=tff",
                                 "-c:v",
                                 "mpeg2video",
                                 "-flags",
                                 "+ilme+ildct",
                                 "-top",
                                 "1",
                                 "-g",
                                 "12",
                                 "-bf",
                                 "2",
                                 "-q:v",
                                 "2",
                                 "-color_primaries",
                                 "bt709",
                                 "-color_trc",
                                 "bt709",
                                 "-colorspace",
                                 "bt709"})
        arguments.emplace_back(argument);
    return arguments;
}

std::filesystem::path interlacedBar()
{
    return makeMedia("interlaced-bar.ts", interlacedMpeg2(movingBar(50)));
}

// The bar at 320x240, then from 560 ms on at 352x288, as a broadcast turns
// from one programme to the next.
std::filesystem::path interlacedBarChangingSize()
{
    const auto first =
        makeMedia("interlaced-bar-first.ts", interlacedMpeg2(movingBar(50, "320x240", "0.6")));
    auto secondArguments = interlacedMpeg2(movingBar(50, "352x288", "0.6"));
    for (const char* argument : {"-output_ts_offset", "0.6"})
        secondArguments.emplace_back(argument);
    const auto second = makeMedia("interlaced-bar-second.ts", secondArguments);
    return makeMedia("interlaced-bar-changing.ts",
                     {"-i", "concat:" + first.string() + "|" + second.string(), "-c", "copy"});
}

std::filesystem::path progressiveBar()
{
    auto arguments = movingBar(25);
    for (const char* argument : {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "2"})
        arguments.emplace_back(argument);
    return makeMedia("progressive-bar.ts", arguments);
}

// How much each line differs from the one below it, as a mean over the
// lines the bar runs through (its top and bottom edges left out): weaving
// two moments shows as teeth along the bar's moving edges.
double combOf(const VideoFrame& frame)
{
    const AVFrame& picture = *frame.picture;
    long total = 0;
    long count = 0;
    for (int row = 48; row + 1 < 192; row += 2) {
        const uint8_t* line = picture.data[0] + row * picture.linesize[0];
        const uint8_t* below = line + picture.linesize[0];
        for (int column = 0; column < picture.width; ++column, ++count)
            total += std::abs(int{line[column]} - int{below[column]});
    }
    return static_cast<double>(total) / static_cast<double>(count);
}

// Woven, the bar's figure is about 11; a progressive frame of it, or one
// deinterlaced, stays near 0.
void expectComb(const VideoFrame& frame, bool combs)
{
    if (combs)
        EXPECT_GT(combOf(frame), 5.0) << "at " << frame.time.count() << " us";
    else
        EXPECT_LT(combOf(frame), 1.0) << "at " << frame.time.count() << " us";
}

bool samePlanes(const VideoFrame& a, const VideoFrame& b)
{
    const AVFrame& first = *a.picture;
    const AVFrame& second = *b.picture;
    if (first.width != second.width || first.height != second.height ||
        first.format != second.format)
        return false;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? first.height : (first.height + 1) / 2;
        const int bytes = plane == 0 ? first.width : (first.width + 1) / 2;
        for (int row = 0; row < rows; ++row)
            if (std::memcmp(first.data[plane] + row * first.linesize[plane],
                            second.data[plane] + row * second.linesize[plane], bytes) != 0)
                return false;
    }
    return true;
}

class EngineDeinterlaceTest : public EngineClipTest {
protected:
    std::shared_ptr<const VideoFrame> shownAt(Milliseconds place)
    {
        m_device->seek(place);
        settle(*m_device);
        return m_sink.shownFrame();
    }
    // Played from |from| to the end, every frame after it shows once, in
    // order: |first| to |last|, a frame apart.
    void expectPlayedThrough(Milliseconds from, Microseconds first, Microseconds last)
    {
        m_device->seek(from);
        settle(*m_device);
        m_sink.forget();
        m_device->play();
        ASSERT_TRUE(m_listener.waitForEnds(1));
        std::vector<int64_t> expected;
        for (Microseconds time = first; time <= last; time += kFrame)
            expected.push_back(time.count());
        EXPECT_EQ(m_sink.shownTimes(), expected);
    }
};

TEST_F(EngineDeinterlaceTest, ProgressiveSourceHasNoComb)
{
    ASSERT_NO_FATAL_FAILURE(openClip(progressiveBar()));
    for (const Milliseconds place : {200ms, 520ms, 1000ms}) {
        const auto frame = shownAt(place);
        ASSERT_TRUE(frame);
        expectComb(*frame, false);
    }
}

struct ModeCase {
    const char* name;
    DeinterlaceMode mode;
    bool combs;
};

// Frames from decoding on, from a keyframe, and the very first one, whose
// filter has no picture before it.
TEST_F(EngineDeinterlaceTest, InterlacedFramesCombOnlyWhenDeinterlacingIsOff)
{
    ASSERT_NO_FATAL_FAILURE(openClip(interlacedBar()));
    const ModeCase kModes[] = {
        {"auto, as opened", DeinterlaceMode::Auto, false},
        {"off", DeinterlaceMode::Off, true},
        {"on", DeinterlaceMode::On, false},
        {"auto again", DeinterlaceMode::Auto, false},
    };
    for (const auto& c : kModes) {
        SCOPED_TRACE(c.name);
        m_device->setDeinterlace(c.mode);
        for (const Milliseconds place : {520ms, 0ms, 480ms, 1160ms}) {
            const auto frame = shownAt(place);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->time, Microseconds{place}) << place.count();
            expectComb(*frame, c.combs);
        }
    }
}

// What playing, seeks, steps and the frame cache rely on: one picture per
// frame, each at its own time, with its duration, side data and colour tags.
TEST_F(EngineDeinterlaceTest, DeinterlacedFramesKeepTheirTimesThroughStepsAndSeeks)
{
    ASSERT_NO_FATAL_FAILURE(openClip(interlacedBar()));
    const auto first = m_sink.shownFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, 0us);
    EXPECT_EQ(first->duration, Microseconds{kFrame});
    EXPECT_EQ(first->picture->colorspace, AVCOL_SPC_BT709);
    EXPECT_EQ(first->picture->color_trc, AVCOL_TRC_BT709);
    expectComb(*first, false);

    m_device->seek(440ms); // a keyframe at 480 ms follows
    const struct {
        const char* name;
        int frames;
        Milliseconds shown;
    } kSteps[] = {
        {"forward onto the keyframe", 1, 480ms},
        {"forward past it", 1, 520ms},
        {"back", -1, 480ms},
        {"back over the keyframe", -1, 440ms},
        {"back from the cache", -1, 400ms},
        {"three forward", 3, 520ms},
        {"to the last frame", 30, 1160ms},
        {"at the last frame, stays", 1, 1160ms},
        {"back from the last", -1, 1120ms},
    };
    for (const auto& c : kSteps) {
        SCOPED_TRACE(c.name);
        m_device->step(c.frames);
        settle(*m_device);
        const auto frame = m_sink.shownFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->time, Microseconds{c.shown});
        EXPECT_EQ(frame->duration, Microseconds{kFrame});
        expectComb(*frame, false);
    }

    // Played through, every frame shows once, in order, with no comb.
    expectPlayedThrough(800ms, 840ms, 1160ms);
}

// A toggle while halted shows the same frame again, made the new way; while
// playing, playing goes on.
TEST_F(EngineDeinterlaceTest, AToggleShowsTheFrameOnScreenAgain)
{
    ASSERT_NO_FATAL_FAILURE(openClip(interlacedBar()));
    m_device->seek(600ms);
    settle(*m_device);
    m_device->setDeinterlace(DeinterlaceMode::Off);
    settle(*m_device);
    auto frame = m_sink.shownFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->time, 600ms);
    expectComb(*frame, true);
    EXPECT_EQ(m_device->position(), 600ms);
    EXPECT_FALSE(m_device->playing());

    m_device->step(-1); // the cache holds no picture of the mode before
    settle(*m_device);
    frame = m_sink.shownFrame();
    EXPECT_EQ(frame->time, 560ms);
    expectComb(*frame, true);

    m_device->play();
    m_device->setDeinterlace(DeinterlaceMode::Auto);
    settle(*m_device);
    EXPECT_TRUE(m_device->playing() || m_listener.ends() == 1);
    ASSERT_TRUE(m_listener.waitForEnds(1));
    frame = m_sink.shownFrame();
    EXPECT_EQ(frame->time, 1160ms);
    expectComb(*frame, false);
}

// Auto leaves progressive pictures exactly as decoded; On deinterlaces them
// too, which the comparison would see.
TEST_F(EngineDeinterlaceTest, ProgressivePicturesAreLeftAsDecoded)
{
    ASSERT_NO_FATAL_FAILURE(openClip(videoOnly(1.0)));
    const Milliseconds places[] = {0ms, 360ms, 400ms, 960ms};
    std::vector<std::shared_ptr<const VideoFrame>> decoded;
    m_device->setDeinterlace(DeinterlaceMode::Off);
    for (const Milliseconds place : places)
        decoded.push_back(shownAt(place));
    for (const auto mode : {DeinterlaceMode::Auto, DeinterlaceMode::On}) {
        m_device->setDeinterlace(mode);
        for (std::size_t i = 0; i < std::size(places); ++i) {
            const auto frame = shownAt(places[i]);
            ASSERT_TRUE(frame && decoded[i]);
            EXPECT_EQ(frame->time, decoded[i]->time);
            EXPECT_EQ(samePlanes(*frame, *decoded[i]), mode == DeinterlaceMode::Auto)
                << places[i].count() << " ms";
        }
    }
}

// The filter is made for one size: the pictures it holds come out before
// those of the new size go into a new one, none lost or out of order.
TEST_F(EngineDeinterlaceTest, PicturesOfANewSizeFollowInOrder)
{
    ASSERT_NO_FATAL_FAILURE(openClip(interlacedBarChangingSize()));
    const struct {
        const char* name;
        int frames;
        Milliseconds shown;
        int width;
    } kSteps[] = {
        {"onto the last small one", 13, 520ms, 320},
        {"onto the first large one", 1, 560ms, 352},
        {"on", 1, 600ms, 352},
        {"back", -1, 560ms, 352},
        {"back over the change", -1, 520ms, 320},
    };
    for (const auto& c : kSteps) {
        SCOPED_TRACE(c.name);
        m_device->step(c.frames);
        settle(*m_device);
        const auto frame = m_sink.shownFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->time, Microseconds{c.shown});
        EXPECT_EQ(frame->picture->width, c.width);
        expectComb(*frame, false);
    }

    expectPlayedThrough(0ms, 40ms, 1120ms);
}

} // namespace
} // namespace tarnview::media::test
