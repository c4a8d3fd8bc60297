// Loops: a stretch A-B plays over and over, each time from the frame on
// screen at A, with the sound going on; the whole file plays again after its
// end instead of ending.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// Four seconds of pictures (frame n from n * 40 ms) with a steady 440 Hz tone
// in FLAC.
std::filesystem::path pictureWithTone()
{
    return makeMedia("loop-picture-tone.mkv",
                     {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-f",
                      "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4", "-c:v",
                      "libx264", "-g", "25", "-c:a", "flac"});
}

// What the test heard and saw while it drained the output in real time.
struct Watched {
    std::vector<int64_t> shown;    // times of the pictures, in order, from the one on screen
    Milliseconds latestPlace{};    // the furthest place read
    Milliseconds longestSilence{}; // of the sound taken
    Milliseconds listened{};       // sound taken, which the clock follows
};

bool jumpedBack(const std::vector<int64_t>& shown)
{
    return std::adjacent_find(shown.begin(), shown.end(), std::greater<>()) != shown.end();
}

enum class Until { Lasting, FirstJump };

// Takes the sound in real time for |lasting|, or until the first jump back
// shows when asked: a loaded machine may take a while to get there.
Watched watch(ListenedDevice& listened, const RecordingSink& sink, Milliseconds lasting,
              Until until = Until::Lasting)
{
    constexpr std::size_t kPeriod = 480; // 10 ms
    const int rate = listened.output().sampleRate();
    Watched watched;
    const auto shown = [&sink, onScreen = sink.shownTime()] {
        std::vector<int64_t> times = sink.shownTimes();
        times.insert(times.begin(), onScreen);
        return times;
    };
    std::size_t quiet = 0;
    std::size_t longestQuiet = 0;
    for (; watched.listened < lasting; watched.listened += 10ms) {
        if (until == Until::FirstJump && jumpedBack(shown()))
            break;
        listened.output().listen(kPeriod);
        for (const float sample : listened.output().firstChannel()) {
            quiet = std::abs(sample) < 1e-4f ? quiet + 1 : 0;
            longestQuiet = std::max(longestQuiet, quiet);
        }
        watched.latestPlace = std::max(watched.latestPlace, listened.device->position());
        std::this_thread::sleep_for(10ms);
    }
    watched.shown = shown();
    watched.longestSilence = Milliseconds{static_cast<int64_t>(longestQuiet) * 1000 / rate};
    return watched;
}

// Loops |span| and plays from its start, the pictures shown before forgotten.
void playLoopFromItsStart(MediaDevice& device, RecordingSink& sink, LoopSpan span)
{
    device.setVideoSink(&sink);
    device.setLoop(span);
    device.seek(span.start);
    settle(device);
    sink.forget();
    device.play();
}

