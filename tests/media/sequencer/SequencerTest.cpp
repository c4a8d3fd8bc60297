// The MIDI device on the system's General MIDI soundfont: places after
// seeks, the end, pausing, the sound itself and the errors of opening.

#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kTicksPerQuarter = 480; // at the default 120 bpm: 960 ticks a second
constexpr uint32_t kTicksPerSecond = 960;

// A piano note every half second, each held for 0.4 s.
Bytes pianoNotes(int seconds)
{
    TrackBytes track;
    track.event(0, {0xC0, 0});
    for (int i = 0; i < 2 * seconds; ++i)
        track.event(i == 0 ? 0 : 96, {0x90, static_cast<uint8_t>(60 + i % 12), 100})
            .event(384, {0x80, static_cast<uint8_t>(60 + i % 12), 0});
    return midiFile(0, kTicksPerQuarter, {track.end(96)});
}

TEST(SequencerTest, SeeksLandExactlyAndClamp)
{
    TempFolder folder;
    RecordingListener listener;
    auto device = openSongOrFail(writeFile(folder / "notes.mid", pianoNotes(3)), listener);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->length(), 3000ms);
    EXPECT_EQ(device->position(), 0ms);
    struct SeekCase {
        Milliseconds target, place;
    };
    const SeekCase cases[] = {
        {1234ms, 1234ms}, {50ms, 50ms}, {2999ms, 2999ms}, {3000ms, 3000ms},
        {9000ms, 3000ms}, {-5ms, 0ms},  {0ms, 0ms},
    };
    for (const auto& c : cases) {
        device->seek(c.target);
        EXPECT_EQ(device->position(), c.place) << c.target.count();
        EXPECT_FALSE(device->playing());
    }
    // A seek while playing lands and leaves the device halted there.
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->position() > 0ms; }));
    device->seek(2100ms);
    EXPECT_FALSE(device->playing());
    EXPECT_TRUE(holdsThroughout([&] { return device->position() == 2100ms; }, 100ms))
        << device->position().count();
    EXPECT_EQ(listener.ends(), 0);
}

TEST(SequencerTest, PlaysToTheEndWithOneNotice)
{
    TempFolder folder;
    RecordingListener listener;
    auto device = openSongOrFail(writeFile(folder / "notes.mid", pianoNotes(1)), listener);
    ASSERT_TRUE(device);
    device->seek(600ms);
    device->play();
    EXPECT_TRUE(device->playing());
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_FALSE(device->playing());
    EXPECT_EQ(device->position(), 1000ms);
    // At the end, playing reports the end again at once, and nothing else.
    device->play();
    ASSERT_TRUE(listener.waitForEnds(2));
    EXPECT_TRUE(holdsThroughout([&] { return listener.ends() == 2; }, 200ms));
    EXPECT_TRUE(listener.failures().empty());
    // Back at the start it plays again.
    device->seek(700ms);
    device->play();
    ASSERT_TRUE(listener.waitForEnds(3));
    EXPECT_EQ(device->position(), 1000ms);
}

// Faster, the events come sooner: the place runs at twice the pace at 2x,
// from a seek and after a pause, and the song still ends at its end.
TEST(SequencerTest, PlaysAtItsSpeed)
{
    TempFolder folder;
    RecordingListener listener;
    auto device = openSongOrFail(writeFile(folder / "notes.mid", pianoNotes(2)), listener);
    ASSERT_TRUE(device);
    device->setSpeed(2.0);
    EXPECT_EQ(device->speed(), 2.0);
    const auto pace = [&] {
        const auto started = std::chrono::steady_clock::now();
        const Milliseconds from = device->position();
        std::this_thread::sleep_for(300ms);
        const double real =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        return static_cast<double>((device->position() - from).count()) / real;
    };
    device->seek(200ms);
    device->play();
    EXPECT_NEAR(pace(), 2.0, 0.2);
    device->halt();
    device->play();
    EXPECT_NEAR(pace(), 2.0, 0.2);
    ASSERT_TRUE(listener.waitForEnds(1));
    EXPECT_EQ(device->position(), 2000ms);
    device->setSpeed(9.0);
    EXPECT_EQ(device->speed(), 4.0);
}

// An output of the caller's making may fail to open: the song then keeps
// its place by the clock alone, and the device still halts and closes.
TEST(SequencerTest, HaltsAndClosesWhenItsOutputDidNotOpen)
{
    TempFolder folder;
    RecordingListener listener;
    auto opened =
        Sequencer::open(writeFile(folder / "notes.mid", pianoNotes(2)), listener, systemSoundFont(),
                        [](AudioRing&, PlaybackClock&) { return nullptr; });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MediaDevice>>(opened));
    auto device = std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
    device->seek(500ms);
    device->play();
    EXPECT_TRUE(device->playing());
    device->halt();
    EXPECT_FALSE(device->playing());
    EXPECT_GE(device->position(), 500ms);
    device.reset();
    EXPECT_TRUE(listener.failures().empty());
}

TEST(SequencerTest, PauseAndResumeKeepThePlace)
{
    TempFolder folder;
    RecordingListener listener;
    auto device = openSongOrFail(writeFile(folder / "notes.mid", pianoNotes(4)), listener);
    ASSERT_TRUE(device);
    device->play();
    ASSERT_TRUE(waitUntil([&] { return device->position() >= 400ms; }));
    device->halt();
    EXPECT_FALSE(device->playing());
    const Milliseconds halted = device->position();
    EXPECT_GE(halted, 400ms);
    EXPECT_LT(halted, 4000ms);
    EXPECT_TRUE(holdsThroughout([&] { return device->position() == halted; }, 200ms))
        << device->position().count() << " after a halt at " << halted.count();
    device->play();
    const Milliseconds resumed = device->position();
    EXPECT_GE(resumed, halted);
    EXPECT_LT(resumed, halted + 400ms);
    ASSERT_TRUE(waitUntil([&] { return device->position() > resumed; }));
    device->halt();
    EXPECT_GT(device->position(), resumed);
    EXPECT_EQ(listener.ends(), 0);
}

