// Subtitles through the engine: whatever the format and wherever the track
// lies, the event on screen is the one of the frame on screen, after every
// way of moving there; drawing happens on the renderer's thread, never the
// caller's; the file is read once; damaged subtitle files never harm the
// media.

#include "EngineTestSupport.h"
#include "SubtitleMedia.h"
#include "TestMedia.h"
#include "media/subtitles/SubtitleRenderer.h"
#include "media/subtitles/Subtitles.h"

#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// Opens clips in the engine, moves about in them and compares the subtitles found and drawn with
// those expected for the frame the sink last got. The usual order is to act on the device, let it
// settle, wait until the subtitles have caught up, read the frame's time from the sink, then ask
// eventAt and poll drawingFor for that time. Moves and drawings finish on other threads, so asking
// sooner could compare an older frame. Several tests walk a table of cases; kArea is the size
// drawings are asked for unless a test names its own.
constexpr VideoSize kArea{320, 240};

// Waits (at most a generous while) until |holds|.
bool eventually(const std::function<bool()>& holds)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The condition is tried before the deadline is looked at, so it runs at least once, and one
    // that already holds costs no sleep.
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Until the subtitles know every event the device has reached.
bool waitUntilCaughtUp(const SubtitleSource& subtitles)
{
    return eventually([&] { return subtitles.caughtUp(); });
}

