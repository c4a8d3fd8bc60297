/*
 * Checks how a hive behaves on disk: where its folder lies, which files and modes a store leaves
 * behind, and what happens when the hive, its lock or its folder is damaged, unwritable or of the
 * wrong kind. The tests store and read one value through short-lived TRegistry objects, then look
 * at the folder directly through TempConfigHome. Cases that change process limits or user rights,
 * or that might hang, run in a child, which hands back a text that is empty on success. Notices
 * gather in shared state, so a test that looks at them first drains what earlier steps left.
 */
#include "TempConfigHome.h"

#include "registry/HiveFile.h"
#include "registry/HiveText.h"
#include "registry/RegistryError.h"
#include "registry/RegistryNotices.h"
#include "registry/TRegistry.h"
#include "rtl/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kDamaged = "tarnview-hive 1\nkey \"A\"\nvalue \"x\" string \"cut sh";

// A failed ASSERT_TRUE leaves only this function, so the caller goes on. An error raised by
// WriteString passes through to the caller, which is what registryErrorOf relies on.
void storeOpenDir(const std::string& folder)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Tarnview\\Startup", true));
    registry.WriteString("Open Dir", folder);
}

std::string readOpenDir()
{
    TRegistry registry;
    // The result is ignored on purpose: with no key open ReadString gives empty text, so "" covers
    // a missing key, a missing value and a hive that was set aside.
    registry.OpenKey("Software\\Tarnview\\Startup", false);
    return registry.ReadString("Open Dir");
}

// The message of the RegistryError that call raises, or a note that it raised none.
template <typename Call> std::string registryErrorOf(Call call)
{
    try {
        call();
    } catch (const RegistryError& error) {
        return error.Message();
    }
    // Differs from each message the tests expect, so a call that wrongly succeeds fails the
    // comparison and shows why.
    return "no RegistryError";
}

std::vector<std::string> withPrefix(const std::vector<std::string>& names,
                                    const std::string& prefix)
{
    std::vector<std::string> found;
    for (const auto& name : names) {
        if (name.starts_with(prefix))
            found.push_back(name);
    }
    return found;
}

unsigned modeOf(const fs::path& path)
{
    // Zeroed first, so a stat that fails gives mode 0, which matches neither mode expected below.
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a match with
    // 0700 also shows that none of these is set.
    return status.st_mode & 07777;
}

