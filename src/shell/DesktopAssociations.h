#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A file-name extension (".AVI") and whether Tarnview is to open it.
struct ExtensionAssociation {
    std::string extension;
    bool associated;
};

// Brings the desktop in line with the association dialog: the desktop entry
// tarnview.desktop in $XDG_DATA_HOME/applications and the user's MIME
// defaults in $XDG_CONFIG_HOME/mimeapps.list, so that the desktop really opens
// associated extensions with Tarnview and gives the others back to the
// system's defaults.
namespace DesktopAssociations {

// The MIME types the shared MIME database gives files with the extension,
// aliases included (".AVI": video/vnd.avi and its alias video/x-msvideo).
std::vector<std::string> MimeTypesFor(const std::string& extension);

// Writes the desktop entry for program and its icon (when any extension is
// associated), then makes tarnview.desktop the default for the MIME types of
// each associated extension and removes it from those of the others. Each file is
// replaced atomically; on failure an Exception says which file and why, and
// that file is as it was.
void Apply(const std::vector<ExtensionAssociation>& associations,
           const std::filesystem::path& program);

// The running program's absolute path.
std::filesystem::path RunningProgram();

} // namespace DesktopAssociations
