#pragma once

// Media with subtitles for the engine tests: the same two events in every
// format, embedded by the ffmpeg tool or written beside a clip.

#include "media/device/SubtitleSource.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace tarnview::media::test {

// The two events every subtitle fixture holds, over a 3 s clip of
// TestMedia.h's shape (frame n shows from n * 40 ms).
inline constexpr SubtitleSpan kFirstEvent{std::chrono::milliseconds(500),
                                          std::chrono::milliseconds(1200)};
inline constexpr SubtitleSpan kSecondEvent{std::chrono::milliseconds(2000),
                                           std::chrono::milliseconds(2500)};

enum class TextEncoding { Utf8, Utf16WithMark, Windows1252 };

// The events as SubRip text, with accents (to tell code pages apart).
std::string subRipText(TextEncoding encoding = TextEncoding::Utf8);
// The same events as an ASS script and as WebVTT.
std::string assText();
std::string webVttText();

// A file |name| with |bytes| in the shared media folder.
std::filesystem::path writeMediaFile(const std::string& name, const std::string& bytes);

// The clip with the events embedded as a stream of |codec| ("srt", "ass",
// "webvtt" in Matroska, "mov_text" in MP4), flagged default or not.
std::filesystem::path clipWithEmbedded(const std::string& codec, bool isDefault = true);
// The clip with the events as an ASS stream in Matroska and a font attached
// to the file (DejaVu Sans, as fonts-dejavu-core installs it).
std::filesystem::path clipWithAttachedFont();
// The clip with the events as a DVD bitmap track (a white bar drawn near the
// bottom, encoded by libavcodec's dvdsub encoder), in Matroska.
std::filesystem::path clipWithDvdSubtitles();

// The clip stored at 320 by 240 with pixels twice as wide as high (shown at
// 640 by 240), and an ASS stream of a 320 by 240 script with one line of
// letters at (100, 100) over [0.5, 1.2) s.
std::filesystem::path anamorphicClipWithText();

// A minute-long film in Matroska (320 by 240 with noise, some 75 MB; sound;
// a keyframe every second) with a SubRip track of filmEvent(0) to (19), and
// the same film without it.
std::filesystem::path filmWithSubtitles();
std::filesystem::path filmWithoutSubtitles();
// Event |n| of the film: [3n + 0.2, 3n + 2.6) s.
constexpr SubtitleSpan filmEvent(int n)
{
    return {std::chrono::milliseconds(3000 * n + 200), std::chrono::milliseconds(3000 * n + 2600)};
}

// A folder of the test's own, removed with it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // Writes |bytes| to |name| in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;
    // A link named |name| to |media|: media with the folder's files beside it.
    std::filesystem::path link(const std::string& name, const std::filesystem::path& media) const;

private:
    std::filesystem::path m_path;
};

} // namespace tarnview::media::test
