#pragma once

#include "media/device/MediaDevice.h"

#include <memory>
#include <string>
#include <vector>

class TMediaPlayer;
class TTrackBar;

namespace tarnview::media {
class SeekPreview;
}

// What hovering a seek bar shows of the place under the pointer: its time,
// with the chapter's title when it has one ("01:05 · Title").
std::string HoverText(tarnview::media::Milliseconds place,
                      const std::vector<tarnview::media::MediaChapter>& chapters);

// Hovering any of the player's seek bars shows the place under the pointer:
// the exact frame there (for files with video, not for web addresses) with
// its hover text, just above the bar; it goes when the pointer leaves.
class SeekBarHover {
public:
    explicit SeekBarHover(TMediaPlayer& player);
    ~SeekBarHover();

    // Makes |bar| (positions of |unitMs| milliseconds) show the preview.
    void Attach(TTrackBar& bar, int unitMs);
    // After each open: the preview's pictures come from the new file.
    void FileOpened(bool showsVideo);

    tarnview::media::SeekPreview& Preview() const { return *m_preview; }

private:
    TMediaPlayer& m_player;
    std::unique_ptr<tarnview::media::SeekPreview> m_preview;
    std::vector<tarnview::media::MediaChapter> m_chapters; // of the file opened last
};
