#include "media/audio/PlaybackClock.h"

#include <gtest/gtest.h>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using SteadyTime = PlaybackClock::SteadyTime;

// Monotonic time that moves only when the test says so.
class ManualTime {
public:
    SteadyTime now() const { return m_now; }
    void advance(std::chrono::microseconds by) { m_now += by; }
    PlaybackClock::TimeSource source()
    {
        return [this] { return m_now; };
    }

private:
    SteadyTime m_now = SteadyTime{} + 1h;
};

TEST(PlaybackClockTest, RunsInRealTimeFromWhereItStarts)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.start(2s);
    EXPECT_EQ(clock.now(), 2s);
    time.advance(250ms);
    EXPECT_EQ(clock.now(), 2250ms);

    // A new start moves it, even backwards.
    clock.start(1s);
    time.advance(10ms);
    EXPECT_EQ(clock.now(), 1010ms);
}

TEST(PlaybackClockTest, RunsAtItsSpeedFromWhereItReadsWhenTheSpeedChanges)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.setSpeed(2.0);
    clock.start(1s);
    time.advance(100ms);
    EXPECT_EQ(clock.now(), 1200ms);
    clock.setSpeed(0.5);
    EXPECT_EQ(clock.now(), 1200ms) << "a change does not move it";
    time.advance(100ms);
    EXPECT_EQ(clock.now(), 1250ms);
    // The output's sample of 2 s is heard 20 ms from now, which at half the
    // speed is 10 ms of media.
    clock.sync(2s, time.now() + 20ms);
    EXPECT_EQ(clock.now(), 1990ms);
    // Kept while frozen, and across a new start.
    clock.freeze();
    clock.start(0s);
    time.advance(40ms);
    EXPECT_EQ(clock.now(), 20ms);
    EXPECT_EQ(clock.speed(), 0.5);
}

TEST(PlaybackClockTest, TheAudioOutputCorrectsItButNeverBackwards)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.start(1s);
    time.advance(100ms);

    // The sample of 1.2 s is heard 20 ms from now: the clock reads 1.18 s.
    clock.sync(1200ms, time.now() + 20ms);
    EXPECT_EQ(clock.now(), 1180ms);
    time.advance(40ms);
    EXPECT_EQ(clock.now(), 1220ms);

    // A correction back: the clock stands until it has caught up.
    clock.sync(1150ms, time.now());
    EXPECT_EQ(clock.now(), 1220ms);
    time.advance(50ms);
    EXPECT_EQ(clock.now(), 1220ms);
    time.advance(30ms);
    EXPECT_EQ(clock.now(), 1230ms);

    // Sound from before the start (priming) never moves it before the start.
    clock.start(3s);
    clock.sync(2s, time.now());
    time.advance(5ms);
    EXPECT_EQ(clock.now(), 3005ms);
}

TEST(PlaybackClockTest, AHeldClockStandsUntilReleasedOrItsDeadline)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.start(2s);
    clock.hold(time.now() + 400ms);
    clock.sync(5s, time.now()); // sound is not heard while held
    time.advance(300ms);
    EXPECT_TRUE(clock.held());
    EXPECT_EQ(clock.now(), 2s);

    // Released: it runs from the moment of release, not from the start.
    clock.release();
    EXPECT_FALSE(clock.held());
    time.advance(5ms);
    EXPECT_EQ(clock.now(), 2005ms);

    // Never released: it runs from the deadline.
    clock.start(1s);
    clock.hold(time.now() + 400ms);
    time.advance(410ms);
    EXPECT_FALSE(clock.held());
    EXPECT_EQ(clock.now(), 1010ms);

    // A deadline already past is no hold at all.
    clock.start(1s);
    clock.hold(time.now() - 10ms);
    EXPECT_FALSE(clock.held());
    EXPECT_EQ(clock.now(), 1010ms);

    // A new start ends a hold.
    clock.hold(time.now() + 1h);
    clock.start(3s);
    EXPECT_FALSE(clock.held());
    time.advance(1ms);
    EXPECT_EQ(clock.now(), 3001ms);
}

TEST(PlaybackClockTest, AFrozenClockStandsWhereItReadUntilTheNextStart)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.start(2s);
    time.advance(250ms);
    clock.freeze();
    time.advance(1s);
    clock.sync(5s, time.now()); // sound still on its way to the speaker moves nothing
    EXPECT_EQ(clock.now(), 2250ms);

    // Frozen while held: where it started.
    clock.start(1s);
    clock.hold(time.now() + 400ms);
    time.advance(100ms);
    clock.freeze();
    time.advance(1s);
    EXPECT_EQ(clock.now(), 1s);
    EXPECT_FALSE(clock.held());

    clock.start(3s);
    time.advance(5ms);
    EXPECT_EQ(clock.now(), 3005ms);
}

TEST(PlaybackClockTest, ThePlaceIsWholeMillisecondsWithinTheLength)
{
    ManualTime time;
    PlaybackClock clock(time.source());
    clock.start(0s);
    time.advance(1999us);
    EXPECT_EQ(clock.place(10s), 1ms);
    time.advance(20s);
    EXPECT_EQ(clock.place(10s), 10s); // runs on past the end until playing stops
}

} // namespace
} // namespace tarnview::media::test
