// Playing at speeds other than 1x: the place runs at the speed, the sound
// taken from the output keeps its pitch and stays with the picture, and the
// speed lasts through the other commands.

#include "../audio/TonePitch.h"
#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <cmath>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// What the device plays over |seconds| of sound taken at about real time:
// its place before and after, the pitch of the sound, and, at every period,
// how far the picture on screen lies from the sound (the worst, in media time).
struct Heard {
    Milliseconds from{};
    Milliseconds to{};
    double seconds = 0; // of sound taken
    double pitch = 0;
    Microseconds worstPictureOffset{};
};

Heard hear(ListenedDevice& listened, const RecordingSink* sink, double seconds)
{
    constexpr std::size_t kPeriod = 960;
    ListeningOutput& output = listened.output();
    const int rate = output.sampleRate();
    Heard heard;
    heard.from = listened.device->position();
    std::vector<float> sound;
    const auto periods = static_cast<int>(seconds * rate / kPeriod);
    for (int i = 0; i < periods; ++i) {
        output.listen(kPeriod);
        const auto taken = output.firstChannel();
        sound.insert(sound.end(), taken.begin(), taken.end());
        if (sink && sink->shownTime() >= 0) {
            // The frame on screen is due from its time until the next one's (40 ms).
            const Microseconds place{listened.device->position()};
            const Microseconds shown{sink->shownTime()};
            const Microseconds offset =
                place < shown ? shown - place : std::max(place - shown - 40ms, 0us);
            heard.worstPictureOffset = std::max(heard.worstPictureOffset, offset);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(kPeriod * 1'000'000 / rate));
    }
    heard.to = listened.device->position();
    heard.seconds = static_cast<double>(periods * kPeriod) / rate;
    heard.pitch = tonePitch(sound, rate);
    return heard;
}

TEST(EngineSpeedTest, PlacePitchAndPictureFollowTheSpeed)
{
    for (const double speed : {0.5, 1.5, 2.0}) {
        SCOPED_TRACE(testing::Message() << speed << "x");
        RecordingListener listener;
        RecordingSink sink;
        ListenedDevice listened = openListenedOrFail(videoWithSound(3.0), listener);
        ASSERT_TRUE(listened.device);
        listened.device->setVideoSink(&sink);
        listened.device->setSpeed(speed);
        EXPECT_EQ(listened.device->speed(), speed);
        listened.device->play();
        hear(listened, nullptr, 0.2); // the output drains in real time from here on
        const Heard heard = hear(listened, &sink, 0.6);
        listened.device->setVideoSink(nullptr);
        const double pace =
            static_cast<double>((heard.to - heard.from).count()) / (heard.seconds * 1000.0);
        EXPECT_NEAR(pace, speed, 0.02 * speed) << "media time per second of sound";
        EXPECT_NEAR(heard.pitch, 440.0, 5.0);
        EXPECT_LT(heard.worstPictureOffset, 40ms);
        EXPECT_TRUE(listener.failures().empty());
    }
}

// Without sound the clock alone runs at the speed, on real time.
double paceOnTheClock(MediaDevice& device)
{
    const auto started = SteadyClock::now();
    const Milliseconds from = device.position();
    std::this_thread::sleep_for(400ms);
    const Milliseconds to = device.position();
    const double real =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
    return static_cast<double>((to - from).count()) / real;
}

TEST(EngineSpeedTest, WithoutSoundTheClockRunsAtTheSpeed)
{
    RecordingListener listener;
    auto device = openOrFail(videoOnly(4.0), listener);
    ASSERT_TRUE(device);
    device->setSpeed(2.0);
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->position() > 50ms; }));
    EXPECT_NEAR(paceOnTheClock(*device), 2.0, 0.04);
}

// The speed is the device's, not the command's: every other command keeps it.
TEST(EngineSpeedTest, LastsThroughSeekStepPauseAndTrackChange)
{
    struct Case {
        const char* name;
        void (*command)(MediaDevice&);
    };
    const Case kCases[] = {
        {"seek", [](MediaDevice& device) { device.seek(500ms); }},
        {"step", [](MediaDevice& device) { device.step(1); }},
        {"halt", [](MediaDevice& device) { device.halt(); }},
        {"audio track", [](MediaDevice& device) { device.selectAudioTrack(0); }},
    };
    RecordingListener listener;
    auto device = openOrFail(longGroupOfPicturesWithTwoSoundTracks(), listener);
    ASSERT_TRUE(device);
    device->setSpeed(1.5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        device->seek(200ms);
        device->selectAudioTrack(1);
        c.command(*device);
        device->play();
        settle(*device);
        EXPECT_EQ(device->speed(), 1.5);
        ASSERT_TRUE(waitUntil([&] { return device->playing(); }));
        std::this_thread::sleep_for(100ms); // past the first picture's wait
        EXPECT_NEAR(paceOnTheClock(*device), 1.5, 0.03);
        device->halt();
    }
    EXPECT_TRUE(listener.failures().empty());
}

// A change of speed reads the sound again from the place, and so the
// pictures from their keyframe: a burst of key presses costs that twice at
// most (the change under way and the newest), not once a press.
TEST(EngineSpeedTest, ABurstOfChangesReadsThePlaceAgainTwiceAtMost)
{
    RecordingListener listener;
    auto device = openOrFail(longGroupOfPicturesWithTwoSoundTracks(), listener);
    ASSERT_TRUE(device);
    device->seek(6000ms); // 150 frames after the only keyframe
    device->play();
    settle(*device);
    const std::uint64_t before = framesDecoded(*device);
    for (const double speed : {1.1, 1.2, 1.3, 1.4, 1.5})
        device->setSpeed(speed);
    settle(*device);
    EXPECT_LT(framesDecoded(*device) - before, 3u * 151u);
    EXPECT_EQ(device->speed(), 1.5);
    EXPECT_TRUE(device->playing());
    std::this_thread::sleep_for(100ms); // past the first picture's wait
    EXPECT_NEAR(paceOnTheClock(*device), 1.5, 0.03);
}

TEST(EngineSpeedTest, KeepsWithinAQuarterAndFourTimes)
{
    struct Case {
        double asked;
        double kept;
    };
    const Case kCases[] = {{0.1, 0.25}, {0.25, 0.25}, {1.0, 1.0}, {4.0, 4.0}, {9.0, 4.0}};
    RecordingListener listener;
    auto device = openOrFail(soundOnly(1.0), listener);
    ASSERT_TRUE(device);
    for (const Case& c : kCases) {
        device->setSpeed(c.asked);
        EXPECT_EQ(device->speed(), c.kept) << c.asked;
    }
}

} // namespace
} // namespace tarnview::media::test
