// tarnview-midi-bench: the MIDI sequencer with no window and a silent audio
// output, for bench/compare-fluidsynth.
//
//   tarnview-midi-bench --open FILE    opens FILE twice in one process and prints
//                                      "first_open_ms=<ms> second_open_ms=<ms>"
//   tarnview-midi-bench --seek FILE    plays 2 s, then prints "seek_ms=<ms>" for
//                                      an exact seek to the middle
//   tarnview-midi-bench --play FILE    plays FILE in real time to the end
//
// The soundfont is $TARNVIEW_SOUNDFONT or the system's General MIDI one.
// Errors go to standard error with exit code 1.

#include "EndListener.h"
#include "media/sequencer/Sequencer.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace tarnview::media;

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<MediaDevice> open(const std::string& file, DeviceListener& listener)
{
    auto opened = Sequencer::open(file, listener, DeviceOptions{.silentAudio = true},
                                  Sequencer::chosenSoundFont());
    if (auto* error = std::get_if<MediaError>(&opened)) {
        std::cerr << "tarnview-midi-bench: " << error->text() << '\n';
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int openTwice(const std::string& file)
{
    EndListener listener("tarnview-midi-bench");
    double times[2] = {};
    for (double& time : times) {
        const auto start = Clock::now();
        if (!open(file, listener))
            return 1;
        time = millisecondsSince(start);
    }
    std::printf("first_open_ms=%.1f second_open_ms=%.1f\n", times[0], times[1]);
    return 0;
}

int seekWhilePlaying(const std::string& file)
{
    EndListener listener("tarnview-midi-bench");
    auto device = open(file, listener);
    if (!device)
        return 1;
    device->play();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto start = Clock::now();
    device->seek(device->length() / 2);
    std::printf("seek_ms=%.1f\n", millisecondsSince(start));
    return 0;
}

int playToTheEnd(const std::string& file)
{
    EndListener listener("tarnview-midi-bench");
    auto device = open(file, listener);
    if (!device)
        return 1;
    device->play();
    listener.waitForEnd();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tarnview-midi-bench --open|--seek|--play FILE\n";
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "--open")
        return openTwice(argv[2]);
    if (mode == "--seek")
        return seekWhilePlaying(argv[2]);
    if (mode == "--play")
        return playToTheEnd(argv[2]);
    std::cerr << "tarnview-midi-bench: unknown mode " << mode << '\n';
    return 2;
}
