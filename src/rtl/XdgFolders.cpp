/*
 * Finds the user's base folders from the environment, with the user database as a fallback for the
 * home folder. configHome() and dataHome() both go through baseFolder(), which calls home() only
 * when their variable gives no absolute path. The folders are only named here, neither checked nor
 * created.
 */
#include "rtl/XdgFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace XdgFolders {

namespace {

// purpose: what the folder is wanted for, "" or " for XDG_DATA_HOME".
FileError missingHome(const std::string& purpose)
{
    return {std::make_error_code(std::errc::no_such_file_or_directory),
            "Tarnview cannot find the home folder" + purpose};
}

FileResult<fs::path> baseFolder(const char* variable, const char* belowHome)
{
    // An empty value fails the test too, since its first character is the terminator.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return fs::path(value);
    auto folder = home();
    // The error from home() is replaced by one that names the variable, so the user learns which
    // setting would help.
    if (std::holds_alternative<FileError>(folder))
        return missingHome(std::string(" for ") + variable);
    return std::get<fs::path>(folder) / belowHome;
}

} // namespace

FileResult<fs::path> home()
{
    if (const char* value = std::getenv("HOME"); value && *value)
        return fs::path(value);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The strings in entry point into this buffer, so the path is built from them before the
    // function returns.
    char buffer[4096];
    // getpwuid_r returns 0 for an unknown user as well, leaving found null, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return missingHome("");
}

FileResult<fs::path> configHome()
{
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

FileResult<fs::path> dataHome()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace XdgFolders
