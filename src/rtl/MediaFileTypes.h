#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The kinds of file the player plays, by extension: what File > Open lists,
// what the next-file keys step through and what the desktop is told the
// player opens.
enum class MediaKind { Movie, Sound };

struct MediaFileType {
    std::string_view extension; // lower case, with the dot
    MediaKind kind;
    std::string_view mimeType; // the shared MIME database's name
    bool midi = false;         // played by the sequencer: a score, not a recording
};

// One row per extension and MIME type (an extension with several types has
// several rows), the older types first.
std::span<const MediaFileType> MediaFileTypes();

// Whether the name ends in an extension of the table, in any case.
bool IsMediaFileName(const std::string& name);
bool IsMidiFileName(const std::string& name);

// The table's MIME types, each once, in its order.
std::vector<std::string> MediaMimeTypes();

// The open dialog's patterns for one kind: "*.avi; *.mpeg; ...".
std::string MediaPatterns(MediaKind kind);
