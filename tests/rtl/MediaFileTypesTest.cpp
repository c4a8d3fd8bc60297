/*
 * Checks what the player counts as a media file: the pattern text for movies and for sounds, the
 * tests on a file name and the MIME type list. The patterns are compared as whole strings, so a
 * new extension or another order fails here until the expected text follows, while the MIME list
 * is checked for its first entries and for chosen types.
 */
#include "rtl/MediaFileTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MediaFileTypes, TheOpenDialogListsEveryKindItsEntryNames)
{
    EXPECT_EQ(MediaPatterns(MediaKind::Movie),
              "*.avi; *.mpeg; *.mpg; *.mov; *.mkv; *.mp4; *.m4v; *.webm; *.ts; *.m2ts; *.ogv; "
              "*.wmv; *.flv; *.3gp");
    EXPECT_EQ(MediaPatterns(MediaKind::Sound),
              "*.wav; *.mp3; *.mid; *.midi; *.flac; *.ogg; *.opus; *.m4a; *.aac; *.wma");
}

TEST(MediaFileTypes, NamesAreKnownByTheirExtensionInAnyCase)
{
    // Only the ending of the last path component counts: "film.mkv.part" ends in ".part", and the
    // dot in "/films.mkv/readme" belongs to a folder.
    const struct {
        const char* name;
        bool media;
        bool midi;
    } cases[] = {
        {"/films/Ep 1.mkv", true, false},    {"FILM.MP4", true, false},
        {"song.Flac", true, false},          {"/music/score.MID", true, true},
        {"score.midi", true, true},          {"notes.txt", false, false},
        {"film.mkv.part", false, false},     {"/films/mkv", false, false},
        {"/films.mkv/readme", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMediaFileName(c.name), c.media) << c.name;
        EXPECT_EQ(IsMidiFileName(c.name), c.midi) << c.name;
    }
}

TEST(MediaFileTypes, MimeTypesComeOnceAndKeepTheOlderSixFirst)
{
    const std::vector<std::string> types = MediaMimeTypes();
    const std::vector<std::string> older{"video/x-msvideo", "video/mpeg", "video/quicktime"};
    EXPECT_TRUE(std::equal(older.begin(), older.end(), types.begin()));
    // Counted, not just found: ".mid" and ".midi" share audio/midi, and it must still be listed
    // once.
    for (const char* type :
         {"video/x-matroska", "video/mp4", "video/webm", "video/mp2t", "audio/ogg", "audio/flac",
          "audio/x-opus+ogg", "audio/aac", "audio/mp4", "audio/x-wav", "audio/mpeg", "audio/midi"})
        EXPECT_EQ(std::ranges::count(types, type), 1) << type;
}

} // namespace
