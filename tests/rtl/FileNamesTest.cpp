/*
 * Checks how paths are split into name, extension and folder, and how names are looked up on disk.
 * The splitting cases are plain text and need no files, while the FileSystemNames fixture makes
 * one real file and one real folder for the lookups.
 */
#include "rtl/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct PathCase {
    const char* path;
    const char* name;
    const char* ext;
    const char* dir;
};

// The slash between folder and name is dropped, but a root slash and a doubled one stay:
// "/home/ann/clip.avi" gives "/home/ann", "/a//b.mp3" gives "/a//". The extension starts at the
// last dot of the name, so ".hidden" is all extension and the dot in "v1.2" does not count for
// "noext".
const PathCase kPathCases[] = {
    {"/home/ann/clip.avi", "clip.avi", ".avi", "/home/ann"},
    {"/clip.avi", "clip.avi", ".avi", "/"},
    {"clip.avi", "clip.avi", ".avi", ""},
    {"/home/ann/My Movies/a b.avi", "a b.avi", ".avi", "/home/ann/My Movies"},
    {"/home/ann/v1.2/noext", "noext", "", "/home/ann/v1.2"},
    {"/home/ann/archive.tar.gz", "archive.tar.gz", ".gz", "/home/ann"},
    {"/home/ann/.hidden", ".hidden", ".hidden", "/home/ann"},
    {"/home/ann/trailing.", "trailing.", ".", "/home/ann"},
    {"/home/ann/folder/", "", "", "/home/ann/folder"},
    {"/", "", "", "/"},
    {"//server.x", "server.x", ".x", "//"},
    {"/a//b.mp3", "b.mp3", ".mp3", "/a//"},
    {"/home/ann/Fïlm \"quoted\".MOV", "Fïlm \"quoted\".MOV", ".MOV", "/home/ann"},
    {"", "", "", ""},
};

TEST(FileNames, SplitsPathsOnTheLastSlash)
{
    for (const auto& c : kPathCases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    }
}

class FileSystemNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() /
                ("tarnview-rtl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "a folder.d");
        std::ofstream(m_dir / "a b \"c\" é.avi") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(FileSystemNames, FileExistsOnlyForFiles)
{
    EXPECT_TRUE(FileExists(path("a b \"c\" é.avi")));
    // A folder exists on disk but is not a file, even with a dot in its name.
    EXPECT_FALSE(FileExists(path("a folder.d")));
    EXPECT_FALSE(FileExists(path("missing.avi")));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FileSystemNames, ShortPathIsThePathItselfOrEmpty)
{
    // Blanks, quotes and letters beyond ASCII come back unchanged; only a path that does not exist
    // gives "".
    EXPECT_EQ(ExtractShortPathName(path("a b \"c\" é.avi")), path("a b \"c\" é.avi"));
    EXPECT_EQ(ExtractShortPathName(path("a folder.d")), path("a folder.d"));
    EXPECT_EQ(ExtractShortPathName(path("missing.avi")), "");
    EXPECT_EQ(ExtractShortPathName(""), "");
}

} // namespace
