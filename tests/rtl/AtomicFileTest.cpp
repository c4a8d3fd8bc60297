/*
 * Checks the replacing of a file through AtomicFile on real folders: the content, the mode, links,
 * the error texts and the temporaries left behind. The table tests build a fresh TempFolder for
 * each case, let the case prepare it, run one call and then look at the disk. temporariesBelow
 * backs the check, shared by successes and failures, that no temporary stays. The full disk case
 * runs in a child process because it changes limits of the whole process.
 */
#include "TempFolder.h"

#include "rtl/AtomicFile.h"
#include "rtl/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
constexpr auto kReadableByAll = kOwnerOnly | fs::perms::group_read | fs::perms::others_read;

// Names of everything below folder that looks like a temporary of a replace.
std::vector<std::string> temporariesBelow(const fs::path& folder)
{
    // The mark sits in the middle of the name, so both forms are found: "f.tmp-Ab12Cd" and
    // ".f.tmp-Ef34Gh".
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(AtomicFile, ReplacesTheContentAndKeepsOrSetsTheMode)
{
    const struct {
        const char* title;
        std::function<void(const fs::path& folder)> prepare;
        const char* written;  // the path replace() is given, below the folder
        const char* replaced; // where the new content is to be found
        unsigned mode;        // of the replaced file
        // Differs from mode where the file already exists: 0600 is passed but 0640 is expected, so
        // a replace that applied this mode to an existing file would fail the case.
        fs::perms newFileMode;
    } cases[] = {
        {"new file gets the mode", [](const fs::path&) {}, "f", "f", 0644, kReadableByAll},
        {"existing file keeps its mode",
         [](const fs::path& folder) {
             // The old text is longer than "new", so writing over it in place without cutting it
             // would leave a tail that the content check sees.
             writeText(folder / "f", "old text, longer than the new");
             fs::permissions(folder / "f", fs::perms(0640));
         },
         "f", "f", 0640, kOwnerOnly},
        {"missing folders are created", [](const fs::path&) {}, "a/b/f", "a/b/f", 0600, kOwnerOnly},
        {"a link is followed and stays",
         [](const fs::path& folder) {
             fs::create_directory(folder / "real");
             writeText(folder / "real/f", "old");
             fs::permissions(folder / "real/f", fs::perms(0640));
             // A relative target counts from the folder of the link, so this leads to real/f below
             // the same temporary folder.
             fs::create_symlink("real/f", folder / "link");
         },
         "link", "real/f", 0640, kOwnerOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const TempFolder temp;
        c.prepare(temp.path());

        const auto error = AtomicFile(temp.path() / c.written, TemporaryName::Visible)
                               .replace("new", c.newFileMode);
        // The message after << is evaluated only when the check fails, that is, when there is an
        // error to read.
        EXPECT_FALSE(error) << error->text;
        EXPECT_EQ(readText(temp.path() / c.replaced), "new");
        EXPECT_EQ(modeOf(temp.path() / c.replaced), c.mode);
        // The std::string makes this a comparison of text, not of pointers. Only the link case has
        // two different paths, "link" and "real/f", so only there must the written path still be a
        // link.
        EXPECT_EQ(fs::is_symlink(temp.path() / c.written), c.written != std::string(c.replaced));
        EXPECT_EQ(temporariesBelow(temp.path()), std::vector<std::string>());
    }
    // The folders it creates are private to the user, at every level.
    const TempFolder temp;
    // kReadableByAll is meant for the file alone; the folders must come out as 0700 even when the
    // file may be read by everyone.
    ASSERT_FALSE(
        AtomicFile(temp.path() / "a/b/f", TemporaryName::Visible).replace("x", kReadableByAll));
    EXPECT_EQ(modeOf(temp.path() / "a"), 0700u);
    EXPECT_EQ(modeOf(temp.path() / "a/b"), 0700u);
}

// Each case makes the replace fail for another reason and pins both the error code and the full
// text, which names the path concerned: the folder, the target or the link.
TEST(AtomicFile, FailureIsAnErrorAndLeavesTheFileAndNoTemporary)
{
    const struct {
        const char* title;
        std::function<void(const fs::path& folder)> prepare;
        const char* written;
        std::errc reason;
        std::string text; // "@" stands for the temporary folder
    } cases[] = {
        {"folder below a regular file",
         [](const fs::path& folder) { writeText(folder / "file", "kept"); }, "file/sub/f",
         std::errc::not_a_directory, "Cannot create the folder @/file/sub (Not a directory)"},
        {"a folder in the file's place",
         [](const fs::path& folder) { fs::create_directory(folder / "f"); }, "f",
         std::errc::is_a_directory, "Cannot replace @/f (Is a directory)"},
        {"links in a loop",
         [](const fs::path& folder) {
             // The two links point at each other, so following either one never reaches a file.
             fs::create_symlink("b", folder / "a");
             fs::create_symlink("a", folder / "b");
         },
         "a", std::errc::too_many_symbolic_link_levels,
         "Cannot follow the link @/a (Too many levels of symbolic links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const TempFolder temp;
        c.prepare(temp.path());

        const auto error =
            AtomicFile(temp.path() / c.written, TemporaryName::Visible).replace("new", kOwnerOnly);
        // Stops the test here when there is no error, since the lines below read through it.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, c.reason);
        std::string expected = c.text;
        // The folder name is new on each run, so it is put in now. Each text needs one "@":
        // without it find gives npos and replace throws.
        expected.replace(expected.find('@'), 1, temp.path().string());
        EXPECT_EQ(error->text, expected);
        EXPECT_EQ(temporariesBelow(temp.path()), std::vector<std::string>());
    }
}

// A file size limit makes write() fail as a full disk does.
TEST(AtomicFile, FullDiskKeepsTheOldContentAndLeavesNoTemporary)
{
    const TempFolder temp;
    const fs::path file = temp.path() / "f";
    writeText(file, "old");

    // The limit lowers the hard value too, which an ordinary process cannot raise again. Setting
    // it in the child keeps it away from the tests that follow.
    const std::string failure = runInChild([&]() -> std::string {
        // By default this signal ends the process at the limit. Ignored, it lets write() return
        // EFBIG, whose text is "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        // 8192 bytes against a limit of 4096, so the content cannot be written whole.
        const auto error =
            AtomicFile(file, TemporaryName::Hidden).replace(std::string(8192, 'x'), kOwnerOnly);
        if (!error)
            return "the write succeeded";
        // The error must name the file the caller asked for, not the temporary being written.
        const std::string expected = "Cannot write " + file.string() + " (File too large)";
        return error->text == expected ? "" : error->text;
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(temporariesBelow(temp.path()), std::vector<std::string>());
}

TEST(AtomicFile, RemovesOnlyItsOwnTemporaries)
{
    const struct {
        TemporaryName naming;
        const char* removed;
    } cases[] = {
        {TemporaryName::Visible, "f.tmp-Ab12Cd"},
        {TemporaryName::Hidden, ".f.tmp-Ef34Gh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        const TempFolder temp;
        // Near misses surround the one name that may go: the file itself, the temporary of the
        // other naming, a temporary of "g", and "f.tmp" without the dash and ending.
        const std::vector<std::string> names = {"f", "f.tmp-Ab12Cd", ".f.tmp-Ef34Gh",
                                                "g.tmp-Ij56Kl", "f.tmp"};
        for (const auto& name : names)
            writeText(temp.path() / name, "x");

        AtomicFile(temp.path() / "f", c.naming).removeTemporaries();
        // Exactly one name may be gone. For Visible that is "f.tmp-Ab12Cd", while ".f.tmp-Ef34Gh"
        // must still exist.
        for (const auto& name : names)
            EXPECT_EQ(fs::exists(temp.path() / name), name != c.removed) << name;
    }
}

} // namespace
