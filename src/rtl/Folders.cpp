/*
 * Creates private folder chains and syncs folders through plain system calls, keeping no state
 * between calls.
 */
#include "rtl/Folders.h"

#include "rtl/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

namespace {

bool isFolder(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

FileFailure createPrivate(const std::filesystem::path& folder)
{
    // Most calls find the folder there already and need no walk from the root.
    if (isFolder(folder))
        return std::nullopt;
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // EEXIST is normal here: upper levels such as "/" are already there, and another process
        // may create one at the same moment.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return FileError::of("create the folder", partial, errno);
    }
    // mkdir also reports EEXIST for a plain file of that name, so the final path is checked once
    // more to be a folder.
    if (!isFolder(folder))
        return FileError::of("create the folder", folder, ENOTDIR);
    return std::nullopt;
}

void sync(const std::filesystem::path& folder)
{
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid())
        ::fsync(directory.get());
}

} // namespace Folders
