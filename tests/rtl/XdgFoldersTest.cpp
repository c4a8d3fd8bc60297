/*
 * Checks where the home, configuration and data folders are looked for: in the environment first,
 * then in the passwd entry of the user. One test goes through combinations of variables in this
 * process and restores them through SavedEnvironment. The other needs a user without a passwd
 * entry, so it changes the user in a child process. textOf turns a folder or an error into one
 * string, so both compare alike.
 */
#include "rtl/XdgFolders.h"
#include "rtl/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// SavedEnvironment saves and restores by position in this list; a variable that a test sets here
// but that is missing from it would leak into later tests.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

// Puts the variables back as they were when the test began.
class SavedEnvironment {
public:
    SavedEnvironment()
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Copies the text, since a later setenv may invalidate the pointer from getenv.
            // nullopt keeps an unset variable apart from an empty one, which the cases treat as
            // different inputs.
            m_values.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment()
    {
        // The values were added in the order of kVariables, so the same index finds the name.
        for (std::size_t i = 0; i < std::size(kVariables); ++i)
            set(kVariables[i], m_values[i] ? m_values[i]->c_str() : nullptr);
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

    // value nullptr: unset.
    static void set(const char* name, const char* value)
    {
        // The 1 lets setenv replace a value that is already there.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> m_values;
};

std::string textOf(const FileResult<fs::path>& result)
{
    // The prefix keeps an error from passing for a path in a comparison.
    if (const auto* error = std::get_if<FileError>(&result))
        return "error: " + error->text;
    return std::get<fs::path>(result).string();
}

TEST(XdgFolders, FollowTheVariablesElseTheHomeFolder)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // Copied at once, because another passwd lookup may overwrite the entry that user points to.
    const std::string passwdHome = user->pw_dir;
    // Empty and relative values count as unset: "conf" gives /home/ann/.config, not a path below
    // the current folder. Absolute values win even without HOME.
    const struct {
        const char* title;
        const char* homeVariable; // nullptr: unset
        const char* configVariable;
        const char* dataVariable;
        std::string home;
        std::string config;
        std::string data;
    } cases[] = {
        {"absolute values", "/home/ann", "/srv/conf", "/srv/data", "/home/ann", "/srv/conf",
         "/srv/data"},
        {"unset", "/home/ann", nullptr, nullptr, "/home/ann", "/home/ann/.config",
         "/home/ann/.local/share"},
        {"empty", "/home/ann", "", "", "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
        {"relative values are ignored", "/home/ann", "conf", "./data", "/home/ann",
         "/home/ann/.config", "/home/ann/.local/share"},
        {"HOME unset: the passwd home", nullptr, nullptr, nullptr, passwdHome,
         passwdHome + "/.config", passwdHome + "/.local/share"},
        {"HOME empty: the passwd home", "", nullptr, nullptr, passwdHome, passwdHome + "/.config",
         passwdHome + "/.local/share"},
        {"HOME unset, absolute values", nullptr, "/srv/conf", "/srv/data", passwdHome, "/srv/conf",
         "/srv/data"},
    };
    // Made before the first change, so its destructor restores the variables however the test
    // ends.
    const SavedEnvironment saved;
    for (const auto& c : cases) {
        SavedEnvironment::set("HOME", c.homeVariable);
        SavedEnvironment::set("XDG_CONFIG_HOME", c.configVariable);
        SavedEnvironment::set("XDG_DATA_HOME", c.dataVariable);
        EXPECT_EQ(textOf(XdgFolders::home()), c.home) << c.title;
        EXPECT_EQ(textOf(XdgFolders::configHome()), c.config) << c.title;
        EXPECT_EQ(textOf(XdgFolders::dataHome()), c.data) << c.title;
    }
}

// Without HOME and without a passwd entry there is no home folder: the base
// folders are errors that say which one was wanted, unless a variable names it.
TEST(XdgFolders, NoHomeFolderAnywhereIsAnError)
{
    constexpr uid_t kUserWithoutEntry = 54321;
    // Only root can switch to any user id, and the id must really lack an entry or the home folder
    // would be found there.
    if (::geteuid() != 0 || ::getpwuid(kUserWithoutEntry))
        GTEST_SKIP() << "needs root and a user id without a passwd entry";
    // The user cannot be changed back afterwards, so the child takes the change and its
    // environment with it when it ends.
    const std::string failure = runInChild([]() -> std::string {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_CONFIG_HOME", "/srv/conf", 1);
        if (::setuid(kUserWithoutEntry) != 0)
            return "cannot change the user";
        std::string found;
        // The folders are looked up here, after setuid, so they are those of the new user.
        // configHome still succeeds, because its variable names an absolute folder and no home is
        // needed.
        for (const auto& [result, expected] :
             {std::pair{XdgFolders::home(), "error: Tarnview cannot find the home folder"},
              std::pair{XdgFolders::dataHome(),
                        "error: Tarnview cannot find the home folder for XDG_DATA_HOME"},
              std::pair{XdgFolders::configHome(), "/srv/conf"}}) {
            // Collects each mismatch instead of stopping at the first, so one run shows them all.
            if (textOf(result) != expected)
                found += textOf(result) + " instead of " + expected + "; ";
        }
        return found;
    });
    EXPECT_EQ(failure, "");
}

} // namespace
