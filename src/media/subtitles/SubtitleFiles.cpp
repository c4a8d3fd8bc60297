/*
 * Finds subtitle files that belong to a media file by comparing names in its folder, and prints
 * notes about subtitles to standard error. The extension is compared without regard to case, the
 * base name exactly.
 */
#include "media/subtitles/SubtitleFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <string_view>
#include <system_error>

namespace tarnview::media {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSubtitleExtension(const std::string& extension)
{
    constexpr std::array<std::string_view, 4> kExtensions = {".srt", ".ass", ".ssa", ".vtt"};
    const std::string lower = lowerCase(extension);
    return std::find(kExtensions.begin(), kExtensions.end(), lower) != kExtensions.end();
}

} // namespace

std::vector<SubtitleFile> subtitleFilesBeside(const std::filesystem::path& media)
{
    std::vector<SubtitleFile> found;
    const std::string base = media.stem().string();
    std::filesystem::path folder = media.parent_path();
    // A bare file name has no parent path, and an empty path cannot be listed.
    if (folder.empty())
        folder = ".";
    std::error_code code;
    // A folder that cannot be opened gives an iterator already at its end, hence an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        const std::filesystem::path& path = entry.path();
        if (!isSubtitleExtension(path.extension().string()) || !entry.is_regular_file(code))
            continue;
        const std::string stem = path.stem().string();
        if (stem == base) {
            found.push_back({path, {}});
        } else if (stem.size() > base.size() + 1 && stem.starts_with(base) &&
                   stem[base.size()] == '.') {
            found.push_back({path, stem.substr(base.size() + 1)});
        }
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end(),
              [](const SubtitleFile& a, const SubtitleFile& b) { return a.path < b.path; });
    return found;
}

void noteSubtitles(const std::filesystem::path& path, const std::string& what)
{
    std::cerr << "tarnview: " << path.string() << ": " << what << '\n';
}

} // namespace tarnview::media
