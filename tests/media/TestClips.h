#pragma once

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tarnview::media::test {

// Clips made with the ffmpeg command-line tool from lavfi sources, in a
// temporary folder that goes with the object.
class TestClips {
public:
    // 2 s, 320x240 at 25 fps, H.264 with AAC sound: red on the left half and
    // blue on the right for the first second, then lime and yellow.
    std::filesystem::path quadrantVideo();
    // The same with three chapters: "Red and blue" from 0, "Lime and yellow"
    // from 1 s (where the colours change) and one without a title from 1.6 s.
    std::filesystem::path quadrantVideoWithChapters();
    // 2 s of 352x288 stored pixels 12:11 wide (a 4:3 picture shown 384x288),
    // H.264 in MP4 without sound: red on the left half and blue on the right
    // for the first second, then lime and yellow.
    std::filesystem::path anamorphicQuadrants();
    // The same pictures without sound as PNG frames in a QuickTime file: a
    // decoder that gives packed RGB.
    std::filesystem::path quadrantVideoInRgb();
    // 1 s of a 440 Hz tone, no video.
    std::filesystem::path tone();
    // 3 s of black, 320x240 at 25 fps, H.264 in MP4, with a SubRip file of
    // |subRip| beside it under the same base name.
    std::filesystem::path blackFilmWithSubRip(const std::string& subRip);

private:
    // The four colour inputs, and the filter that lays them out as pictures.
    static QStringList quadrantSources();
    static QStringList quadrantPictures();
    std::filesystem::path make(const char* name, const QStringList& arguments);

    QTemporaryDir m_folder;
};

// Runs the event loop until condition holds or the deadline passes; a guard
// against hangs, not a measurement.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Whether the pixel at (x, y) is the expected colour, allowing for the
// rounding of the colour conversion and the codec.
bool looksLike(const QImage& image, int x, int y, QColor expected);

} // namespace tarnview::media::test
