/*
 * Fills a fresh temporary folder with files named like film.mp4 or nearly so, and checks which of
 * them subtitleFilesBeside lists, with what language and in what order.
 */
#include "media/subtitles/SubtitleFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace tarnview::media {
namespace {

TEST(SubtitleFilesTest, FindsTheFilesOfTheSameNameWithOrWithoutALanguage)
{
    // mkdtemp writes the folder's real name over the X's, so it needs a buffer it may change.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnview-subtitle-files-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    for (const char* name :
         {"film.mp4", "film.srt", "film.en.srt", "film.fr.ASS", "film.vtt", "film.ssa", "film.txt",
          "film.en.sub", "films.srt", "other.srt", "film2.srt", "Film.srt"})
        std::ofstream(folder / name) << "x";
    // A folder whose name would match: it must not be listed as a file.
    std::filesystem::create_directory(folder / "film.de.srt");

    std::vector<std::pair<std::string, std::string>> found;
    for (const SubtitleFile& file : subtitleFilesBeside(folder / "film.mp4"))
        found.emplace_back(file.path.filename().string(), file.language);
    // Vectors compare in order, so the sorting by name is checked too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"film.en.srt", "en"}, {"film.fr.ASS", "fr"}, {"film.srt", ""},
        {"film.ssa", ""},      {"film.vtt", ""},
    };
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(subtitleFilesBeside(folder / "missing" / "film.mp4").empty());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarnview::media
