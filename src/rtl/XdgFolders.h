#pragma once

#include "rtl/FileError.h"

#include <filesystem>

// The user's base folders by the XDG base directory rules. A variable counts
// only when it holds an absolute path; otherwise its default below the home
// folder applies. The home folder is $HOME when that is set and not empty,
// else the one the user database (passwd) gives the user; only when both are
// missing is there no folder, and an error says which one is wanted.
namespace XdgFolders {

// $HOME, else the passwd entry's home folder.
FileResult<std::filesystem::path> home();

// $XDG_CONFIG_HOME, else ~/.config.
FileResult<std::filesystem::path> configHome();

// $XDG_DATA_HOME, else ~/.local/share.
FileResult<std::filesystem::path> dataHome();

} // namespace XdgFolders
