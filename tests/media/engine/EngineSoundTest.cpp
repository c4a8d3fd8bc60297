// The sound as the output takes it: the volume, and the choice of audio
// track, heard on the samples a ListeningOutput drains in real time.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// A period of 10 ms of a tone at full volume sums to about 4; silence to 0.
constexpr double kAudible = 1e-3;
// Between the two tracks' tones.
constexpr double kPitchBetweenTones = 700.0;

enum class Flags { DefaultOnTheSecond, None };
enum class Picture { With, Without };

// Four seconds with two audio tracks in the file's order: English, a
// 440 Hz tone that stops at 2 s, at 48 kHz; Japanese, flagged default, a
// steady 1000 Hz tone at 44.1 kHz, which sets up the ring the other track
// then plays into. With a picture, in Matroska; without, in its sound-only
// kind.
std::filesystem::path twoTracks(Flags flags, Picture picture = Picture::With)
{
    // One input or one setting a line.
    // clang-format off
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000:duration=4,volume=volume=0:enable='gte(t,2)'",
        "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=4"};
    const std::vector<std::string> withPicture = {
        "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
        "-map", "2", "-c:v", "libx264", "-g", "25"};
    const std::vector<std::string> tracks = {
        "-map", "0", "-map", "1", "-c:a", "flac",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
        "-metadata:s:a:1", "language=jpn", "-metadata:s:a:1", "title=Japanese",
        "-disposition:a:0", "0",
        "-disposition:a:1", flags == Flags::DefaultOnTheSecond ? "default+forced" : "0",
        // Without it the muxer flags the first track of a kind when none is.
        "-default_mode", "passthrough"};
    // clang-format on
    if (picture == Picture::With)
        arguments.insert(arguments.end(), withPicture.begin(), withPicture.end());
    arguments.insert(arguments.end(), tracks.begin(), tracks.end());
    const std::string name =
        flags == Flags::DefaultOnTheSecond ? "two-tracks" : "two-tracks-unflagged";
    return makeMedia(name + (picture == Picture::With ? ".mkv" : ".mka"), arguments);
}