TEST(EngineLoopTest, AStretchRepeatsFromTheFrameAtItsStartWithTheSoundGoingOn)
{
    RecordingListener listener;
    RecordingSink sink;
    ListenedDevice listened = openListenedOrFail(pictureWithTone(), listener);
    ASSERT_TRUE(listened.device);
    MediaDevice& device = *listened.device;
    playLoopFromItsStart(device, sink, LoopSpan{500ms, 2500ms});
    EXPECT_EQ(device.loop(), (LoopSpan{500ms, 2500ms}));
    const Watched watched = watch(listened, sink, 6500ms);
    device.setVideoSink(nullptr);

    // Each jump back lands on the frame on screen at 0.5 s, from the last
    // one before 2.5 s.
    int jumps = 0;
    for (std::size_t i = 1; i < watched.shown.size(); ++i) {
        if (watched.shown[i] >= watched.shown[i - 1])
            continue;
        ++jumps;
        EXPECT_EQ(watched.shown[i], 480'000) << "jump " << jumps;
        EXPECT_GE(watched.shown[i - 1], 2'400'000) << "jump " << jumps;
    }
    EXPECT_EQ(jumps, 3);
    for (const int64_t time : watched.shown)
        EXPECT_LT(time, 2'500'000) << "a picture past B";
    // The place reaches B, and goes back as the jump is given.
    EXPECT_LE(watched.latestPlace, 2540ms);
    EXPECT_LE(watched.longestSilence, 40ms) << "a frame's time at most";
    EXPECT_TRUE(device.playing());
    EXPECT_EQ(listener.ends(), 0);
    EXPECT_TRUE(listener.failures().empty());
}

// Ten seconds of 1280x720 with a single keyframe at the start and a steady
// tone: a picture near the end takes every frame before it to decode, which
// at this size costs several frames' time.
std::filesystem::path longGroupWithTone()
{
    return makeMedia("loop-long-group-tone.mkv",
                     {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=10", "-f",
                      "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-c:v",
                      "libx264", "-g", "250", "-c:a", "flac"});
}

// Paused, the engine decodes a few frames ahead of the one on screen.
void decodingAheadRests(const Engine& engine)
{
    for (int rested = 0, waited = 0; rested < 10 && waited < 300; ++waited) {
        const std::uint64_t before = engine.framesDecoded();
        std::this_thread::sleep_for(10ms);
        rested = engine.framesDecoded() == before ? rested + 1 : 0;
    }
}

// Far from the keyframe the jump back would decode the whole start of the
// group of pictures, with the sound silent meanwhile; the loop's start,
// decoded ahead (settle waits for it), leaves only the stretch's own frames
// to decode. Counted rather than timed, so that a loaded machine cannot make
// the one look like the other; the longest silence is printed.
TEST(EngineLoopTest, TheJumpBackInALongGroupOfPicturesDecodesOnlyTheStretch)
{
    constexpr Milliseconds kLength = 600ms;
    constexpr Milliseconds kWatched = kLength + 300ms;
    const struct {
        Milliseconds start;
        bool markedAtTheEnd; // as a user does: A marked, then B where playing stands
    } kCases[] = {{500ms, false}, {9000ms, false}, {9000ms, true}};
    for (const auto& c : kCases) {
        const Milliseconds start = c.start;
        SCOPED_TRACE("A at " + std::to_string(start.count()) + " ms" +
                     (c.markedAtTheEnd ? ", B marked where playing stands" : ""));
        RecordingListener listener;
        RecordingSink sink;
        ListenedDevice listened = openListenedOrFail(longGroupWithTone(), listener);
        ASSERT_TRUE(listened.device);
        MediaDevice& device = *listened.device;
        auto& engine = dynamic_cast<Engine&>(device);
        device.setVideoSink(&sink);
        if (c.markedAtTheEnd) {
            // The jump comes at once: only the start marked earlier is ready.
            device.prepareLoopStart(start);
            device.seek(start + kLength - kFrame);
        } else {
            device.setLoop(LoopSpan{start, start + kLength});
            device.seek(start);
        }
        settle(device);
        if (c.markedAtTheEnd)
            decodingAheadRests(engine); // so that frames past B wait in the cache
        sink.forget();
        const std::uint64_t decodedBefore = engine.framesDecoded();
        if (c.markedAtTheEnd)
            device.setLoop(LoopSpan{start, start + kLength});
        device.play();
        // One jump: the next one's start is decoded again meanwhile, in a
        // race with playing that a loaded machine may lose.
        const Watched watched = c.markedAtTheEnd ? watch(listened, sink, kWatched, Until::FirstJump)
                                                 : watch(listened, sink, kWatched);
        const std::uint64_t decoded = engine.framesDecoded() - decodedBefore;
        device.setVideoSink(nullptr);

        int jumps = 0;
        for (std::size_t i = 1; i < watched.shown.size(); ++i) {
            if (watched.shown[i] >= watched.shown[i - 1])
                continue;
            ++jumps;
            // The frame on screen at A.
            EXPECT_EQ(watched.shown[i], start / kFrame * kFrame.count() * 1000) << "jump " << jumps;
        }
        for (const int64_t time : watched.shown)
            EXPECT_LT(time, Microseconds{start + kLength}.count()) << "a picture past B";
        EXPECT_EQ(jumps, 1);
        // The frames played, what playing decodes ahead of them, and no
        // more: a seek from the keyframe to A would add A's own frame count
        // (12 at 0.5 s, 225 at 9 s).
        EXPECT_LE(decoded, static_cast<std::uint64_t>(watched.listened / kFrame) + 3)
            << "the jump decoded the start of the group of pictures again";
        std::cout << "A at " << start.count() << " ms: " << decoded
                  << " pictures decoded, longest silence " << watched.longestSilence.count()
                  << " ms\n";
        EXPECT_TRUE(listener.failures().empty());
    }
}

// The brightness plane of a decoded picture, row by row.
std::vector<std::uint8_t> lumaOf(const VideoFrame& frame)
{
    const AVFrame& picture = *frame.picture;
    std::vector<std::uint8_t> luma;
    for (int row = 0; row < picture.height; ++row) {
        const std::uint8_t* line = picture.data[0] + std::ptrdiff_t{row} * picture.linesize[0];
        luma.insert(luma.end(), line, line + picture.width);
    }
    return luma;
}

// The jump may hand over decoding done elsewhere: the pictures played after
// it are those a seek would decode, not a damaged or shifted stream.
TEST(EngineLoopTest, ThePicturesAfterTheJumpBackAreThoseASeekDecodes)
{
    RecordingListener listener;
    RecordingSink sink;
    ListenedDevice listened = openListenedOrFail(longGroupWithTone(), listener);
    ASSERT_TRUE(listened.device);
    MediaDevice& device = *listened.device;
    playLoopFromItsStart(device, sink, LoopSpan{8000ms, 9600ms});
    // The jump back at 1.6 s, then more pictures than a decoder holds in
    // flight (a frame thread each, up to 16).
    watch(listened, sink, 2600ms);
    device.halt();
    settle(device);
    const auto played = sink.shownFrame();
    device.setVideoSink(nullptr);
    ASSERT_TRUE(played);
    const std::vector<int64_t> shown = sink.shownTimes();
    ASSERT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater<>()) != shown.end())
        << "no jump back";
    ASSERT_GT(played->time, 8000ms) << "a picture decoded after the one at A";

    RecordingSink sought;
    auto fresh = openOrFail(longGroupWithTone(), listener);
    ASSERT_TRUE(fresh);
    fresh->setVideoSink(&sought);
    fresh->seek(std::chrono::ceil<Milliseconds>(played->time));
    settle(*fresh);
    const auto expected = sought.shownFrame();
    fresh->setVideoSink(nullptr);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->time, played->time);
    EXPECT_TRUE(lumaOf(*expected) == lumaOf(*played)) << "the picture at " << played->time.count();
}

