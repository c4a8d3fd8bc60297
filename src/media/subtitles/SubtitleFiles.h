#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnview::media {

// A subtitle file found beside a media file.
struct SubtitleFile {
    std::filesystem::path path;
    std::string language; // from a name such as film.en.srt; empty without one
};

// The subtitle files beside |media|, in name order: the same base name with
// .srt, .ass, .ssa or .vtt (any case), also with a part between them
// (film.en.srt, film.English.ass).
std::vector<SubtitleFile> subtitleFilesBeside(const std::filesystem::path& media);

// Tells on standard error |what| befell the subtitles of |path| (a file
// beside, or the media's own).
void noteSubtitles(const std::filesystem::path& path, const std::string& what);

} // namespace tarnview::media
