#pragma once

#include "media/subtitles/SubtitleSet.h"

#include <filesystem>
#include <memory>

namespace tarnview::media {

// Reads what may take a while for one media file's subtitles, on a thread of
// its own: the subtitle files beside the media, then, for each place the
// device seeks to, the stretch of the media file just before it. The
// device's own reading starts at the keyframe before the place, after the
// start of events still on screen there; the rest of the file is never read
// here. A newer place cuts a read short; closing leaves the thread to end at
// its next look (a slow disk, fontconfig), and nothing waits for it.
class SubtitleReader {
public:
    // How far before a place sought its events are looked for (peers read a
    // second to ten; most events last under seven), and how far after (the
    // container may store an event's packet after pictures a little later).
    static constexpr Microseconds kBefore = std::chrono::seconds(8);
    static constexpr Microseconds kAfter = std::chrono::seconds(1);
    // A file beside the media larger than this is no subtitle file (a film's
    // are some hundred kilobytes; heavily styled karaoke a few megabytes).
    static constexpr std::uintmax_t kMaxFileBytes = 32 * 1024 * 1024;

    // Fills |set|, the subtitles of the media |path|; its streams are read
    // around places sought when |set| has any.
    SubtitleReader(std::shared_ptr<SubtitleSet> set, const std::filesystem::path& path);
    ~SubtitleReader();
    SubtitleReader(const SubtitleReader&) = delete;
    SubtitleReader& operator=(const SubtitleReader&) = delete;

    // The device moves to |place|.
    void seekingTo(Microseconds place);
    // The files beside are read, and no stretch is waiting or being read.
    bool caughtUp() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarnview::media
