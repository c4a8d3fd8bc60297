/*
 * Runs the ffmpeg tool as a child process to make short clips and keeps the results in a per-user
 * folder under the temporary directory. Each clip function only builds an argument list, inputs
 * first and encoder options after them, and hands it to makeMedia. That function derives a file
 * name from the list, returns the file if it exists, and otherwise has run() start ffmpeg and wait
 * for it.
 */
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnview::media::test {

namespace {

// True only if the child exits by itself with status 0; one that cannot start or dies by a signal
// counts as a failure.
bool run(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const auto& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait while ffmpeg still runs, so EINTR means wait again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives six decimals, so 2.0 becomes "2.000000" both in the duration and in the file name.
std::string number(double value)
{
    return std::to_string(value);
}

std::vector<std::string> picture(double seconds)
{
    return {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + number(seconds)};
}

const std::vector<std::string> kH264 = {"-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"};

} // namespace

std::filesystem::path mediaFolder()
{
    auto folder = std::filesystem::temp_directory_path() /
                  ("tarnview-engine-test-media-" + std::to_string(getuid()));
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path makeMedia(const std::string& name, const std::vector<std::string>& arguments)
{
    // Kept between runs under a name that carries the recipe, so that a clip
    // made differently never stands in for the one asked for.
    std::string recipe;
    // The newline keeps the boundaries: without it {"ab", "c"} and {"a", "bc"} would share a
    // recipe.
    for (const auto& argument : arguments)
        recipe += argument + '\n';
    std::ostringstream prefix;
    prefix << std::hex << std::hash<std::string>{}(recipe) << '-';
    const auto path = mediaFolder() / (prefix.str() + name);
    if (std::filesystem::exists(path))
        return path;
    // Made under a name of this process and renamed, so that test processes
    // running at once never see half a file.
    const auto partial = mediaFolder() / (std::to_string(getpid()) + "-" + name);
    // With -y a partial file left by an earlier process of the same id is overwritten, where
    // ffmpeg would otherwise ask or stop.
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(partial.string());
    if (!run(argv)) {
        ADD_FAILURE() << "ffmpeg could not make " << name;
        return {};
    }
    // Both names lie in one folder, so the rename never crosses file systems and replaces a copy
    // another process finished first.
    std::filesystem::rename(partial, path);
    return path;
}

std::filesystem::path videoWithSound(double seconds)
{
    auto arguments = picture(seconds);
    for (const char* argument : {"-f", "lavfi", "-i"})
        arguments.emplace_back(argument);
    arguments.push_back("sine=frequency=440:sample_rate=48000:duration=" + number(seconds));
    arguments.insert(arguments.end(), kH264.begin(), kH264.end());
    for (const char* argument : {"-c:a", "aac", "-shortest"})
        arguments.emplace_back(argument);
    return makeMedia("av-" + number(seconds) + ".mp4", arguments);
}

namespace {

const std::vector<std::string> kLongGroupOfPictures = {
    "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=10"};
// Ten seconds at 25 fps are frames 0 to 249, so with -g 250 the next keyframe would fall due just
// past the end; -sc_threshold 0 stops extra ones at scene cuts.
const std::vector<std::string> kLongGroupOfPicturesH264 = {
    "-c:v",        "libx264", "-preset",       "ultrafast", "-g",       "250",
    "-keyint_min", "250",     "-sc_threshold", "0",         "-pix_fmt", "yuv420p"};

} // namespace

std::filesystem::path longGroupOfPictures()
{
    auto arguments = kLongGroupOfPictures;
    arguments.insert(arguments.end(), kLongGroupOfPicturesH264.begin(),
                     kLongGroupOfPicturesH264.end());
    return makeMedia("long-gop.mp4", arguments);
}

std::filesystem::path longGroupOfPicturesWithTwoSoundTracks()
{
    auto arguments = kLongGroupOfPictures;
    for (const int frequency : {440, 1000}) {
        for (const char* argument : {"-f", "lavfi", "-i"})
            arguments.emplace_back(argument);
        arguments.push_back("sine=frequency=" + std::to_string(frequency) + ":duration=10");
    }
    arguments.insert(arguments.end(), kLongGroupOfPicturesH264.begin(),
                     kLongGroupOfPicturesH264.end());
    // Left to itself ffmpeg would pick a single sound stream; the maps keep both, in input order:
    // picture, 440 Hz, 1000 Hz.
    for (const char* argument : {"-map", "0", "-map", "1", "-map", "2", "-c:a", "aac"})
        arguments.emplace_back(argument);
    return makeMedia("long-gop-two-tracks.mkv", arguments);
}

std::filesystem::path videoOnly(double seconds)
{
    auto arguments = picture(seconds);
    arguments.insert(arguments.end(), kH264.begin(), kH264.end());
    return makeMedia("video-" + number(seconds) + ".mp4", arguments);
}

std::filesystem::path soundOnly(double seconds)
{
    return makeMedia(
        "sound-" + number(seconds) + ".wav",
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + number(seconds)});
}

} // namespace tarnview::media::test