// Without pictures the clock alone tells where the stretch ends.
TEST(EngineLoopTest, SoundAloneLoopsOnTheClock)
{
    RecordingListener listener;
    auto device = openOrFail(soundOnly(2.0), listener);
    ASSERT_TRUE(device);
    device->setLoop(LoopSpan{200ms, 700ms});
    device->seek(200ms);
    device->play();
    Milliseconds latest{};
    for (int i = 0; i < 60; ++i) { // 1.2 s: the stretch twice over
        latest = std::max(latest, device->position());
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LE(latest, 740ms);
    EXPECT_GE(latest, 600ms);
    EXPECT_TRUE(device->playing());
    EXPECT_EQ(listener.ends(), 0);
}

TEST(EngineLoopTest, TheWholeFilePlaysAgainAfterItsEndUntilLoopingStops)
{
    RecordingListener listener;
    auto device = openOrFail(videoWithSound(1.0), listener);
    ASSERT_TRUE(device);
    device->setLoopFile(true);
    EXPECT_TRUE(device->loopsFile());
    device->play();
    std::this_thread::sleep_for(1600ms);
    EXPECT_TRUE(device->playing());
    EXPECT_EQ(listener.ends(), 0);
    EXPECT_LT(device->position(), 900ms) << "the second time through";
    device->setLoopFile(false);
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_FALSE(device->playing());
    EXPECT_EQ(device->position(), device->length());
}

TEST(EngineLoopTest, KeepsOnlyStretchesThatEndAfterTheyStartWithinTheMedia)
{
    struct Case {
        LoopSpan asked;
        std::optional<LoopSpan> kept;
    };
    const Case kSpans[] = {
        {{500ms, 1500ms}, LoopSpan{500ms, 1500ms}},
        {{500ms, 9000ms}, LoopSpan{500ms, 2000ms}},
        {{1500ms, 1500ms}, std::nullopt},
        {{1500ms, 500ms}, std::nullopt},
    };
    RecordingListener listener;
    auto device = openOrFail(videoOnly(2.0), listener);
    ASSERT_TRUE(device);
    for (const Case& c : kSpans) {
        device->setLoop(c.asked);
        EXPECT_EQ(device->loop(), c.kept) << c.asked.start.count() << "-" << c.asked.end.count();
    }
    device->setLoop(std::nullopt);
    EXPECT_EQ(device->loop(), std::nullopt);
}

} // namespace
} // namespace tarnview::media::test
