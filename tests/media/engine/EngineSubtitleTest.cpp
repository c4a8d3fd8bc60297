// Subtitles through the engine: whatever the format and wherever the track
// lies, the event on screen is the one of the frame on screen, after every
// way of moving there; damaged subtitle files never harm the media.

#include "EngineTestSupport.h"
#include "SubtitleMedia.h"
#include "TestMedia.h"
#include "media/subtitles/Subtitles.h"

#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

constexpr VideoSize kArea{320, 240};

// Waits (at most a generous while) until every track is read.
bool waitUntilRead(const SubtitleSource& subtitles)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!subtitles.fullyRead()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct OpenedClip {
    RecordingListener listener;
    RecordingSink sink;
    std::unique_ptr<MediaDevice> device;
    std::shared_ptr<SubtitleSource> subtitles;

    explicit OpenedClip(const std::filesystem::path& clip)
    {
        device = openOrFail(clip, listener);
        if (!device)
            return;
        device->setVideoSink(&sink);
        subtitles = device->subtitles();
        if (subtitles) {
            EXPECT_TRUE(waitUntilRead(*subtitles));
        }
    }
    ~OpenedClip()
    {
        if (device)
            device->setVideoSink(nullptr);
    }
    std::chrono::microseconds shownTime() const
    {
        return std::chrono::microseconds(sink.shownTime());
    }
};

struct Move {
    const char* name;
    std::function<void(MediaDevice&)> act;
    std::optional<SubtitleSpan> shown; // the event on screen after it
};

void seekTo(MediaDevice& device, Milliseconds target)
{
    device.seek(target);
}

// Slow motion as the player plays it: the place moves 50 ms at a time.
void slowMotionStep(MediaDevice& device)
{
    device.seek(device.position() + 50ms);
}

// Frames every 40 ms; the first event shows over [500, 1200) ms, the second
// over [2000, 2500) ms.
const Move kMoves[] = {
    {"opened", [](MediaDevice&) {}, std::nullopt},
    {"seek into the first", [](MediaDevice& d) { seekTo(d, 600ms); }, kFirstEvent},
    {"seek to its last frame", [](MediaDevice& d) { seekTo(d, 1190ms); }, kFirstEvent},
    {"step past its end", [](MediaDevice& d) { d.step(1); }, std::nullopt},
    {"back into it", [](MediaDevice& d) { d.step(-1); }, kFirstEvent},
    {"seek between", [](MediaDevice& d) { seekTo(d, 1900ms); }, std::nullopt},
    {"slow motion, before the second", slowMotionStep, std::nullopt},
    {"slow motion onto the second", slowMotionStep, kSecondEvent},
    {"slow motion within it", slowMotionStep, kSecondEvent},
    {"seek to its last frame", [](MediaDevice& d) { seekTo(d, 2480ms); }, kSecondEvent},
    {"step past its end", [](MediaDevice& d) { d.step(1); }, std::nullopt},
    {"seek back before both", [](MediaDevice& d) { seekTo(d, 300ms); }, std::nullopt},
    {"seek forward into the first", [](MediaDevice& d) { seekTo(d, 700ms); }, kFirstEvent},
};

struct FormatCase {
    const char* name;
    std::function<std::filesystem::path(const ScratchFolder&)> clip;
};

std::filesystem::path clipBeside(const ScratchFolder& folder, const std::string& name,
                                 const std::string& bytes)
{
    folder.write(name, bytes);
    return folder.link("film.mp4", videoOnly(3.0));
}

const FormatCase kFormats[] = {
    {"embedded SubRip", [](const ScratchFolder&) { return clipWithEmbedded("srt"); }},
    {"embedded ASS", [](const ScratchFolder&) { return clipWithEmbedded("ass"); }},
    {"embedded ASS with a font attached",
     [](const ScratchFolder&) { return clipWithAttachedFont(); }},
    {"embedded WebVTT", [](const ScratchFolder&) { return clipWithEmbedded("webvtt"); }},
    {"MP4 timed text", [](const ScratchFolder&) { return clipWithEmbedded("mov_text"); }},
    {"DVD bitmaps", [](const ScratchFolder&) { return clipWithDvdSubtitles(); }},
    {"SubRip beside in UTF-8",
     [](const ScratchFolder& f) { return clipBeside(f, "film.srt", subRipText()); }},
    {"SubRip beside in UTF-16",
     [](const ScratchFolder& f) {
         return clipBeside(f, "film.srt", subRipText(TextEncoding::Utf16WithMark));
     }},
    {"SubRip beside in Windows-1252",
     [](const ScratchFolder& f) {
         return clipBeside(f, "film.srt", subRipText(TextEncoding::Windows1252));
     }},
    {"ASS beside, with a language",
     [](const ScratchFolder& f) { return clipBeside(f, "film.en.ass", assText()); }},
    {"WebVTT beside",
     [](const ScratchFolder& f) { return clipBeside(f, "film.vtt", webVttText()); }},
};

TEST(EngineSubtitleTest, TheEventOnScreenIsTheOneOfTheFrameOnScreen)
{
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        ScratchFolder folder;
        OpenedClip opened(format.clip(folder));
        ASSERT_TRUE(opened.subtitles);
        EXPECT_EQ(opened.device->subtitleTrack(), 0);
        for (const Move& move : kMoves) {
            SCOPED_TRACE(move.name);
            move.act(*opened.device);
            settle(*opened.device);
            const auto time = opened.shownTime();
            EXPECT_EQ(opened.subtitles->eventAt(time), move.shown);
            EXPECT_EQ(opened.subtitles->pictureAt(time, kArea) != nullptr, move.shown.has_value());
        }
    }
}

