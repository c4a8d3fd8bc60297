/*
 * Checks how a film's resume place and delays survive between runs: Leave stores them in the
 * registry under a file identity, and KeptFor hands them back only while that identity and the
 * stored values still hold. The tests go through these two calls and then look at the hive
 * directly, either to count the entries that are left or to damage one before reading it again.
 * All of them share the same Places key, so it has to be emptied between cases. No media file is
 * needed, since an identity is plain data.
 */
#include "player/ResumePlaces.h"

#include "registry/TRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFilm = 120'000; // two minutes

// The defaults make two calls with the same path yield the same identity; changing just the size
// or the time stands for a file replaced under its old name.
FileIdentity film(const std::string& path, std::uint64_t size = 1000, std::int64_t modified = 7)
{
    return FileIdentity{path, size, modified};
}

// Each test starts from a hive without places.
class Places : public ::testing::Test {
protected:
    void SetUp() override { forgetAll(); }
    void TearDown() override { forgetAll(); }
    // Tests also call this between the rows of a table while their ResumePlaces object lives on,
    // so each row starts from an empty hive with an object that has been used before.
    static void forgetAll()
    {
        TRegistry registry;
        registry.DeleteKey("Software\\Tarnview\\Places");
    }
    // Opens the stored entry of a file, to damage it.
    static void damage(const FileIdentity& file, const std::function<void(TRegistry&)>& change)
    {
        TRegistry registry;
        // A failed ASSERT returns from this helper only: the change is skipped, but the calling
        // test goes on.
        ASSERT_TRUE(ResumePlaces().OpenEntry(registry, file, false));
        change(registry);
    }
};

