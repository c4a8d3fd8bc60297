#pragma once

#include "rtl/FileError.h"

#include <filesystem>
#include <string>
#include <string_view>

// How the temporary file beside the target is named while it is written.
enum class TemporaryName {
    Visible, // "<name>.tmp-XXXXXX"
    Hidden,  // ".<name>.tmp-XXXXXX", out of sight in the user's desktop folders
};

// A file that is only ever replaced whole, so that a reader or a crash sees the
// old or the new content, never a part: the new text goes to a temporary file
// in the same folder, which is synced and renamed over the file before the
// folder is synced. A symbolic link is followed, so that the file it points to
// is replaced and the link stays. Not safe against a second writer of the same
// file: callers that can have one lock around replace().
class AtomicFile {
public:
    AtomicFile(std::filesystem::path path, TemporaryName naming);

    const std::filesystem::path& path() const { return m_path; }

    // Replaces the file's content with text, creating missing folders private
    // to the user. An existing file keeps its permissions, a new one gets
    // newFileMode. On failure the file is as it was and no temporary is left.
    [[nodiscard]] FileFailure replace(std::string_view text,
                                      std::filesystem::perms newFileMode) const;

    // Removes temporaries of this file. Only writers that died leave one, so
    // call it only where no live writer can be at work (under the caller's lock).
    void removeTemporaries() const;

private:
    // The file the path finally names: links followed, as far as they lead.
    FileResult<std::filesystem::path> target() const;
    std::string temporaryPrefix(const std::filesystem::path& target) const;

    std::filesystem::path m_path;
    TemporaryName m_naming;
};
