#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnview::media::test {

double ListenedDevice::listen(double seconds)
{
    constexpr std::size_t kPeriod = 1024;
    const auto periods = static_cast<int>(seconds * Synthesizer::kSampleRate / kPeriod);
    double energy = 0;
    for (int i = 0; i < periods; ++i) {
        energy += output->listen(kPeriod);
        std::this_thread::sleep_for(
            std::chrono::microseconds(kPeriod * 1'000'000 / Synthesizer::kSampleRate));
    }
    return energy;
}

std::filesystem::path systemSoundFont()
{
    return Sequencer::chosenSoundFont();
}

std::unique_ptr<MediaDevice> openSongOrFail(const std::filesystem::path& path, DeviceListener& listener)
{
    auto opened =
        Sequencer::open(path, listener, DeviceOptions{.silentAudio = true}, systemSoundFont());
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
}

ListenedDevice openListened(const std::filesystem::path& path, DeviceListener& listener)
{
    ListenedDevice listened;
    auto opened = Sequencer::open(path, listener, systemSoundFont(),
                                  [&](AudioRing& ring, PlaybackClock& clock) {
                                      auto output = std::make_unique<ListeningOutput>(ring, clock);
                                      listened.output = output.get();
                                      return output;
                                  });
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        return {};
    }
    listened.device = std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
    return listened;
}

} // namespace tarnview::media::test