TEST(HiveLocation, FollowsXdgConfigHomeElseHome)
{
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, because a later change of the environment may invalidate the
    // pointer getenv returned.
    const std::string home = savedHome ? savedHome : "";
    // An unset, an empty and a relative XDG_CONFIG_HOME all fall back to .config below HOME; only
    // the absolute path is taken as it stands.
    const struct {
        const char* xdgConfigHome; // nullptr: unset
        const char* expected;
    } cases[] = {
        {"/srv/conf", "/srv/conf/tarnview"},
        {nullptr, "/home/ann/.config/tarnview"},
        {"", "/home/ann/.config/tarnview"},
        {"relative/conf", "/home/ann/.config/tarnview"},
    };
    ::setenv("HOME", "/home/ann", 1);
    for (const auto& c : cases) {
        if (c.xdgConfigHome)
            ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(HiveFile::defaultFolder(), fs::path(c.expected))
            << (c.xdgConfigHome ? c.xdgConfigHome : "unset");
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(HiveStorage, KeepsOneReadableFilePerRootInAPrivateFolder)
{
    TempConfigHome home;
    storeOpenDir("/home/ann/Films");
    TRegistry classes;
    classes.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(classes.OpenKey(".AVI", true));
    classes.WriteString("", "avifile");

    EXPECT_EQ(modeOf(home.hiveFolder()), 0700u);
    EXPECT_EQ(modeOf(home.hivePath("current-user.hive")), 0600u);
    // The lock files stay after the writes, while no temporary file may remain.
    EXPECT_EQ(home.hiveFolderEntries(),
              (std::vector<std::string>{"classes-root.hive", "classes-root.hive.lock",
                                        "current-user.hive", "current-user.hive.lock"}));
    // Opening a path of three levels with creation stores a key line for each level, also for
    // those that hold no values.
    EXPECT_EQ(home.readHive("current-user.hive"),
              "tarnview-hive 1\n"
              "# Tarnview settings. Edit only while no Tarnview is running.\n"
              "key \"Software\"\n"
              "key \"Software\" \"Tarnview\"\n"
              "key \"Software\" \"Tarnview\" \"Startup\"\n"
              "value \"Open Dir\" string \"/home/ann/Films\"\n"
              "end\n");
    EXPECT_NE(
        home.readHive("classes-root.hive").find("key \".AVI\"\nvalue \"\" string \"avifile\"\n"),
        std::string::npos);
}

TEST(HiveStorage, DamagedHiveIsKeptBesideReportedAndReplacedByAnEmptyOne)
{
    // The damage is found by a read in one case and by a write in the other.
    const struct {
        const char* title;
        std::function<void(const TempConfigHome&)> damageAndUse;
    } cases[] = {
        {"read",
         [](const TempConfigHome& home) {
             home.writeHive("current-user.hive", kDamaged);
             EXPECT_EQ(readOpenDir(), "");
         }},
        {"write",
         [](const TempConfigHome& home) {
             TRegistry registry;
             // The root is opened while the hive is still intact, so WriteString is the call that
             // meets the damage. The root also exists in the empty replacement, so the write has a
             // place to go.
             ASSERT_TRUE(registry.OpenKey("", false));
             home.writeHive("current-user.hive", kDamaged);
             registry.WriteString("v", "written");
             EXPECT_EQ(registry.ReadString("v"), "written");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempConfigHome home;
        // Drops notices left by earlier tests or by the previous case, since exactly one is
        // expected below.
        RegistryNotices::take();

        c.damageAndUse(home);

        const auto kept = withPrefix(home.hiveFolderEntries(), "current-user.hive.corrupt-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(home.readHive(kept[0]), kDamaged);
        const auto notices = RegistryNotices::take();
        // The first use sets the file aside and reports it; using the registry again within the
        // same case must not add a second notice.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(home.hivePath(kept[0]).string()), std::string::npos)
            << notices[0];
        EXPECT_NE(notices[0].find("line 3"), std::string::npos) << notices[0];

        // Storing afterwards must work on the new hive and leave the copy set aside byte for byte
        // as it was.
        storeOpenDir("/after");
        EXPECT_EQ(readOpenDir(), "/after");
        EXPECT_EQ(home.readHive(kept[0]), kDamaged);
    }
}

TEST(HiveStorage, EachDamagedHiveGetsItsOwnName)
{
    TempConfigHome home;
    for (int round = 0; round < 3; ++round) {
        // The round number makes the three damaged texts differ, and each read sets one aside
        // before the next is planted. The rounds follow each other quickly, so the names must
        // differ even then.
        home.writeHive("current-user.hive", kDamaged + std::to_string(round));
        EXPECT_EQ(readOpenDir(), "");
    }
    const auto kept = withPrefix(home.hiveFolderEntries(), "current-user.hive.corrupt-");
    ASSERT_EQ(kept.size(), 3u);
    for (const auto& name : kept)
        EXPECT_EQ(home.readHive(name).substr(0, kDamaged.size()), kDamaged);
}

// Mode 0500 still lets the owner list and enter the folder but not add, rename or remove entries.
// A change must therefore fail, while the old value stays readable.
TEST(HiveStorage, UnwritableFolderRefusesChangesAndKeepsTheHive)
{
    TempConfigHome home;
    storeOpenDir("/old");
    const std::string before = home.readHive("current-user.hive");
    ::chmod(home.hiveFolder().c_str(), 0500);

    const std::string failure = runInChild([&]() -> std::string {
        // Permissions do not bind root: take the files over and become nobody.
        if (::geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            // The iterator visits what lies below the root folder but not that folder itself,
            // which is why it gets its own chown next.
            for (const auto& entry : fs::recursive_directory_iterator(home.root()))
                ::chown(entry.path().c_str(), kNobody, kNobody);
            // The group goes first: once setuid has given up root, the process may no longer
            // change its group.
            if (::chown(home.root().c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
                ::setuid(kNobody) != 0)
                return "cannot drop root rights";
        }
        const std::string error = registryErrorOf([] { storeOpenDir("/new"); });
        if (error != "Failed to set data for 'Open Dir'")
            return "WriteString: " + error;
        TRegistry registry;
        // A refused creation shows as false from OpenKey, whereas a refused WriteString raises an
        // error.
        if (registry.OpenKey("New", true))
            return "OpenKey created a key";
        if (readOpenDir() != "/old")
            return "the old value is gone";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(home.readHive("current-user.hive"), before);
}

TEST(HiveStorage, FullDiskRefusesTheWriteAndKeepsTheHive)
{
    TempConfigHome home;
    storeOpenDir("/old");
    const std::string before = home.readHive("current-user.hive");

    const std::string failure = runInChild([]() -> std::string {
        // A file size limit makes write() fail as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit lies below the 8192 characters stored next, so the new hive cannot be written
        // in full. It binds the whole process, hence the child; with SIGXFSZ ignored, write()
        // returns an error instead of the signal ending the process.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        const std::string error = registryErrorOf([] { storeOpenDir(std::string(8192, 'x')); });
        if (error != "Failed to set data for 'Open Dir'")
            return "WriteString: " + error;
        return readOpenDir() == "/old" ? "" : "the old value is gone";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(home.readHive("current-user.hive"), before);
    // The failed write must also clear away its own half-written temporary file.
    EXPECT_EQ(withPrefix(home.hiveFolderEntries(), "current-user.hive.tmp-").size(), 0u);
}

TEST(HiveStorage, ConfigPathThatIsAFileRefusesChanges)
{
    TempConfigHome home;
    const fs::path file = home.root() / "not-a-folder";
    std::ofstream(file) << "x";
    ::setenv("XDG_CONFIG_HOME", file.c_str(), 1);

    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("Software", true));
    // Without creation the root still opens and reads as empty, since no hive can exist below a
    // plain file; only changes are refused.
    EXPECT_TRUE(registry.OpenKey("", false));
    EXPECT_EQ(registry.ReadString("x"), "");
    EXPECT_EQ(registryErrorOf([&] { registry.WriteString("x", "1"); }),
              "Failed to set data for 'x'");
}

// Something that is no regular file where the hive belongs must neither hang
// the player (a FIFO blocks an ordinary open) nor stop it from storing: it is
// set aside like a damaged hive. Each case runs in a child with an alarm, so
// that a hang fails the test instead of stalling it.
TEST(HiveStorage, HiveThatIsNoRegularFileIsSetAsideWithoutBlocking)
{
    const struct {
        const char* title;
        std::function<void(const fs::path&)> make;
        std::function<void()> use;
    } cases[] = {
        {"FIFO, read", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         [] { EXPECT_EQ(readOpenDir(), ""); }},
        {"FIFO, write", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         [] { storeOpenDir("/first"); }},
        {"folder, read", [](const fs::path& p) { fs::create_directory(p); },
         [] { EXPECT_EQ(readOpenDir(), ""); }},
        {"folder, write", [](const fs::path& p) { fs::create_directory(p); },
         [] { storeOpenDir("/first"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempConfigHome home;
        // Nothing has been stored yet, so the folder must be made before something can be planted
        // in it.
        fs::create_directories(home.hiveFolder());
        c.make(home.hivePath("current-user.hive"));
        RegistryNotices::take();

        const std::string failure = runInChild([&]() -> std::string {
            ::alarm(10);
            // The first use meets the planted object by a read or by a write; the store and read
            // after it show that the registry works normally again.
            c.use();
            storeOpenDir("/after");
            if (readOpenDir() != "/after")
                return "the value was not stored";
            if (RegistryNotices::take().empty())
                return "no notice said where the old file went";
            // Checks that fail in the child are recorded only in the child's memory, so they must
            // be turned into the returned text to reach the parent.
            return ::testing::Test::HasFailure() ? "a check failed" : "";
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(withPrefix(home.hiveFolderEntries(), "current-user.hive.corrupt-").size(), 1u);
    }
}

TEST(HiveStorage, LockThatIsNoRegularFileRefusesChangesWithoutBlocking)
{
    TempConfigHome home;
    storeOpenDir("/old");
    const fs::path lock = home.hivePath("current-user.hive.lock");
    // The first store created a regular lock file, which has to go before mkfifo can take its
    // name.
    fs::remove(lock);
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    RegistryNotices::take();

    const std::string failure = runInChild([&]() -> std::string {
        ::alarm(10);
        const std::string error = registryErrorOf([] { storeOpenDir("/new"); });
        if (error != "Failed to set data for 'Open Dir'")
            return "WriteString: " + error;
        const auto notices = RegistryNotices::take();
        if (notices.empty() || notices[0].find(lock.string()) == std::string::npos)
            return "no notice names the lock file";
        // Reading must still give the old value although the lock cannot be used; only changes are
        // refused.
        return readOpenDir() == "/old" ? "" : "the old value is gone";
    });
    EXPECT_EQ(failure, "");
}

TEST(HiveStorage, TemporaryFilesOfDeadWritersAreRemovedByTheNextChange)
{
    TempConfigHome home;
    storeOpenDir("/old");
    home.writeHive("current-user.hive.tmp-Ab12Cd", "tarnview-hive 1\nkey \"half");
    // This leftover belongs to the other root. A change below the current user clears only its own
    // root's temporary files, so this one must survive.
    home.writeHive("classes-root.hive.tmp-Ef34Gh", "tarnview-hive 1\n");

    storeOpenDir("/new");
    EXPECT_EQ(withPrefix(home.hiveFolderEntries(), "current-user.hive.tmp-").size(), 0u);
    EXPECT_EQ(withPrefix(home.hiveFolderEntries(), "classes-root.hive.tmp-").size(), 1u);
}

} // namespace

namespace {

TEST(HiveStorage, HiveThatCannotBeReadOpensNotEvenTheRoot)
{
    TempConfigHome home;
    // A link to itself: open() fails with ELOOP, also for root.
    fs::create_directories(home.hivePath("classes-root.hive").parent_path());
    fs::create_symlink("classes-root.hive", home.hivePath("classes-root.hive"));
    RegistryNotices::take();

    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(registry.OpenKey("", false));
    EXPECT_FALSE(registry.OpenKey(".AVI", true));
    EXPECT_EQ(registry.ReadString(""), "");
    const auto notices = RegistryNotices::take();
    // Two failed opens and a read must together leave a single notice, not one for each call.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("cannot be read"), std::string::npos) << notices[0];
}

} // namespace
