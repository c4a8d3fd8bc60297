#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Small files of the desktop that Tarnview rewrites (its desktop entry, the
// user's MIME defaults). Failures raise Exception with a text that names the
// file and the reason.

// The file's bytes; nullopt when it does not exist.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file with text at once: a temporary file in the same folder is
// written, synced and renamed over it, so that a reader or a crash sees the old
// or the new content, never a part. Missing folders are created. A symbolic
// link is followed, so that the file it points to is replaced and the link
// stays; an existing file keeps its permissions, a new one gets mode.
void ReplaceFile(const std::filesystem::path& path, const std::string& text,
                 std::filesystem::perms mode);