// Waits (at most a generous while) until the drawing for |time| in kArea is
// done and shows something or nothing as |shows| says; gives its picture.
std::shared_ptr<const SubtitlePicture> drawnWhen(SubtitleSource& subtitles,
                                                 std::chrono::microseconds time, bool shows)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const auto drawing = subtitles.drawingFor(time, kArea);
        // A drawing counts only if it was made for this very time and area. A finished drawing
        // with a null picture means that nothing shows there, which is different from having no
        // drawing yet.
        if (drawing && drawing->time == time && drawing->area == kArea &&
            (drawing->picture != nullptr) == shows)
            return drawing->picture;
        if (std::chrono::steady_clock::now() > deadline) {
            // This marks the test failed without stopping it. The null that follows looks the same
            // as the null of a drawing that rightly shows nothing, so a caller that passes false
            // learns of the timeout from this failure alone.
            ADD_FAILURE() << "no drawing " << (shows ? "showing" : "without") << " subtitles at "
                          << time.count() << " us";
            return nullptr;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// One opened clip with the objects its device reports to. Members are destroyed in reverse order,
// so the listener and the sink, declared before the device, outlive it; keep that order.
struct OpenedClip {
    RecordingListener listener;
    RecordingSink sink;
    std::unique_ptr<MediaDevice> device;
    std::shared_ptr<SubtitleSource> subtitles;

    // If opening fails, both pointers stay null, so a test that asserts on subtitles covers the
    // device too. GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor, hence the EXPECT.
    explicit OpenedClip(const std::filesystem::path& clip)
    {
        device = openOrFail(clip, listener);
        if (!device)
            return;
        device->setVideoSink(&sink);
        subtitles = device->subtitles();
        if (subtitles) {
            EXPECT_TRUE(waitUntilCaughtUp(*subtitles));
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

// One row of a walk over a single device: steps and slow motion start where the row before ended,
// so the order of rows matters. With frames every 40 ms, a seek to 1190 ms shows the frame at 1160
// ms; one step on shows 1200 ms, where the first event has just ended, and one step back shows
// 1160 ms again.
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
    // Counts from the device's position, not from the time of the frame shown. From 1900 ms the
    // steps reach 1950 and 2000 ms, and the second event appears; counting from the frames would
    // go 1880, 1920, 1960 ms and still be short of it.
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

// One way of carrying subtitles. The clip function gets a scratch folder for files that must lie
// beside the media; the rows with embedded tracks leave it unused.
struct FormatCase {
    const char* name;
    std::function<std::filesystem::path(const ScratchFolder&)> clip;
};

std::filesystem::path clipBeside(const ScratchFolder& folder, const std::string& name,
                                 const std::string& bytes)
{
    // The name given must begin with "film", the stem of the linked clip, because the rows rely on
    // the subtitle file being found by its name.
    folder.write(name, bytes);
    return folder.link("film.mp4", videoOnly(3.0));
}

// Each row has to hold the same two events at the same times, since kMoves runs over all of them
// unchanged.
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
        // Declared before the clip, so the folder is destroyed only after the device has been
        // closed.
        ScratchFolder folder;
        OpenedClip opened(format.clip(folder));
        ASSERT_TRUE(opened.subtitles);
        EXPECT_EQ(opened.device->subtitleTrack(), 0);
        for (const Move& move : kMoves) {
            SCOPED_TRACE(move.name);
            move.act(*opened.device);
            settle(*opened.device);
            ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
            // The frame's own time is used, not the target of the move: after a seek to 1900 ms
            // the frame on screen is the one at 1880 ms.
            const auto time = opened.shownTime();
            EXPECT_EQ(opened.subtitles->eventAt(time), move.shown);
            // The returned picture is not needed; drawnWhen itself fails the test if what is drawn
            // disagrees with the expected event.
            drawnWhen(*opened.subtitles, time, move.shown.has_value());
        }
    }
}

// The delay moves every event by exactly its amount, for the frame on screen
// after a seek, and the drawing follows at once, paused.
TEST(EngineSubtitleTest, TheDelayMovesTheEventsByItsAmountAfterSeeks)
{
    struct Case {
        Milliseconds delay;
        Milliseconds seek;
        std::optional<SubtitleSpan> shown;
    };
    const auto moved = [](SubtitleSpan span, Milliseconds by) {
        return SubtitleSpan{span.start + by, span.end + by};
    };
    const Case kCases[] = {
        {300ms, 600ms, std::nullopt},                  // the first event now starts at 0.8 s
        {300ms, 1400ms, moved(kFirstEvent, 300ms)},    // ...and ends at 1.5 s
        {300ms, 2200ms, std::nullopt},                 // the second starts at 2.3 s
        {-400ms, 1000ms, std::nullopt},                // the first ends at 0.8 s
        {-400ms, 1600ms, moved(kSecondEvent, -400ms)}, // the second starts at 1.6 s
        {0ms, 600ms, kFirstEvent},
    };
    OpenedClip opened(clipWithEmbedded("srt"));
    ASSERT_TRUE(opened.subtitles);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.delay.count() << " ms, at " << c.seek.count());
        opened.device->setSubtitleDelay(c.delay);
        EXPECT_EQ(opened.device->subtitleDelay(), c.delay);
        opened.device->seek(2900ms); // away, then to the place: the delay holds
        opened.device->seek(c.seek);
        settle(*opened.device);
        ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
        const auto time = opened.shownTime();
        EXPECT_EQ(opened.subtitles->eventAt(time), c.shown);
        drawnWhen(*opened.subtitles, time, c.shown.has_value());
    }
    // Paused on the frame of 1.4 s: a delay that ends the event there takes
    // the drawing away at once.
    opened.device->setSubtitleDelay(0ms);
    opened.device->seek(1400ms);
    settle(*opened.device);
    const auto time = opened.shownTime();
    drawnWhen(*opened.subtitles, time, false);
    opened.device->setSubtitleDelay(300ms);
    drawnWhen(*opened.subtitles, time, true);
}

// Tracks are listed in the order of their indices, and chosen is an index into that list, or -1
// when no track is on.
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
         // The file beside is listed after the container's own stream, so it has index 1, and it
         // is still chosen over the default stream at index 0.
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

