// Playing in real time, with the silent output that stands in for a missing
// audio device; no timing is asserted beyond what must hold.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <functional>
#include <optional>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

struct PlayCase {
    const char* name;
    std::filesystem::path (*make)();
};

const PlayCase kPlayCases[] = {
    {"video with sound", [] { return videoWithSound(1.0); }},
    {"video only", [] { return videoOnly(1.0); }},
    {"sound only", [] { return soundOnly(1.0); }},
};

TEST(EnginePlayTest, PlaysToTheEndOnceAndStopsThere)
{
    for (const auto& c : kPlayCases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(c.make(), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        device->seek(600ms);
        device->play();
        EXPECT_TRUE(device->playing());
        ASSERT_TRUE(listener.waitForEnds(1));
        EXPECT_FALSE(device->playing());
        EXPECT_EQ(device->position(), device->length());
        if (device->hasVideo()) {
            EXPECT_EQ(sink.shownTime(), 960'000);
        }
        // Playing at the end reports the end again at once, and nothing else.
        device->play();
        ASSERT_TRUE(listener.waitForEnds(2));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(listener.ends(), 2);
        EXPECT_TRUE(listener.failures().empty());
        device->setVideoSink(nullptr);
    }
}

TEST(EnginePlayTest, WaitsForThePictureToReachTheScreenBeforeTheClockRuns)
{
    // A window still being mapped has not drawn the first picture: playing
    // must not run on without it, but must not wait for ever either.
    for (const bool drawnLater : {true, false}) {
        SCOPED_TRACE(drawnLater ? "drawn later" : "never drawn");
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(videoWithSound(1.0), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        device->seek(500ms);
        settle(*device); // the seek's picture given, as a shown window has it
        sink.setOnScreen(false);
        const auto played = SteadyClock::now();
        device->play();
        // Long enough for a running clock to show it; the readings tell only
        // while the engine's longest wait (400 ms) lasts, which a machine
        // stalled in between has let pass.
        std::this_thread::sleep_for(100ms);
        const Milliseconds position = device->position();
        const int64_t shown = sink.shownTime();
        if (SteadyClock::now() - played < 400ms) {
            EXPECT_EQ(position, 500ms);
            EXPECT_EQ(shown, 480'000);
        }
        if (drawnLater)
            sink.setOnScreen(true);
        ASSERT_TRUE(listener.waitForEnds(1));
        EXPECT_EQ(device->position(), device->length());
        device->setVideoSink(nullptr);
    }
}

TEST(EnginePlayTest, PlaysThroughTheAudioDeviceOrSilentlyWithoutOne)
{
    // Machines without a sound card (CI) get the silent output: not an error.
    RecordingListener listener;
    auto opened = Engine::open(soundOnly(1.0), listener, DeviceOptions{.silentAudio = false});
    auto* device = std::get_if<std::unique_ptr<MediaDevice>>(&opened);
    ASSERT_TRUE(device);
    (*device)->seek(700ms);
    (*device)->play();
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_EQ((*device)->position(), 1000ms);
    EXPECT_TRUE(listener.failures().empty());
}

TEST(EnginePlayTest, HaltKeepsThePlaceAndPlayGoesOnFromIt)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(videoWithSound(2.0), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->position() >= 300ms; }));
    device->halt();
    EXPECT_FALSE(device->playing());
    const Milliseconds halted = device->position();
    const int64_t shownAtHalt = sink.shownTime();
    EXPECT_GE(halted, 300ms);
    EXPECT_LE(shownAtHalt, halted.count() * 1000);
    EXPECT_GT(shownAtHalt, 0); // the picture moved on as well
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(device->position(), halted);
    EXPECT_EQ(sink.shownTime(), shownAtHalt);

    // On from the place, not from the start: the clock and the picture move
    // past it.
    device->play();
    EXPECT_GE(device->position(), halted);
    ASSERT_TRUE(waitUntil([&] {
        return device->position() >= halted + 200ms && sink.shownTime() > shownAtHalt;
    }));
    device->halt();
    EXPECT_EQ(listener.ends(), 0);
    device->setVideoSink(nullptr);
}

TEST(EnginePlayTest, HaltFreezesThePlaceAndThePictureAtOnce)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(videoWithSound(2.0), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    // Halts at several places, each at whatever moment the frames' times
    // leave: what the sink and the place show when halt() returns is what
    // they show once the engine has carried the halt out.
    for (Milliseconds at = 150ms; at < 1800ms; at += 130ms) {
        SCOPED_TRACE(at.count());
        device->play();
        ASSERT_TRUE(waitUntil([&] { return device->position() >= at; }));
        device->halt();
        const Milliseconds place = device->position();
        const std::vector<int64_t> shown = sink.shownTimes();
        settle(*device);
        EXPECT_EQ(sink.shownTimes(), shown);
        EXPECT_EQ(device->position(), place);
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(shown.back(), place.count() * 1000);
    }
    EXPECT_EQ(listener.ends(), 0);
    device->setVideoSink(nullptr);
}

TEST(EnginePlayTest, SeeksWhilePlayingLandExactlyAndPlayOn)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(videoWithSound(2.0), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    device->play();
    for (const auto& [target, frameUs] :
         {std::pair{1300, 1'280'000}, {150, 120'000}, {1710, 1'680'000}}) {
        std::this_thread::sleep_for(100ms);
        device->seek(Milliseconds{target});
        EXPECT_FALSE(device->playing());
        EXPECT_EQ(device->position(), Milliseconds{target});
        settle(*device);
        EXPECT_EQ(sink.shownTime(), frameUs);
        device->play();
    }
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_EQ(sink.shownTime(), 1'960'000);
    device->setVideoSink(nullptr);
}

TEST(EnginePlayTest, PlaysOnAfterStepsBack)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(videoWithSound(1.0), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    device->seek(500ms);
    device->step(-8);
    settle(*device);
    EXPECT_EQ(device->position(), 160ms);
    device->play();
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_EQ(sink.shownTime(), 960'000);
    device->setVideoSink(nullptr);
}

TEST(EnginePlayTest, SoundThatStartsLateWaitsForItsTime)
{
    // The picture from 0 s, the sound from 2 s: silence comes first, so the
    // clock (which the sound drives) starts at 0 and runs in real time.
    const auto path = makeMedia("late-sound.mkv",
                                {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3",
                                 "-itsoffset", "1.98", "-f", "lavfi", "-i", "sine=duration=1",
                                 "-c:v", "libx264", "-g", "25", "-c:a", "aac"});
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(path, listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    const auto started = std::chrono::steady_clock::now();
    device->play();
    std::this_thread::sleep_for(300ms);
    const Milliseconds position = device->position();
    const auto elapsed =
        std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - started);
    // Never ahead of the time that passed (a slow machine is only behind).
    EXPECT_LE(position, elapsed + 60ms);
    EXPECT_LE(sink.shownTime(), (elapsed + 60ms).count() * 1000);
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_TRUE(listener.failures().empty());
    device->setVideoSink(nullptr);
}

struct GapCase {
    const char* file;
    const char* soundCodec;
};

// A tone from 0 to 1 s and again from 2 s to 3 s, no sound at all between
// (the times jump), while the picture runs on.
const GapCase kGapCases[] = {
    {"sound-gap.mkv", "pcm_s16le"},
    {"sound-gap.mp4", "aac"},
};

TEST(EnginePlayTest, SoundAfterAGapComesBackWithItsPicture)
{
    constexpr std::size_t kPeriodFrames = 480; // 10 ms at 48 kHz
    constexpr double kAudible = 1e-3;          // a full period of the tone has about 4
    constexpr int kGapPeriods = 50;            // silence that counts as the gap
    for (const auto& c : kGapCases) {
        SCOPED_TRACE(c.file);
        const auto path = makeMedia(
            c.file,
            {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
             "sine=sample_rate=48000:duration=3:samples_per_frame=480", "-af",
             "aselect='lt(t,1)+gte(t,2)'", "-c:v", "libx264", "-g", "25", "-c:a", c.soundCodec});
        RecordingListener listener;
        RecordingSink sink;
        ListenedDevice listened = openListenedOrFail(path, listener);
        ASSERT_TRUE(listened.device);
        listened.device->setVideoSink(&sink);
        listened.device->seek(500ms);
        listened.device->play();
        // Drained in real time, a period at a time, until the tone is heard
        // again after the gap; the clock then reads where that period starts.
        bool heardBeforeTheGap = false;
        int silentPeriods = 0;
        std::optional<Milliseconds> soundBack;
        for (int period = 0; period < 300 && !soundBack; ++period) {
            const bool audible = listened.output().listen(kPeriodFrames) > kAudible;
            if (audible && heardBeforeTheGap && silentPeriods >= kGapPeriods)
                soundBack = listened.device->position();
            heardBeforeTheGap |= audible;
            silentPeriods = audible ? 0 : silentPeriods + 1;
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(heardBeforeTheGap);
        ASSERT_TRUE(soundBack) << "no tone after a silence of " << kGapPeriods * 10 << " ms";
        EXPECT_NEAR(soundBack->count(), 2000, 40);
        // The picture while that period sounds.
        EXPECT_NEAR(sink.shownTime(), 2'000'000, 40'000);
        EXPECT_TRUE(listener.failures().empty());
        listened.device->setVideoSink(nullptr);
    }
}

struct UnstatedLengthCase {
    const char* file;
    std::vector<std::string> streams;
};

// Written as to a pipe: no length in the header, no index.
const UnstatedLengthCase kUnstatedLengthCases[] = {
    {"unstated-length.mkv",
     {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
      "sine=duration=3", "-c:v", "libx264", "-g", "25", "-c:a", "libopus"}},
    {"unstated-length-sound.mka", {"-f", "lavfi", "-i", "sine=duration=3", "-c:a", "libopus"}},
};

TEST(EnginePlayTest, MediaWithoutAStatedLengthPlaysToItsRealEnd)
{
    for (const auto& c : kUnstatedLengthCases) {
        SCOPED_TRACE(c.file);
        auto arguments = c.streams;
        for (const char* argument : {"-live", "1", "-f", "matroska"})
            arguments.emplace_back(argument);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(makeMedia(c.file, arguments), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        EXPECT_LT(device->length(), 1000ms); // only what has been read so far
        device->seek(2000ms);
        EXPECT_EQ(device->position(), 2000ms);
        device->play();
        ASSERT_TRUE(listener.waitForEnds(1));
        EXPECT_NEAR(device->length().count(), 3000, 30);
        EXPECT_EQ(device->position(), device->length());
        device->seek(20s);
        EXPECT_EQ(device->position(), device->length());
        if (device->hasVideo()) {
            // The last frame; the sound's priming moves the start a little.
            EXPECT_NEAR(sink.shownTime(), 2'960'000, 20'000);
        }
        EXPECT_TRUE(listener.failures().empty());
        device->setVideoSink(nullptr);
    }
}

struct CutCase {
    const char* file;
    std::vector<std::string> encoding;
};

const CutCase kCutCases[] = {
    {"cut.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"}},
    {"cut.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}},
    {"cut.mp4", {"-c:v", "libx264", "-c:a", "aac"}},
    {"cut.mp3", {"-vn", "-c:a", "libmp3lame"}},
};

TEST(EnginePlayTest, AFileCutShortWhilePlayingFailsWhereItStops)
{
    for (const auto& c : kCutCases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = {
            "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6",
            "-f", "lavfi", "-i", "sine=duration=6"};
        arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
        const auto whole = makeMedia(std::string("whole-") + c.file, arguments);
        const auto path = mediaFolder() / c.file;
        std::filesystem::copy_file(whole, path, std::filesystem::copy_options::overwrite_existing);
        RecordingListener listener;
        auto device = openOrFail(path, listener);
        ASSERT_TRUE(device);
        // Opened whole, then cut to a tenth, as by a download that is
        // replaced or a disk that is full.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 10);
        device->play();
        ASSERT_TRUE(listener.waitForFailures(1));
        const MediaError error = listener.failures().front();
        EXPECT_EQ(error.kind, MediaErrorKind::CorruptData);
        EXPECT_EQ(error.text().rfind(path.string() + ": is damaged or cut short", 0), 0u)
            << error.text();
        EXPECT_FALSE(device->playing());
        EXPECT_LT(device->position(), device->length() / 2);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(listener.ends(), 0);
    }
}

TEST(EnginePlayTest, ClosingWhilePlayingStopsCleanly)
{
    RecordingListener listener;
    RecordingSink sink;
    auto device = openOrFail(videoWithSound(2.0), listener);
    ASSERT_TRUE(device);
    device->setVideoSink(&sink);
    device->play();
    // Closed while the picture and the clock are on their way, not before.
    ASSERT_TRUE(waitUntil([&] { return sink.shownTime() >= 200'000; }));
    EXPECT_TRUE(device->playing());
    device.reset();
    EXPECT_EQ(listener.ends(), 0);
    EXPECT_TRUE(listener.failures().empty());
}

} // namespace
} // namespace tarnview::media::test
