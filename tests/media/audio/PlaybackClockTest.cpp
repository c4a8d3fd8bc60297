#include "media/audio/PlaybackClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(PlaybackClockTest, AHeldClockStandsUntilReleasedOrItsDeadline)
{
    PlaybackClock clock;
    clock.start(2s);
    clock.hold(Clock::now() + 1h);
    clock.sync(5s, Clock::now()); // sound is not heard while held
    std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(clock.held());
    EXPECT_EQ(clock.now(), 2s);

    clock.release();
    EXPECT_FALSE(clock.held());
    std::this_thread::sleep_for(5ms);
    EXPECT_GE(clock.now(), 2s + 5ms);
    EXPECT_LT(clock.now(), 5s);

    // Past its deadline a hold has ended, and the clock runs from there.
    clock.start(1s);
    const auto deadline = Clock::now() - 10ms;
    clock.hold(deadline);
    EXPECT_FALSE(clock.held());
    EXPECT_GE(clock.now(), 1s + 10ms);

    // A new start ends a hold.
    clock.hold(Clock::now() + 1h);
    clock.start(3s);
    EXPECT_FALSE(clock.held());
}

} // namespace
} // namespace tarnview::media::test