// Drains |output| 10 ms at a time in real time until |heard| holds for a
// period; the device's place when it did, none after a generous while.
std::optional<Milliseconds>
listenUntil(const ListenedDevice& listened,
            const std::function<bool(double energy, double pitch)>& heard)
{
    const auto period = static_cast<std::size_t>(listened.output().sampleRate() / 100);
    for (int i = 0; i < 1000; ++i) {
        const double energy = listened.output().listen(period);
        if (heard(energy, listened.output().pitch()))
            return listened.device->position();
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

bool isLow(double energy, double pitch)
{
    return energy > kAudible && pitch < kPitchBetweenTones;
}

bool isHigh(double energy, double pitch)
{
    return energy > kAudible && pitch > kPitchBetweenTones;
}

TEST(EngineSoundTest, VolumeScalesTheSoundWhilePlaying)
{
    RecordingListener listener;
    ListenedDevice listened = openListenedOrFail(soundOnly(1.5), listener);
    ASSERT_TRUE(listened.device);
    listened.device->play();
    ASSERT_TRUE(listenUntil(listened, isLow));
    const double full = listened.listen(0.1);
    ASSERT_GT(full, kAudible);
    struct Case {
        Volume volume;
        double energy; // of the full volume's
    };
    // Energy goes with the square of the amplitude: 50 % is an eighth of it.
    const Case kCases[] = {{{50, false}, 1.0 / 64}, {{50, true}, 0.0}, {{100, false}, 1.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.volume.percent << (c.volume.muted ? " muted" : ""));
        listened.device->setVolume(c.volume);
        EXPECT_NEAR(listened.listen(0.1) / full, c.energy, 0.05 * c.energy + 1e-9);
    }
    EXPECT_TRUE(listened.device->playing()) << "muted sound plays on";
}

struct TrackListCase {
    const char* name;
    std::filesystem::path (*make)();
    std::vector<MediaTrack> tracks;
    int chosen;
};

TEST(EngineSoundTest, ListsTheAudioTracksAndPlaysTheDefaultOrElseTheFirst)
{
    const TrackListCase kCases[] = {
        {"default on the second",
         [] { return twoTracks(Flags::DefaultOnTheSecond); },
         {{"eng", "English", false, false}, {"jpn", "Japanese", true, true}},
         1},
        {"none flagged",
         [] { return twoTracks(Flags::None); },
         {{"eng", "English", false, false}, {"jpn", "Japanese", false, false}},
         0},
        {"one untagged track", [] { return soundOnly(1.0); }, {{"", "", false, false}}, 0},
        {"undetermined language (MP4)",
         [] { return videoWithSound(1.0); },
         {{"", "", true, false}},
         0},
        {"no sound", [] { return videoOnly(1.0); }, {}, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        auto device = openOrFail(c.make(), listener);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->audioTracks(), c.tracks);
        EXPECT_EQ(device->audioTrack(), c.chosen);
        // Out of range: nothing changes.
        device->selectAudioTrack(static_cast<int>(c.tracks.size()));
        device->selectAudioTrack(-1);
        settle(*device);
        EXPECT_EQ(device->audioTrack(), c.chosen);
    }
}

// The file of two tracks, with a picture or without, heard through a
// ListeningOutput, its pictures recorded.
class EngineTrackSwitchTest : public ::testing::TestWithParam<Picture> {
protected:
    void SetUp() override
    {
        m_listened =
            openListenedOrFail(twoTracks(Flags::DefaultOnTheSecond, GetParam()), m_listener);
        ASSERT_TRUE(m_listened.device);
        m_listened.device->setVideoSink(&m_sink);
    }
    void TearDown() override
    {
        if (m_listened.device)
            m_listened.device->setVideoSink(nullptr);
    }

    RecordingListener m_listener;
    RecordingSink m_sink;
    ListenedDevice m_listened;
};

TEST_P(EngineTrackSwitchTest, WhilePlayingKeepsThePlaceInSyncWithThePicture)
{
    MediaDevice& device = *m_listened.device;
    device.seek(1000ms);
    device.play();
    const auto highHeard = listenUntil(m_listened, isHigh);
    ASSERT_TRUE(highHeard) << "the default track's tone";
    EXPECT_LT(*highHeard, 1500ms);

    device.selectAudioTrack(0);
    EXPECT_EQ(device.audioTrack(), 0);
    EXPECT_TRUE(device.playing());
    const auto lowHeard = listenUntil(m_listened, isLow);
    ASSERT_TRUE(lowHeard) << "the English track's tone";
    EXPECT_GE(*lowHeard, *highHeard) << "the place went back";
    EXPECT_LT(*lowHeard, 2000ms);
    // The English tone stops at 2 s: heard there, with the picture of 2 s,
    // the sound goes on from the place, in step with the picture.
    const auto stopHeard =
        listenUntil(m_listened, [](double energy, double) { return energy < kAudible; });
    ASSERT_TRUE(stopHeard);
    EXPECT_NEAR(stopHeard->count(), 2000, 40);
    if (GetParam() == Picture::With) {
        EXPECT_NEAR(m_sink.shownTime(), 2'000'000, 40'000);
    }
    EXPECT_TRUE(m_listener.failures().empty());
}

TEST_P(EngineTrackSwitchTest, WhilePausedIsSilentAndTakesEffectOnPlay)
{
    MediaDevice& device = *m_listened.device;
    device.selectAudioTrack(0);
    device.seek(1500ms); // moves the place, and keeps the choice given before
    EXPECT_FALSE(device.playing());
    settle(device);
    EXPECT_LT(m_listened.output().listen(4410), kAudible);
    EXPECT_EQ(device.position(), 1500ms);
    if (GetParam() == Picture::With) {
        EXPECT_EQ(m_sink.shownTime(), 1'480'000);
    }

    device.play();
    const auto lowHeard = listenUntil(m_listened, isLow);
    ASSERT_TRUE(lowHeard) << "the English track's tone";
    EXPECT_GE(*lowHeard, 1500ms);
    EXPECT_LT(*lowHeard, 1600ms);
}

// Three seconds of a picture with a 440 Hz tone that starts at exactly 1 s,
// in FLAC (no priming that would smear the start).
std::filesystem::path toneFromOneSecond()
{
    return makeMedia("tone-from-1s.mkv",
                     {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f",
                      "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000:duration=3,"
                      "volume=volume=0:enable='lt(t,1)'",
                      "-c:v", "libx264", "-g", "25", "-c:a", "flac"});
}

// Where the tone is first heard, in media time: the place when the period
// holding its first sample was taken, plus where in the period it lies.
std::optional<Milliseconds> placeOfOnset(const ListenedDevice& listened)
{
    constexpr std::size_t kPeriod = 480;
    const int rate = listened.output().sampleRate();
    for (int i = 0; i < 1000; ++i) {
        listened.output().listen(kPeriod);
        const Milliseconds place = listened.device->position();
        const auto samples = listened.output().firstChannel();
        for (std::size_t at = 0; at < samples.size(); ++at) {
            if (std::abs(samples[at]) > 0.05f)
                return place + Milliseconds{static_cast<int64_t>(at) * 1000 / rate};
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

enum class DelaySet { BeforeTheSeeks, WhilePaused, WhilePlaying };

// The delay moves the sound against the picture by exactly its amount,
// whenever it is set, and lasts through seeks.
TEST(EngineAudioDelayTest, MovesTheSoundByTheDelayAfterSeeks)
{
    struct Case {
        const char* name;
        Milliseconds delay;
        DelaySet when;
    };
    const Case kCases[] = {
        {"none", 0ms, DelaySet::BeforeTheSeeks},
        {"later, set before seeking", 200ms, DelaySet::BeforeTheSeeks},
        {"earlier, set before seeking", -300ms, DelaySet::BeforeTheSeeks},
        {"later, set while paused", 200ms, DelaySet::WhilePaused},
        {"later, set while playing", 300ms, DelaySet::WhilePlaying},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        ListenedDevice listened = openListenedOrFail(toneFromOneSecond(), listener);
        ASSERT_TRUE(listened.device);
        MediaDevice& device = *listened.device;
        if (c.when == DelaySet::BeforeTheSeeks)
            device.setAudioDelay(c.delay);
        device.seek(2500ms);
        device.seek(200ms);
        if (c.when == DelaySet::WhilePaused) {
            settle(device);
            device.setAudioDelay(c.delay);
        }
        device.play();
        if (c.when == DelaySet::WhilePlaying) {
            listened.listen(0.1);
            device.setAudioDelay(c.delay);
        }
        EXPECT_EQ(device.audioDelay(), c.delay);
        const auto onset = placeOfOnset(listened);
        ASSERT_TRUE(onset);
        // The source mutes whole frames of 1024 samples: the tone starts at 1002.7 ms.
        EXPECT_NEAR(onset->count(), (1003ms + c.delay).count(), 3);
        EXPECT_TRUE(listener.failures().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EngineTrackSwitchTest,
                         ::testing::Values(Picture::With, Picture::Without), [](const auto& file) {
                             return file.param == Picture::With ? "WithPicture" : "SoundOnly";
                         });

} // namespace
} // namespace tarnview::media::test
