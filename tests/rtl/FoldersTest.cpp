/*
 * Checks that creating a private folder makes each missing level with mode 0700, leaves existing
 * levels alone and reports a path that cannot become a folder.
 */
#include "TempFolder.h"

#include "rtl/Folders.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Folders, CreatesEveryMissingLevelPrivateAndLeavesOthersAsTheyAre)
{
    const TempFolder temp;
    fs::create_directory(temp.path() / "shared");
    // Set explicitly, because the mode create_directory gives depends on the umask.
    fs::permissions(temp.path() / "shared", fs::perms(0755));

    ASSERT_FALSE(Folders::createPrivate(temp.path() / "shared/a/b/c"));
    EXPECT_EQ(modeOf(temp.path() / "shared"), 0755u);
    for (const char* level : {"shared/a", "shared/a/b", "shared/a/b/c"})
        EXPECT_EQ(modeOf(temp.path() / level), 0700u) << level;
    // Asking again for a folder that is already there is a success, so callers need not look
    // first.
    EXPECT_FALSE(Folders::createPrivate(temp.path() / "shared/a/b/c")) << "an existing folder";
}

TEST(Folders, PathThatCannotBeAFolderIsAnError)
{
    const TempFolder temp;
    writeText(temp.path() / "file", "x");
    // The file stands once as a parent and once as the last level. Both give the same reason, and
    // the error names the folder asked for.
    const struct {
        const char* title;
        fs::path folder;
        fs::path named; // the level the error names
    } cases[] = {
        {"a file in the way", temp.path() / "file/sub", temp.path() / "file/sub"},
        {"the folder is a file", temp.path() / "file", temp.path() / "file"},
    };
    for (const auto& c : cases) {
        const auto error = Folders::createPrivate(c.folder);
        ASSERT_TRUE(error) << c.title;
        EXPECT_EQ(error->reason, std::errc::not_a_directory) << c.title;
        EXPECT_EQ(error->text,
                  "Cannot create the folder " + c.named.string() + " (Not a directory)")
            << c.title;
    }
    // The file in the way must keep its content.
    EXPECT_EQ(readText(temp.path() / "file"), "x");
}

} // namespace