TEST(ResumedText, HoursOnlyWhenThereAreAny)
{
    // Fractions of a second are cut, not rounded, so 59'999 stays at 0:59. Minutes get a leading
    // zero only behind an hour: 3'723'000 is 3600 + 120 + 3 seconds and reads 1:02:03, while
    // 62'000 reads 1:02. A negative place counts as zero.
    const struct {
        int milliseconds;
        const char* text;
    } cases[] = {
        {0, "Resumed at 0:00"},
        {59'999, "Resumed at 0:59"},
        {62'000, "Resumed at 1:02"},
        {3'599'000, "Resumed at 59:59"},
        {3'600'000, "Resumed at 1:00:00"},
        {3'723'000, "Resumed at 1:02:03"},
        {36'000'000, "Resumed at 10:00:00"},
        {-5, "Resumed at 0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumedText(c.milliseconds), c.text) << c.milliseconds;
}

TEST_F(Places, KeptOnlyBetweenTheEdgesOfLongEnoughFiles)
{
    // Both edges are exclusive: of 120'000, 5 % is 6'000 and 95 % is 114'000, and a place exactly
    // on either is dropped. The minimum length is inclusive, so 60'000 is kept and 59'999 is not.
    // A length of 0, MIDI files in either letter case and web addresses keep nothing, whatever the
    // place.
    const struct {
        const char* path;
        int length;
        int leftAt;
        std::optional<int> resumedAt;
    } cases[] = {
        {"/films/a.mkv", kFilm, 48'000, 48'000},
        {"/films/edge-start.mkv", kFilm, 6'000, std::nullopt}, // 5 %: starting over is better
        {"/films/past-start.mkv", kFilm, 6'100, 6'100},
        {"/films/first-seconds.mkv", kFilm, 2'000, std::nullopt},
        {"/films/edge-end.mkv", kFilm, 114'000, std::nullopt}, // 95 %: the credits
        {"/films/before-end.mkv", kFilm, 113'900, 113'900},
        {"/films/at-end.mkv", kFilm, kFilm, std::nullopt},
        {"/films/minute.mkv", 60'000, 30'000, 30'000},
        {"/films/short.mkv", 59'999, 30'000, std::nullopt},
        {"/films/stream.ts", 0, 30'000, std::nullopt},
        {"/music/score.mid", kFilm, 48'000, std::nullopt},
        {"/music/score.MIDI", kFilm, 48'000, std::nullopt},
        {"http://127.0.0.1/film.mp4", kFilm, 48'000, std::nullopt},
    };
    ResumePlaces places;
    // All rows are left before any is read, so the kept ones must also stand side by side without
    // disturbing each other.
    for (const auto& c : cases)
        places.Leave(film(c.path), c.leftAt, c.length);
    for (const auto& c : cases)
        EXPECT_EQ(places.KeptFor(film(c.path), c.length).place, c.resumedAt) << c.path;
}

TEST_F(Places, LeavingNearAnEndForgetsTheFile)
{
    ResumePlaces places;
    places.Leave(film("/films/a.mkv"), 48'000, kFilm);
    places.Leave(film("/films/b.mkv"), 48'000, kFilm);
    places.Leave(film("/films/a.mkv"), kFilm, kFilm);
    places.Leave(film("/films/b.mkv"), 1'000, kFilm);
    EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).place, std::nullopt);
    EXPECT_EQ(places.KeptFor(film("/films/b.mkv"), kFilm).place, std::nullopt);
    // An empty answer from KeptFor could also come from an entry that is merely ignored; the key
    // names prove that the entries themselves are gone.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Places", false));
    EXPECT_TRUE(registry.GetKeyNames().empty());
}

// The delays a user set for a film stay with it, also once its place is
// forgotten; damage reads as no delay, never as a failed open.
TEST_F(Places, DelaysStayWithTheFile)
{
    const struct {
        const char* what;
        int leftAt;
        FileDelays delays;
        std::function<void(TRegistry&)> damage;
        std::optional<int> resumedAt;
        FileDelays kept;
    } cases[] = {
        {"with its place", 48'000, {200, -100}, nullptr, 48'000, {200, -100}},
        {"played to the end", kFilm, {-300, 0}, nullptr, std::nullopt, {-300, 0}},
        {"set back to none", 48'000, {}, nullptr, 48'000, {}},
        {"a delay as a number",
         48'000,
         {200, 100},
         [](TRegistry& r) { r.WriteNumber("Audio Delay", 200); },
         48'000,
         {0, 100}},
        {"a delay past an hour",
         48'000,
         {200, 100},
         [](TRegistry& r) { r.WriteString("Subtitle Delay", "99999999"); },
         48'000,
         {200, 0}},
        {"a delay not a number",
         48'000,
         {200, 100},
         [](TRegistry& r) { r.WriteString("Audio Delay", "+2 s"); },
         48'000,
         {0, 100}},
    };
    ResumePlaces places;
    for (const auto& c : cases) {
        // Older delays of 500 are stored first, so the row set back to none shows that a later
        // leave overwrites them with zero rather than keeping them.
        places.Leave(film("/films/a.mkv"), 30'000, kFilm, {500, 500});
        places.Leave(film("/films/a.mkv"), c.leftAt, kFilm, c.delays);
        // Rows without damage hold an empty std::function, and calling that would throw.
        if (c.damage)
            damage(film("/films/a.mkv"), c.damage);
        EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).place, c.resumedAt) << c.what;
        EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).delays, c.kept) << c.what;
        EXPECT_EQ(places.KeptFor(film("/films/a.mkv", 1001), kFilm).delays, FileDelays{})
            << c.what << ": a replaced file has none";
        forgetAll();
    }
    // With neither place nor delays nothing is left of the file.
    places.Leave(film("/films/a.mkv"), 48'000, kFilm, {200, 0});
    // Leaving at the very end drops the place, and empty delays replace the 200, so the entry has
    // no reason left to exist.
    places.Leave(film("/films/a.mkv"), kFilm, kFilm, {});
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Places", false));
    EXPECT_TRUE(registry.GetKeyNames().empty());
}

TEST_F(Places, ABelongsToTheFileNotToItsName)
{
    ResumePlaces places;
    places.Leave(film("/films/a.mkv"), 48'000, kFilm);
    // The last row has the right identity and fails on length alone: 48'000 is the whole of the
    // shorter file, so the place is judged again when read, not just when left.
    const struct {
        const char* what;
        FileIdentity file;
        int length;
        std::optional<int> resumedAt;
    } cases[] = {
        {"the same file", film("/films/a.mkv"), kFilm, 48'000},
        {"replaced: other size", film("/films/a.mkv", 1001), kFilm, std::nullopt},
        {"replaced: other time", film("/films/a.mkv", 1000, 8), kFilm, std::nullopt},
        {"another name, case only", film("/films/A.mkv"), kFilm, std::nullopt},
        {"another folder", film("/other/a.mkv"), kFilm, std::nullopt},
        {"now shorter than the place", film("/films/a.mkv"), 40'000 + 8'000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(places.KeptFor(c.file, c.length).place, c.resumedAt) << c.what;

    // The replacement's own place takes the name over.
    places.Leave(film("/films/a.mkv", 2000), 70'000, kFilm);
    EXPECT_EQ(places.KeptFor(film("/films/a.mkv", 2000), kFilm).place, 70'000);
    // A path holds one entry at a time, so the earlier identity finds nothing once the replacement
    // has been left.
    EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).place, std::nullopt);
}

TEST_F(Places, DamagedValuesReadAsNoPlace)
{
    // The type counts as well as the value: 48000 as text or 1000 as a number is refused although
    // the figure is right. 4'000'000'000 also exceeds a signed 32-bit int, so it must not slip
    // through as a negative place.
    const struct {
        const char* what;
        std::function<void(TRegistry&)> change;
    } cases[] = {
        {"place as text", [](TRegistry& r) { r.WriteString("Position", "48000"); }},
        {"size as a number", [](TRegistry& r) { r.WriteNumber("Size", 1000); }},
        {"size not a number", [](TRegistry& r) { r.WriteString("Size", "1000 bytes"); }},
        {"time empty", [](TRegistry& r) { r.WriteString("Modified", ""); }},
        {"another path under the digest", [](TRegistry& r) { r.WriteString("Path", "/x.mkv"); }},
        {"place past the end", [](TRegistry& r) { r.WriteNumber("Position", 4'000'000'000u); }},
    };
    ResumePlaces places;
    for (const auto& c : cases) {
        places.Leave(film("/films/a.mkv"), 48'000, kFilm);
        damage(film("/films/a.mkv"), c.change);
        EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).place, std::nullopt) << c.what;
        // and the next leave mends it
        places.Leave(film("/films/a.mkv"), 50'000, kFilm);
        // The new place differs from the first one, so this cannot pass on a leftover of the old
        // entry.
        EXPECT_EQ(places.KeptFor(film("/films/a.mkv"), kFilm).place, 50'000) << c.what;
        forgetAll();
    }
}

TEST_F(Places, TheOldestGoFirstAtTheLimit)
{
    // With a limit of three the order runs 1, 2, 3, then 2, 3, 1 after the second leave of 1;
    // adding 4 pushes out 2.
    ResumePlaces places(3);
    for (const char* path : {"/f/1.mkv", "/f/2.mkv", "/f/3.mkv"})
        places.Leave(film(path), 48'000, kFilm);
    places.Leave(film("/f/1.mkv"), 50'000, kFilm); // left again: now the newest
    places.Leave(film("/f/4.mkv"), 48'000, kFilm);
    EXPECT_EQ(places.KeptFor(film("/f/1.mkv"), kFilm).place, 50'000);
    EXPECT_EQ(places.KeptFor(film("/f/2.mkv"), kFilm).place, std::nullopt);
    EXPECT_EQ(places.KeptFor(film("/f/3.mkv"), kFilm).place, 48'000);
    EXPECT_EQ(places.KeptFor(film("/f/4.mkv"), kFilm).place, 48'000);
    // The order is now 3, 1, 4, so 5 pushes out 3. The checks above read 3 after 1, which shows
    // that KeptFor does not renew an entry; only Leave does.
    places.Leave(film("/f/5.mkv"), 48'000, kFilm);
    EXPECT_EQ(places.KeptFor(film("/f/3.mkv"), kFilm).place, std::nullopt);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Places", false));
    EXPECT_EQ(registry.GetKeyNames().size(), 3u);

    // A damaged order still keeps the limit, and the file left last.
    for (const auto& damage : std::vector<std::function<void()>>{
             [&] { registry.WriteNumber("Order", 5); },
             [&] { registry.WriteString("Order", "zz 1 "); },
         }) {
        // The registry object still has the Places key open, so Order is damaged beside the
        // entries, first in its type and then in its text.
        damage();
        // In the first round this is a fourth file and one of the others has to go, though which
        // one is left open. In the second round it is already stored, and the count must stay at
        // three.
        places.Leave(film("/f/6.mkv"), 48'000, kFilm);
        EXPECT_EQ(registry.GetKeyNames().size(), 3u);
        EXPECT_EQ(places.KeptFor(film("/f/6.mkv"), kFilm).place, 48'000);
    }
}

} // namespace
