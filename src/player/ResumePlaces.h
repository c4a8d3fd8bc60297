#pragma once

#include "player/FileIdentity.h"

#include <cstddef>
#include <optional>
#include <string>

class TRegistry;

// "Resumed at 1:02:03", or "Resumed at 2:03" under an hour.
std::string ResumedText(int milliseconds);

// How far the user moved a film's sound and subtitles against its picture.
struct FileDelays {
    int audioMs = 0;
    int subtitleMs = 0;
    friend bool operator==(const FileDelays&, const FileDelays&) = default;
};

// Where each film was left, so that opening it again goes on from there. The
// settings hive keeps one key per file below Software\Tarnview\Places, named
// after the file's path, holding the file's identity and its place; the
// places key keeps the order in which they were last left. What else is kept
// per file belongs in the same key (OpenEntry), so that it is forgotten and
// replaced with the file.
//
// Only places worth going back to are kept: not in media without a length
// (streams) or shorter than a minute, not in MIDI scores or web media, and not
// in the first or last few percent, where starting over is what the user
// wants. The delays set for a file are kept with it (in the same files), also
// when its place is forgotten. The newest few hundred files are kept; the
// oldest go first. What the hive holds is never trusted: a value that is
// damaged, or an entry for another file of the same name, reads as no place
// and no delay.
class ResumePlaces {
public:
    static constexpr std::size_t kMostFiles = 300;
    static constexpr int kEdgePercent = 5;
    static constexpr int kShortestMs = 60'000;

    explicit ResumePlaces(std::size_t mostFiles = kMostFiles) : m_mostFiles(mostFiles) {}

    // Whether places in this media are kept at all.
    static bool Keeps(const std::string& path, int lengthMs);

    // What is kept of the file, read at once: the place to start it at
    // (nothing when none is kept) and the delays to play it with.
    struct Kept {
        std::optional<int> place;
        FileDelays delays;
    };
    Kept KeptFor(const FileIdentity& file, int lengthMs) const;

    // Keeps where the file was left, or forgets its place when it was left
    // near either end, and keeps its delays. A hive that cannot be written
    // keeps what it had: the window's close reports that itself.
    void Leave(const FileIdentity& file, int positionMs, int lengthMs, FileDelays delays = {});

    // Opens the file's key in registry; false when the hive holds none for
    // this very file. With create, a key is made (or taken over from a file
    // that had the same name) and marked as the newest, and the oldest keys
    // beyond the limit are deleted.
    bool OpenEntry(TRegistry& registry, const FileIdentity& file, bool create) const;

private:
    void markNewest(TRegistry& registry, const std::string& name) const;

    std::size_t m_mostFiles;
};
