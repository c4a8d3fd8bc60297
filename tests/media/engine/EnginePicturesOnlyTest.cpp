// A second opening that only shows pictures: no sound, exact seeks, and a
// clear error for media without pictures. Opened as the seek bar's preview
// opens it, through openEngine: a second sound output would play over the
// film's, or (SDL's disk driver) write over it.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include "media/engine/OpenEngine.h"

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// A pictures-only engine over |clip|, or nullptr when it does not open.
std::unique_ptr<MediaDevice> openPicturesOnly(const std::filesystem::path& clip,
                                              DeviceListener& listener)
{
    auto opened = openEngine(clip, listener, DeviceOptions{.picturesOnly = true});
    auto* device = std::get_if<std::unique_ptr<MediaDevice>>(&opened);
    return device ? std::move(*device) : nullptr;
}

TEST(EnginePicturesOnlyTest, ShowsTheExactFrameAndReadsNoSound)
{
    RecordingListener listener;
    RecordingSink sink;
    const auto opened = openPicturesOnly(videoWithSound(), listener);
    ASSERT_TRUE(opened);
    MediaDevice& device = *opened;
    EXPECT_TRUE(device.audioTracks().empty());
    EXPECT_EQ(device.audioTrack(), -1);
    EXPECT_EQ(device.subtitles(), nullptr);
    device.setVideoSink(&sink);
    // Each starts over from a keyframe and ends its decoding at the target;
    // the clip has B-frames, which come out of the decoder after the frames
    // that follow them.
    for (const auto target : {1500ms, 130ms, 1980ms, 1130ms, 870ms, 610ms}) {
        device.seek(target);
        settle(device);
        // The frame on screen at the target: the one that began at or before it.
        EXPECT_EQ(sink.shownTime(), std::chrono::microseconds(target / kFrame * kFrame).count());
    }
    device.setVideoSink(nullptr);
}

struct PicturesOnlySeek {
    std::chrono::milliseconds target;
    std::vector<int64_t> shown; // the times of the pictures it gives, in order
};

// Seeks a pictures-only engine over |clip| to each target in turn.
void expectShownOnSeeks(const std::filesystem::path& clip,
                        std::initializer_list<PicturesOnlySeek> cases)
{
    RecordingListener listener;
    RecordingSink sink;
    const auto opened = openPicturesOnly(clip, listener);
    ASSERT_TRUE(opened);
    MediaDevice& device = *opened;
    device.setVideoSink(&sink);
    settle(device);
    for (const PicturesOnlySeek& c : cases) {
        sink.forget();
        device.seek(c.target);
        settle(device);
        EXPECT_EQ(sink.shownTimes(), c.shown) << c.target.count() << " ms";
    }
    device.setVideoSink(nullptr);
}

// A seek that starts over from the keyframe shows it while the exact frame
// decodes; one that decodes on from the frame it stands at shows only the
// exact frame. The clip's only keyframe is its first frame.
TEST(EnginePicturesOnlyTest, ShowsTheKeyframeFirstWhenDecodingStartsOver)
{
    expectShownOnSeeks(longGroupOfPictures(),
                       {
                           {6000ms, {6'000'000}},    // on from the first frame
                           {2480ms, {0, 2'480'000}}, // back: from the keyframe
                           {2000ms, {0, 2'000'000}}, // back again
                           {2100ms, {2'080'000}},    // a little on
                       });
}

// In a file of many short groups of pictures a seek after a jump most likely
// starts over from a keyframe: each such seek ends its decoding at its target,
// and the next goes on all the same. No B-frames: the decoder ends right
// after the target's frame.
TEST(EnginePicturesOnlyTest, ASeekAfterAJumpEndsItsDecodingAtItsTarget)
{
    const auto clip = makeMedia(
        "short-gops.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8", "-c:v",
                           "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    expectShownOnSeeks(
        clip,
        {
            {3500ms, {3'000'000, 3'480'000}}, // far: ends at 3.48 s
            {3700ms, {3'000'000, 3'680'000}}, // a little on, from the keyframe: 3.48 s was no end
            {3800ms, {3'800'000}},            // a little on again: on from the frame it stands at
            {1200ms, {1'000'000, 1'200'000}}, // back
        });
}

// A seek's decoding ends at its target; a step or playing after it goes on
// from there all the same, and the frame after the target is not taken for
// the file's last.
TEST(EnginePicturesOnlyTest, StepsAndPlaysOnAfterASeek)
{
    RecordingListener listener;
    RecordingSink sink;
    const auto opened = openPicturesOnly(videoWithSound(), listener);
    ASSERT_TRUE(opened);
    MediaDevice& device = *opened;
    device.setVideoSink(&sink);
    device.seek(1500ms);
    settle(device);
    for (const int64_t expected : {1'520'000, 1'560'000}) {
        device.step(1);
        settle(device);
        EXPECT_EQ(sink.shownTime(), expected);
    }
    device.seek(700ms);
    settle(device);
    device.play();
    EXPECT_TRUE(waitUntil([&] { return sink.shownTime() >= 800'000; }));
    device.halt();
    EXPECT_EQ(listener.ends(), 0);
    device.setVideoSink(nullptr);
}

TEST(EnginePicturesOnlyTest, MediaWithoutPicturesIsAnError)
{
    RecordingListener listener;
    auto opened = openEngine(soundOnly(), listener, DeviceOptions{.picturesOnly = true});
    ASSERT_TRUE(std::holds_alternative<MediaError>(opened));
    EXPECT_EQ(std::get<MediaError>(opened).kind, MediaErrorKind::NoPlayableStream);
    EXPECT_EQ(std::get<MediaError>(opened).text(), soundOnly().string() + ": has no video");
}

} // namespace
} // namespace tarnview::media::test
