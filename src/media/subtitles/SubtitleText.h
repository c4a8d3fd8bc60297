#pragma once

#include "media/subtitles/SubtitleTrack.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnview::media {

// A subtitle file's text made into a track.
struct LoadedSubtitles {
    SubtitleTrack track;
    bool full = false; // more events than a track holds: the rest were left out
};

// The FFmpeg demuxer that reads a subtitle file named |path|: "srt",
// "webvtt", else "ass" (which reads SSA too).
const char* subtitleFormatOf(const std::filesystem::path& path);

// The events of a subtitle file of FFmpeg's format |formatName| whose bytes
// are |bytes| (in any encoding TextEncoding knows), as a text track of
// |library| described by |info|; none when it holds no subtitles this player
// reads.
std::optional<LoadedSubtitles> loadSubtitleText(std::string_view bytes, const char* formatName,
                                                MediaTrack info, ASS_Library& library);

} // namespace tarnview::media