// Starts from a stream that is not flagged, so no track is on and the frame at 600 ms, inside the
// first event, has nothing drawn on it until a track is selected.
TEST(EngineSubtitleTest, ChoosingATrackChangesWhatShowsAtOnce)
{
    OpenedClip opened(clipWithEmbedded("srt", false));
    ASSERT_TRUE(opened.subtitles);
    opened.device->seek(600ms);
    settle(*opened.device);
    ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
    // Atomic because the listener runs on the renderer's thread while the test's thread reads the
    // count.
    std::atomic<int> changes = 0;
    const auto time = opened.shownTime();
    // The empty drawing is finished before the listener is set, so that it is not counted as a
    // change.
    drawnWhen(*opened.subtitles, time, false);
    opened.subtitles->setChangeListener([&] { ++changes; });

    opened.device->selectSubtitleTrack(0);
    EXPECT_EQ(opened.device->subtitleTrack(), 0);
    const auto picture = drawnWhen(*opened.subtitles, time, true);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(eventually([&] { return changes == 1; })) << "told once the track showed";
    // Asking again for the same time and area must give the very same picture object; comparing
    // pointers shows that the finished drawing was reused.
    EXPECT_EQ(opened.subtitles->drawingFor(time, kArea)->picture, picture)
        << "drawn again though unchanged";

    opened.device->selectSubtitleTrack(5);
    EXPECT_EQ(opened.device->subtitleTrack(), 0) << "an index out of range is ignored";
    opened.device->selectSubtitleTrack(-1);
    EXPECT_FALSE(drawnWhen(*opened.subtitles, time, false));
    // One change for the track turned on and one for it turned off make 2; the ignored index 5 in
    // between must not add another.
    EXPECT_TRUE(eventually([&] { return changes == 2; }));
    // The counter is declared after the clip and so is destroyed before it; the listener that
    // refers to it has to be removed first.
    opened.subtitles->setChangeListener(nullptr);
}

// The caller (the GUI thread in the player) only asks: with the renderer's
// thread held, it gets no drawing and does not wait; the drawing is then
// made, and told of, on the renderer's thread.
TEST(EngineSubtitleTest, DrawsOnTheRenderersThreadNeverTheCallers)
{
    OpenedClip opened(clipWithEmbedded("ass"));
    ASSERT_TRUE(opened.subtitles);
    opened.device->seek(600ms);
    settle(*opened.device);
    ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
    const auto time = opened.shownTime();

    std::mutex mutex;
    std::vector<std::thread::id> toldOn;
    opened.subtitles->setChangeListener([&] {
        const std::lock_guard lock(mutex);
        toldOn.push_back(std::this_thread::get_id());
    });
    std::promise<std::thread::id> held;
    std::promise<void> release;
    // The job holds the renderer's thread until release is set. A shared_future can be copied,
    // which keeps the lambda copyable; a plain future would make it move-only.
    SubtitleRenderer::process().post([&held, released = release.get_future().share()](AssPainter*) {
        held.set_value(std::this_thread::get_id());
        // Bounded, so that a caller that waits for the drawing fails
        // instead of hanging.
        released.wait_for(30s);
    });
    // Returns only once the job is running, so from here on the renderer's thread is known to be
    // occupied and cannot make the drawing.
    const std::thread::id renderer = held.get_future().get();
    EXPECT_NE(renderer, std::this_thread::get_id());

    // This is the first request for this time, so no earlier drawing can answer it. If the call
    // waited instead, it would come back with a drawing once the job's 30 s were over, and the
    // check would fail.
    EXPECT_FALSE(opened.subtitles->drawingFor(time, kArea))
        << "drawn on the caller's thread, or waited for the renderer";
    release.set_value();
    EXPECT_TRUE(drawnWhen(*opened.subtitles, time, true));
    // The listener uses the mutex and the vector, which are destroyed before the clip, so it is
    // removed before the results are read.
    opened.subtitles->setChangeListener(nullptr);
    const std::lock_guard lock(mutex);
    ASSERT_FALSE(toldOn.empty());
    for (const std::thread::id thread : toldOn)
        EXPECT_EQ(thread, renderer);
}

