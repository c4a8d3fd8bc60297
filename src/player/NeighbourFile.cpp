/*
 * Finds the file before or after the open one. A list holding the current file decides alone, even
 * at its ends; otherwise the folder is read once, without sorting, keeping the best candidate so
 * far.
 */
#include "player/NeighbourFile.h"

#include "media/device/WebAddress.h"
#include "rtl/MediaFileTypes.h"
#include "rtl/NaturalOrder.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::optional<std::string> inList(const std::string& current, int direction,
                                  const std::vector<std::string>& list)
{
    const auto at = std::ranges::find(list, current);
    // Signed, so a step back from the first entry gives -1 and is caught below.
    const auto index = at - list.begin() + direction;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(list.size()))
        return std::nullopt;
    return list[static_cast<std::size_t>(index)];
}

} // namespace

std::optional<std::string> NeighbourFile(const std::string& current, int direction,
                                         const std::vector<std::string>& list)
{
    if (std::ranges::find(list, current) != list.end())
        return inList(current, direction, list);
    if (current.empty() || tarnview::media::isWebAddress(current))
        return std::nullopt;
    const fs::path path(current);
    const std::string name = path.filename().string();
    const fs::path folder = path.parent_path();
    std::error_code error;
    // A bare file name has no folder part, so "." is read instead; the result is still joined to
    // the empty folder and stays a bare name.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return std::nullopt;
    // The nearest name on the asked side of the open file's name.
    std::optional<std::string> nearest;
    for (const fs::directory_entry& entry : entries) {
        const std::string candidate = entry.path().filename().string();
        if (!IsMediaFileName(candidate) || !entry.is_regular_file(error))
            continue;
        const bool onThatSide =
            direction > 0 ? NaturalLess(name, candidate) : NaturalLess(candidate, name);
        // Going forward from "b" past "d", "a", "c": "d" is kept, "a" is on the wrong side, and
        // "c" replaces "d".
        const bool nearer = !nearest || (direction > 0 ? NaturalLess(candidate, *nearest)
                                                       : NaturalLess(*nearest, candidate));
        if (onThatSide && nearer)
            nearest = candidate;
    }
    if (!nearest)
        return std::nullopt;
    return (folder / *nearest).string();
}
