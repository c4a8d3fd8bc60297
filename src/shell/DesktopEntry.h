#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Tarnview's desktop entry (freedesktop.org Desktop Entry Specification): the
// file through which the desktop starts the player for a file it opens.
namespace DesktopEntry {

// The desktop file ID the MIME defaults name.
inline constexpr const char* kDesktopId = "tarnview.desktop";

// One argument of an Exec key as the Desktop Entry Specification requires:
// quoted when it holds a reserved character, with "%" doubled, and escaped once more as a
// string value, so that any path (blanks, quotes, "$", "`", "\", non-ASCII)
// reaches the program unchanged. Raises Exception for text that is not UTF-8,
// which a desktop entry cannot hold.
std::string ExecArgument(const std::string& argument);

// The entry that starts program (an absolute path) with the file to open and
// says which MIME types it opens.
std::string Text(const std::filesystem::path& program, const std::vector<std::string>& mimeTypes);

} // namespace DesktopEntry
