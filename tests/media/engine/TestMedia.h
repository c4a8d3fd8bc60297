#pragma once

// Media files for the engine tests, made by the ffmpeg command-line tool from
// lavfi sources. Each file is made once per machine into a folder under the
// temporary directory and shared by the test processes.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnview::media::test {

// The folder the files go to.
std::filesystem::path mediaFolder();

// The file |name| made by "ffmpeg <arguments> <folder>/<name>", made now if
// it is not there yet. Fails the test (and returns "") when ffmpeg fails.
std::filesystem::path makeMedia(const std::string& name, const std::vector<std::string>& arguments);

// Clips used by several tests: 320x240, 25 fps, a keyframe every 25 frames
// (one per second), so that frame n shows from n * 40 ms.
std::filesystem::path videoWithSound(double seconds = 2.0); // H.264 and AAC in MP4
std::filesystem::path videoOnly(double seconds = 2.0);      // H.264 in MP4
std::filesystem::path soundOnly(double seconds = 1.5);      // PCM in WAV

// Ten seconds of 1280x720 at 25 fps with a single keyframe at the start, the
// shape of films and camera files: a picture near the end takes every frame
// before it to decode, hundreds of times a seek's bookkeeping. Without sound,
// or with two sound tracks (440 Hz, then 1000 Hz), in Matroska.
std::filesystem::path longGroupOfPictures();
std::filesystem::path longGroupOfPicturesWithTwoSoundTracks();

// One frame of the test clips: 25 fps.
constexpr std::chrono::milliseconds kFrame{40};

} // namespace tarnview::media::test