// Styled subtitles are laid out on the pictures as stored: where those are
// stretched to be shown, the letters are stretched with them, as the film's
// own picture is.
TEST(EngineSubtitleTest, StyledSubtitlesStretchWithAnAnamorphicPicture)
{
    OpenedClip opened(anamorphicClipWithText());
    ASSERT_TRUE(opened.subtitles);
    ASSERT_EQ(opened.device->naturalSize(), (VideoSize{640, 240}));
    opened.device->seek(600ms);
    settle(*opened.device);
    ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
    const auto time = opened.shownTime();
    // drawnWhen always asks for kArea, so this polls for an area of its own. The picture is set
    // anew at each try and is null after a timeout, which the assertion on both pictures below
    // catches.
    const auto drawnIn = [&](VideoSize area) {
        std::shared_ptr<const SubtitlePicture> letters;
        EXPECT_TRUE(eventually([&] {
            const auto drawing = opened.subtitles->drawingFor(time, area);
            letters = drawing && drawing->area == area ? drawing->picture : nullptr;
            return letters != nullptr;
        }));
        return letters;
    };
    const auto stored = drawnIn({320, 240});
    const auto shown = drawnIn({640, 240});
    ASSERT_TRUE(stored && shown);
    // Only the width doubles between the two areas, so x and width double while y and height stay.
    // Letters 100 wide at x 110 in the stored size may come out 196 to 204 wide at x 217 to 223;
    // the margins leave room for rounding.
    EXPECT_NEAR(shown->width, 2 * stored->width, 4) << "as wide as the picture is stretched";
    EXPECT_NEAR(shown->height, stored->height, 2);
    EXPECT_NEAR(shown->x, 2 * stored->x, 3);
    EXPECT_NEAR(shown->y, stored->y, 2);
}

// A seek and the event expected after it, if any. For 23500 ms reading starts at the keyframe at
// 23000 ms, after the event's packet, so the event has to be known by some way other than reading
// on from there.
struct FilmSeek {
    const char* name;
    Milliseconds to;
    std::optional<SubtitleSpan> shown;
};

// The film's keyframes lie a second apart: after most of these seeks the
// reading starts after the event's packet.
const FilmSeek kFilmSeeks[] = {
    {"into an event begun before the keyframe", 23500ms, filmEvent(7)},
    {"back into another", 5000ms, filmEvent(1)},
    {"forth into the first again", 23500ms, filmEvent(7)},
    {"between two", 24000ms, std::nullopt},
    {"into the next, begun before its keyframe", 25000ms, filmEvent(8)},
    {"back near the start", 1000ms, filmEvent(0)},
    {"far forth, near the end", 58000ms, filmEvent(19)},
};

// All seeks run on one device in table order, so going back to 23500 ms also checks that an event
// is still found after the reading has been elsewhere.
TEST(EngineSubtitleTest, SeeksBackAndForthShowTheEventOfThePlace)
{
    OpenedClip opened(filmWithSubtitles());
    ASSERT_TRUE(opened.subtitles);
    ASSERT_EQ(opened.device->subtitleTrack(), 0);
    for (const FilmSeek& seek : kFilmSeeks) {
        SCOPED_TRACE(seek.name);
        opened.device->seek(seek.to);
        settle(*opened.device);
        ASSERT_TRUE(waitUntilCaughtUp(*opened.subtitles));
        const auto time = opened.shownTime();
        EXPECT_EQ(opened.subtitles->eventAt(time), seek.shown);
        drawnWhen(*opened.subtitles, time, seek.shown.has_value());
    }
}

