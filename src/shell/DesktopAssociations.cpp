#include "shell/DesktopAssociations.h"

#include "rtl/AtomicFile.h"
#include "rtl/Exception.h"
#include "rtl/FileDescriptor.h"
#include "rtl/MediaFileTypes.h"
#include "rtl/XdgFolders.h"
#include "shell/DesktopEntry.h"
#include "shell/MimeApps.h"

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace fs = std::filesystem;

namespace {

// File errors reach the association dialog as the platform's Exception.
fs::path folderOrThrow(const FileResult<fs::path>& folder)
{
    if (const auto* error = std::get_if<FileError>(&folder))
        throw Exception(error->text);
    return std::get<fs::path>(folder);
}

// Replaces the file with text at once; a temporary stays hidden from the
// desktop's scans of these folders while it exists.
void replaceFile(const fs::path& path, const std::string& text, fs::perms mode)
{
    if (const auto error = AtomicFile(path, TemporaryName::Hidden).replace(text, mode))
        throw Exception(error->text);
}

// The file's bytes; nullopt when it does not exist.
std::optional<std::string> readWholeFile(const fs::path& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Exception(FileError::of("read", path, errno).text);
    }
    auto text = file.readAll();
    if (const auto* error = std::get_if<std::error_code>(&text))
        throw Exception(FileError::of("read", path, error->value()).text);
    return std::move(std::get<std::string>(text));
}

constexpr fs::perms kReadableByAll =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// The entry's icon "tarnview" in the user's icon theme folder, from the
// program's own resources, so that it shows also when Tarnview runs from
// where it was built. A program without those resources installs none.
void installIcons(const fs::path& dataHome)
{
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QFile icon(QString(":/icons/tarnview-%1.png").arg(size));
        if (!icon.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = icon.readAll();
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        replaceFile(dataHome / "icons/hicolor" / folder / "apps/tarnview.png", bytes.toStdString(),
                    kReadableByAll);
    }
}

void addOnce(std::vector<std::string>& list, const std::string& item)
{
    if (std::ranges::find(list, item) == list.end())
        list.push_back(item);
}

} // namespace

std::vector<std::string> DesktopAssociations::MimeTypesFor(const std::string& extension)
{
    std::vector<std::string> types;
    const QString name = "file" + QString::fromStdString(extension).toLower();
    for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(name)) {
        addOnce(types, type.name().toStdString());
        for (const QString& alias : type.aliases())
            addOnce(types, alias.toStdString());
    }
    return types;
}

void DesktopAssociations::Apply(const std::vector<ExtensionAssociation>& associations,
                                const fs::path& program)
{
    // The entry tells what the player can open, ticked or not, as the
    // installed one does: it takes that one's place for this user.
    std::vector<std::string> allTypes = MediaMimeTypes();
    std::vector<std::pair<std::string, bool>> choices; // MIME type, associated
    for (const ExtensionAssociation& association : associations) {
        for (const std::string& type : MimeTypesFor(association.extension)) {
            addOnce(allTypes, type);
            choices.emplace_back(type, association.associated);
        }
    }
    const bool anyAssociated = std::ranges::any_of(associations, &ExtensionAssociation::associated);
    // The entry comes first: a default must never name a missing entry.
    if (anyAssociated) {
        const fs::path dataHome = folderOrThrow(XdgFolders::dataHome());
        replaceFile(dataHome / "applications" / DesktopEntry::kDesktopId,
                    DesktopEntry::Text(program, allTypes), kReadableByAll);
        installIcons(dataHome);
    }
    const fs::path list = folderOrThrow(XdgFolders::configHome()) / "mimeapps.list";
    const std::string before = readWholeFile(list).value_or("");
    MimeApps defaults(before);
    for (const auto& [type, associated] : choices) {
        if (associated)
            defaults.setDefault(type, DesktopEntry::kDesktopId);
        else
            defaults.removeDefault(type, DesktopEntry::kDesktopId);
    }
    if (const std::string after = defaults.text(); after != before)
        replaceFile(list, after, fs::perms::owner_read | fs::perms::owner_write);
}

fs::path DesktopAssociations::RunningProgram()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("Tarnview cannot find its own program file (" + error.message() + ")");
    return program;
}
