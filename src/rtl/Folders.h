#pragma once

#include "rtl/FileError.h"

#include <filesystem>

// Folders that hold the user's own files.
namespace Folders {

// Creates folder and any missing parent, each private to the user (mode 0700,
// as the XDG base directory rules ask); folders that exist are left as they
// are. Fails when a level cannot be created or the path names no folder.
[[nodiscard]] FileFailure createPrivate(const std::filesystem::path& folder);

// Makes a rename or a new file in folder durable. A file system that cannot
// sync folders (EINVAL) still shows the change, so only the attempt is made.
void sync(const std::filesystem::path& folder);

} // namespace Folders