// Energies: a piano note over half a second sums to hundreds; no voice at
// all gives zero up to rounding in the effects.
constexpr double kSilence = 1e-3;
constexpr double kSound = 1.0;

TEST(SequencerTest, SoundsWhilePlayingAndFallsSilentWhenPaused)
{
    TempFolder folder;
    RecordingListener listener;
    auto listened = openListened(writeFile(folder / "notes.mid", pianoNotes(4)), listener);
    ASSERT_TRUE(listened.device);
    EXPECT_LT(listened.listen(0.2), kSilence) << "sound before playing";
    listened.device->play();
    EXPECT_GT(listened.listen(1.0), kSound);
    listened.device->halt();
    EXPECT_LT(listened.listen(0.3), kSilence) << "sound while paused";
    listened.device->play();
    EXPECT_GT(listened.listen(0.5), kSound) << "no sound after resuming";
}

TEST(SequencerTest, VolumeScalesTheSoundWhilePlaying)
{
    // An organ holds its note at a steady level for three seconds.
    TrackBytes track;
    track.event(0, {0xC0, 19})
        .event(0, {0x90, 60, 110})
        .event(3 * kTicksPerSecond, {0x80, 60, 0})
        .end(0);
    TempFolder folder;
    RecordingListener listener;
    auto listened = openListened(
        writeFile(folder / "organ.mid", midiFile(0, kTicksPerQuarter, {track})), listener);
    ASSERT_TRUE(listened.device);
    listened.device->play();
    listened.listen(0.3); // past the note's attack
    const double full = listened.listen(0.3);
    ASSERT_GT(full, kSound);
    // Energy goes with the square of the amplitude: 50 % is an eighth of it.
    listened.device->setVolume({50, false});
    EXPECT_NEAR(listened.listen(0.3) / full, 1.0 / 64, 0.3 / 64);
    listened.device->setVolume({50, true});
    EXPECT_LT(listened.listen(0.3), kSilence);
    EXPECT_TRUE(listened.device->playing());
}

struct ListenCase {
    const char* name;
    Bytes song;
    Milliseconds seek;
    bool sounds; // in the second after the seek
};

TEST(SequencerTest, SeeksSilenceSoundingNotesAndRestoreControllers)
{
    // An organ holds its note for as long as the key is down.
    auto organ = [](std::initializer_list<uint8_t> setup, uint32_t on, uint32_t off) {
        TrackBytes track;
        track.event(0, {0xC0, 19});
        if (setup.size() != 0)
            track.event(0, setup);
        return midiFile(0, kTicksPerQuarter,
                        {track.event(on, {0x90, 60, 110}).event(off - on, {0x80, 60, 0}).end(0)});
    };
    const ListenCase cases[] = {
        {"held note, from its start", organ({}, 0, 3 * kTicksPerSecond), 0ms, true},
        {"held note, from its middle", organ({}, 0, 3 * kTicksPerSecond), 1000ms, false},
        {"loud note ahead", organ({}, kTicksPerSecond, 2 * kTicksPerSecond), 500ms, true},
        {"note ahead, volume 0 set before the target",
         organ({0xB0, 7, 0}, kTicksPerSecond, 2 * kTicksPerSecond), 500ms, false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        auto listened = openListened(writeFile(folder / "case.mid", c.song), listener);
        ASSERT_TRUE(listened.device);
        listened.device->seek(c.seek);
        listened.device->play();
        const double energy = listened.listen(1.0);
        if (c.sounds)
            EXPECT_GT(energy, kSound);
        else
            EXPECT_LT(energy, kSilence);
    }
}

TEST(SequencerTest, OpenFailsNamingTheCause)
{
    TempFolder folder;
    const auto song = writeFile(folder / "my song.mid", pianoNotes(1));
    const auto damaged = writeFile(folder / "damaged.mid", header(0, 1, 480)); // no track follows
    const auto garbage = writeFile(folder / "garbage.sf2", Bytes(4096, 0x55));
    // A SoundFont's RIFF header with nothing behind it.
    const auto cut = writeFile(folder / "cut.sf2", {'R', 'I', 'F', 'F', 0,   0,   1, 0, 's', 'f',
                                                    'b', 'k', 'L', 'I', 'S', 'T', 0, 0, 0,   0});
    std::filesystem::create_directory(folder / "folder.sf2");
    struct OpenCase {
        const char* name;
        std::filesystem::path file;
        std::filesystem::path soundFont;
        const char* reason;
    };
    const OpenCase cases[] = {
        {"no soundfont", song, folder / "none.sf2", "no such soundfont"},
        {"a folder for a soundfont", song, folder / "folder.sf2", "not a regular file"},
        {"no soundfont inside", song, garbage, "not a SoundFont 2 file"},
        {"a soundfont cut short", song, cut, "the soundfont cannot be loaded"},
        {"a damaged song", damaged, systemSoundFont(), "damaged MIDI file: no tracks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        auto opened =
            Sequencer::open(c.file, listener, DeviceOptions{.silentAudio = true}, c.soundFont);
        auto* error = std::get_if<MediaError>(&opened);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path, c.file);
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->text();
        if (c.soundFont != systemSoundFont()) {
            EXPECT_NE(error->reason.find(c.soundFont.string()), std::string::npos) << error->text();
        }
    }
}

} // namespace
} // namespace tarnview::media::test