struct ChoiceCase {
    const char* name;
    std::function<std::filesystem::path(const ScratchFolder&)> clip;
    std::vector<MediaTrack> tracks;
    int chosen;
};

const ChoiceCase kChoices[] = {
    {"a default stream",
     [](const ScratchFolder&) { return clipWithEmbedded("srt", true); },
     {{"", "", true, false}},
     0},
    {"a stream not flagged",
     [](const ScratchFolder&) { return clipWithEmbedded("srt", false); },
     {{"", "", false, false}},
     -1},
    {"a file beside before a default stream",
     [](const ScratchFolder& f) {
         f.write("film.en.srt", subRipText());
         return f.link("film.mkv", clipWithEmbedded("srt", true));
     },
     {{"", "", true, false}, {"en", "film.en.srt", false, false}},
     1},
};

TEST(EngineSubtitleTest, ChoosesAFileBesideThenAFlaggedStreamThenNone)
{
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        OpenedClip opened(c.clip(folder));
        ASSERT_TRUE(opened.subtitles);
        EXPECT_EQ(opened.device->subtitleTracks(), c.tracks);
        EXPECT_EQ(opened.device->subtitleTrack(), c.chosen);
    }
}

TEST(EngineSubtitleTest, ChoosingATrackChangesWhatShowsAtOnce)
{
    OpenedClip opened(clipWithEmbedded("srt", false));
    ASSERT_TRUE(opened.subtitles);
    opened.device->seek(600ms);
    settle(*opened.device);
    int changes = 0;
    opened.subtitles->setChangeListener([&] { ++changes; });
    const auto time = opened.shownTime();
    EXPECT_FALSE(opened.subtitles->pictureAt(time, kArea));

    opened.device->selectSubtitleTrack(0);
    EXPECT_EQ(opened.device->subtitleTrack(), 0);
    EXPECT_EQ(changes, 1);
    const auto picture = opened.subtitles->pictureAt(time, kArea);
    ASSERT_TRUE(picture);
    EXPECT_EQ(opened.subtitles->pictureAt(time, kArea), picture) << "drawn again though unchanged";

    opened.device->selectSubtitleTrack(5);
    EXPECT_EQ(opened.device->subtitleTrack(), 0) << "an index out of range is ignored";
    opened.device->selectSubtitleTrack(-1);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(opened.subtitles->pictureAt(time, kArea));
    opened.subtitles->setChangeListener(nullptr);
}

std::string randomBytes(std::size_t count)
{
    std::mt19937 generator(16);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// SubRip of |bytes| or a little more: the same event over and over.
std::string subRipOfSize(std::uintmax_t bytes)
{
    const std::string event = "1\n00:00:00,500 --> 00:00:01,200\nAgain\n\n";
    std::string text;
    text.reserve(bytes + event.size());
    while (text.size() < bytes)
        text += event;
    return text;
}

std::string overlappingAssEvents(int count)
{
    std::string text = assText();
    text.erase(text.find("Dialogue:"));
    for (int i = 0; i < count; ++i)
        text +=
            "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Line " + std::to_string(i) + "\n";
    return text;
}

struct DamageCase {
    const char* name;
    const char* file;
    std::function<std::string()> bytes;
    std::optional<SubtitleSpan> shownAt1500; // none: the file is left out
    const char* told;                        // on standard error
};

const DamageCase kDamage[] = {
    {"random bytes", "film.srt", [] { return randomBytes(64 * 1024); }, std::nullopt,
     "film.srt: holds no subtitles"},
    {"a file just too large", "film.srt", [] { return subRipOfSize(Subtitles::kMaxFileBytes + 1); },
     std::nullopt, "film.srt: too large"},
    {"an event of ten hours", "film.srt",
     [] { return std::string("1\n00:00:01,000 --> 10:00:01,000\nLong\n"); },
     SubtitleSpan{1s, 10h + 1s}, ""},
    {"ten thousand events at once", "film.ass", [] { return overlappingAssEvents(10'000); },
     SubtitleSpan{1s, 2500ms}, "film.ass: has more subtitles than a track holds at once"},
};

TEST(EngineSubtitleTest, DamagedFilesBesideAreLeftOutOrShownWithoutHarm)
{
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        testing::internal::CaptureStderr();
        folder.write(c.file, c.bytes());
        const auto clip = folder.link("film.mp4", videoOnly(3.0));
        OpenedClip opened(clip);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        ASSERT_TRUE(opened.device) << "the media opens whatever lies beside it";
        if (!c.shownAt1500) {
            EXPECT_TRUE(opened.device->subtitleTracks().empty());
            continue;
        }
        ASSERT_TRUE(opened.subtitles);
        opened.device->seek(1500ms);
        settle(*opened.device);
        EXPECT_EQ(opened.subtitles->eventAt(opened.shownTime()), c.shownAt1500);
        EXPECT_TRUE(opened.subtitles->pictureAt(opened.shownTime(), kArea));
    }
}

} // namespace
} // namespace tarnview::media::test
