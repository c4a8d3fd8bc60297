/*
 * Opens songs through Sequencer for the tests, and polls a condition over a stretch of time. Both
 * openers pass the same chosen sound font and take the result apart alike: an error becomes a
 * recorded test failure and a null device, so the caller has to check the device before using it.
 */
#include "SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnview::media::test {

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
    auto opened = Sequencer::open(path, listener, systemSoundFont(), listeningOutputFor(listened));
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        return {};
    }
    listened.device = std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
    return listened;
}

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollPeriod{2};

} // namespace

bool holdsThroughout(const std::function<bool()>& condition, Milliseconds window)
{
    const auto end = SteadyClock::now() + window;
    // The condition is checked before the clock, so even a window of zero polls it.
    do {
        if (!condition())
            return false;
        std::this_thread::sleep_for(kPollPeriod);
    } while (SteadyClock::now() < end);
    // The last sleep may run past the end, so the state is looked at once more after it.
    return condition();
}

} // namespace tarnview::media::test
