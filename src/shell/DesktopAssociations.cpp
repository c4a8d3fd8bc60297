#include "shell/DesktopAssociations.h"

#include "rtl/Exception.h"
#include "shell/DesktopEntry.h"
#include "shell/MimeApps.h"
#include "shell/ReplaceFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// An XDG base folder: the variable when it holds an absolute path, otherwise
// its default below the home folder.
fs::path xdgFolder(const char* variable, const char* belowHome)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QDir::rootPath())
        throw Exception(std::string("Tarnview cannot find the home folder for ") + variable);
    return fs::path(home.toStdString()) / belowHome;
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
        ReplaceFile(dataHome / "icons/hicolor" / folder / "apps/tarnview.png", bytes.toStdString(),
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
    std::vector<std::string> allTypes;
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
        const fs::path dataHome = xdgFolder("XDG_DATA_HOME", ".local/share");
        ReplaceFile(dataHome / "applications" / DesktopEntry::kDesktopId,
                    DesktopEntry::Text(program, allTypes), kReadableByAll);
        installIcons(dataHome);
    }
    const fs::path list = xdgFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list";
    const std::string before = ReadWholeFile(list).value_or("");
    MimeApps defaults(before);
    for (const auto& [type, associated] : choices) {
        if (associated)
            defaults.setDefault(type, DesktopEntry::kDesktopId);
        else
            defaults.removeDefault(type, DesktopEntry::kDesktopId);
    }
    if (const std::string after = defaults.text(); after != before)
        ReplaceFile(list, after, fs::perms::owner_read | fs::perms::owner_write);
}

fs::path DesktopAssociations::RunningProgram()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("Tarnview cannot find its own program file (" + error.message() + ")");
    return program;
}