// What the process has read from files so far, by any thread and any means
// (the kernel's count of bytes read).
int64_t bytesReadByProcess()
{
    // The count is for the whole process and only grows, so it means something only as a
    // difference between two calls with nothing else reading meanwhile.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Opens |film|, plays its first ten seconds and closes it; what that read.
// At four times the speed: what is read is the same, in a quarter of the time.
int64_t bytesToPlayTenSeconds(const std::filesystem::path& film)
{
    RecordingListener listener;
    const int64_t before = bytesReadByProcess();
    {
        const auto device = openOrFail(film, listener);
        if (!device)
            return 0;
        device->setSpeed(4.0);
        device->play();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (device->position() < 10s && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_GE(device->position(), 10s);
        device->halt();
        settle(*device);
    }
    return bytesReadByProcess() - before;
}

// Compares the film with its twin without subtitles, so the cost of opening and reading ahead is
// on both sides. If the plain film takes 1,000,000 bytes, the subtitled one may take up to
// 2,000,000.
TEST(EngineSubtitleTest, PlayingReadsAFilmOnceWithItsSubtitles)
{
    const auto subtitled = filmWithSubtitles();
    const auto plain = filmWithoutSubtitles();
    {
        // Fonts found and the film made before anything is counted.
        OpenedClip warm(subtitled);
        ASSERT_TRUE(warm.subtitles);
        drawnWhen(*warm.subtitles, warm.shownTime(), false);
    }
    const int64_t withoutSubtitles = bytesToPlayTenSeconds(plain);
    const int64_t withSubtitles = bytesToPlayTenSeconds(subtitled);
    std::cout << "read to open and play 10 s of a " << std::filesystem::file_size(subtitled)
              << "-byte film: " << withSubtitles << " bytes with its subtitles, "
              << withoutSubtitles << " without\n";
    // A film that fails to open counts as 0 bytes, which would make the comparison below
    // meaningless.
    EXPECT_GT(withoutSubtitles, 0);
    EXPECT_LE(withSubtitles, 2 * withoutSubtitles);
}

std::string randomBytes(std::size_t count)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 generator(16);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// SubRip of |bytes| or a little more: the same event over and over.
std::string subRipOfSize(std::uintmax_t bytes)
{
    // One event is 39 bytes and only whole events are added, so the result passes the size asked
    // for by less than one event: 100 bytes asked for gives three events, 117 bytes.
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
    // Keeps the header and styles and drops everything from the first event on. The text must
    // contain "Dialogue:", as erase throws when find comes back with npos.
    text.erase(text.find("Dialogue:"));
    for (int i = 0; i < count; ++i)
        text +=
            "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Line " + std::to_string(i) + "\n";
    return text;
}

// A subtitle file to lay beside a clip, with the event expected at 1500 ms and the text that must
// appear on standard error.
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
    {"a file just too large", "film.srt",
     [] { return subRipOfSize(SubtitleReader::kMaxFileBytes + 1); }, std::nullopt,
     "film.srt: too large"},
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
        // Capturing starts before the clip opens and ends right after, with no early return
        // between, so each round closes its own capture before the next begins one.
        testing::internal::CaptureStderr();
        folder.write(c.file, c.bytes());
        const auto clip = folder.link("film.mp4", videoOnly(3.0));
        OpenedClip opened(clip);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        ASSERT_TRUE(opened.device) << "the media opens whatever lies beside it";
        // The clip has no subtitle stream of its own, so a file that is left out leaves the list
        // of tracks empty.
        if (!c.shownAt1500) {
            EXPECT_TRUE(opened.device->subtitleTracks().empty());
            continue;
        }
        ASSERT_TRUE(opened.subtitles);
        // The frame shown is the one at 1480 ms, inside both the ten-hour event from 1 s and the
        // crowd of events over 1 s to 2.5 s.
        opened.device->seek(1500ms);
        settle(*opened.device);
        EXPECT_EQ(opened.subtitles->eventAt(opened.shownTime()), c.shownAt1500);
        EXPECT_TRUE(drawnWhen(*opened.subtitles, opened.shownTime(), true));
    }
}

// What the calling thread has read so far, as the kernel counts it.
std::uint64_t readByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    ADD_FAILURE() << "no rchar in /proc/thread-self/io";
    return 0;
}

TEST(EngineSubtitleTest, FilesBesideAreReadOffTheThreadThatOpens)
{
    // In the player that thread is the GUI thread: a large file beside, on a
    // slow disk or share, must not hold the window.
    ScratchFolder folder;
    const std::string subRip = subRipOfSize(2 * 1024 * 1024);
    folder.write("film.srt", subRip);
    const auto clip = folder.link("film.mp4", videoOnly(3.0));
    RecordingListener listener;
    const std::uint64_t before = readByThisThread();
    const auto device = openOrFail(clip, listener);
    const std::uint64_t readByOpener = readByThisThread() - before;
    ASSERT_TRUE(device);
    EXPECT_LT(readByOpener, subRip.size()) << "the opening thread read the file beside";
    EXPECT_TRUE(eventually([&] { return !device->subtitleTracks().empty(); }))
        << "the file beside was never read";
}

} // namespace
} // namespace tarnview::media::test
