// tarnview-probe: drives the media engine with no window and a silent audio
// output, and reports on standard output when pictures are ready to show.
//
//   tarnview-probe --startup FILE      prints "first-video" (or "first-audio")
//   tarnview-probe --play FILE         plays in real time to the end
//   --deinterlace=auto|on|off          with any of them: which pictures are
//                                      deinterlaced (auto unless given)
//   tarnview-probe --control --start=SEC --paused=0|1 FILE
//       prints "ready <pts>", then answers "seek <sec>", "step" and
//       "backstep" with "frame <pts>" each, until "quit" or the end of input.
//       "seekasync <sec>" gives the device a target and answers nothing;
//       "waitshown <sec>" answers "frame <pts>" once the picture given to the
//       sink last is the one on screen at <sec>.
//
// Everything else goes to standard error.

#include "EndListener.h"
#include "media/engine/Engine.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace tarnview::media;

namespace {

// Keeps the last picture handed over, from whichever thread the device gives
// it, and lets the main thread wait for the picture of a given time.
class ProbeSink final : public VideoSink {
public:
    void showFrame(std::shared_ptr<const VideoFrame> frame) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_frame = std::move(frame);
        }
        m_given.notify_all();
    }
    std::shared_ptr<const VideoFrame> frame() const
    {
        std::lock_guard lock(m_mutex);
        return m_frame;
    }
    // Waits until the last picture given is the one on screen at `place`: it
    // starts at or before it and the next is due after it. Pictures on the way
    // to a later target (a keyframe, a frame decoded toward it) do not count.
    void waitForPictureAt(std::chrono::microseconds place)
    {
        std::unique_lock lock(m_mutex);
        m_given.wait(lock, [&] {
            return m_frame && m_frame->time <= place && place < m_frame->time + m_frame->duration;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_given;
    std::shared_ptr<const VideoFrame> m_frame;
};

struct Options {
    enum class Mode { Startup, Play, Control } mode = Mode::Startup;
    double start = 0;
    bool paused = true;
    DeinterlaceMode deinterlace = DeinterlaceMode::Auto;
    std::string file;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    bool haveMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--startup" || argument == "--play" || argument == "--control") {
            options.mode = argument == "--startup" ? Options::Mode::Startup
                           : argument == "--play"  ? Options::Mode::Play
                                                   : Options::Mode::Control;
            haveMode = true;
        } else if (argument.rfind("--start=", 0) == 0) {
            options.start = std::stod(argument.substr(8));
        } else if (argument.rfind("--paused=", 0) == 0) {
            options.paused = argument.substr(9) != "0";
        } else if (argument == "--deinterlace=auto" || argument == "--deinterlace=on" ||
                   argument == "--deinterlace=off") {
            options.deinterlace = argument == "--deinterlace=on"    ? DeinterlaceMode::On
                                  : argument == "--deinterlace=off" ? DeinterlaceMode::Off
                                                                    : DeinterlaceMode::Auto;
        } else if (argument.rfind("--", 0) != 0 && options.file.empty()) {
            options.file = argument;
        } else {
            return std::nullopt;
        }
    }
    if (!haveMode || options.file.empty())
        return std::nullopt;
    return options;
}

void say(const std::string& line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

std::string seconds(std::chrono::microseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(time.count()) / 1e6);
    return text;
}

// The time of the picture on screen; the place itself for sound only.
std::string shownTime(const MediaDevice& device, const ProbeSink& sink)
{
    if (auto frame = sink.frame())
        return seconds(frame->time);
    return seconds(device.position());
}

Milliseconds toPlace(double secondsValue)
{
    return Milliseconds{std::llround(secondsValue * 1000)};
}

int startup(MediaDevice& device, ProbeSink& sink)
{
    if (device.hasVideo()) {
        device.setVideoSink(&sink);
        say("first-video");
        return 0;
    }
    // Sound only: the clock moves once the output has taken the first samples.
    device.play();
    while (device.position() <= Milliseconds{0} && device.playing())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    say("first-audio");
    return 0;
}

// The engine's seeks and steps return before they are carried out; the
// answers "ready" and "frame" name the picture they end on.
void waitForCommands(const Engine& engine)
{
    engine.waitForCommands(std::chrono::minutes(1));
}

int control(Engine& device, ProbeSink& sink, const Options& options)
{
    device.setVideoSink(&sink);
    bool paused = options.paused;
    device.seek(toPlace(options.start));
    waitForCommands(device);
    say("ready " + shownTime(device, sink));
    if (!paused)
        device.play();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        if (line.rfind("seek ", 0) == 0) {
            device.seek(toPlace(std::stod(line.substr(5))));
            waitForCommands(device);
            say("frame " + shownTime(device, sink));
            if (!paused)
                device.play();
        } else if (line.rfind("seekasync ", 0) == 0) {
            // The device's seek may return before the picture is decoded, or
            // only once it has been: either way nothing is waited for here.
            device.seek(toPlace(std::stod(line.substr(10))));
            if (!paused)
                device.play();
        } else if (line.rfind("waitshown ", 0) == 0) {
            sink.waitForPictureAt(toPlace(std::stod(line.substr(10))));
            say("frame " + shownTime(device, sink));
        } else if (line == "step" || line == "backstep") {
            device.step(line == "step" ? 1 : -1);
            paused = true;
            waitForCommands(device);
            say("frame " + shownTime(device, sink));
        } else {
            std::cerr << "tarnview-probe: unknown command '" << line << "'\n";
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: tarnview-probe [--deinterlace=auto|on|off] --startup FILE |\n"
                     "       --play FILE | --control --start=SEC --paused=0|1 FILE\n";
        return 2;
    }
    EndListener listener("tarnview-probe");
    ProbeSink sink; // outlives the device, which may still show a picture
    auto opened = Engine::open(options->file, listener, DeviceOptions{.silentAudio = true});
    if (auto* error = std::get_if<MediaError>(&opened)) {
        std::cerr << "tarnview-probe: " << error->text() << '\n';
        return 1;
    }
    auto& device = *std::get<std::unique_ptr<MediaDevice>>(opened);
    device.setDeinterlace(options->deinterlace);
    try {
        switch (options->mode) {
        case Options::Mode::Startup:
            return startup(device, sink);
        case Options::Mode::Play:
            device.setVideoSink(&sink);
            device.play();
            listener.waitForEnd();
            return 0;
        case Options::Mode::Control:
            return control(static_cast<Engine&>(device), sink, *options);
        }
    } catch (const std::exception& failure) {
        std::cerr << "tarnview-probe: " << failure.what() << '\n';
    }
    return 1;
}
