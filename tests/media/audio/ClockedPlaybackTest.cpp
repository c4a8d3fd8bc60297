// The skeleton both devices play on: a worker that throws stops playing
// with a failure instead of ending the program, the end comes once every
// stream has finished, a device whose output did not open still halts
// and closes, and a play given before a halt never starts after it.

#include "media/audio/ClockedPlayback.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace tarnview::media {
namespace {

using namespace std::chrono_literals;

// A device of a fixed length; the skeleton asks it for nothing else.
class SecondLongDevice final : public MediaDevice {
public:
    Milliseconds length() const override { return 1000ms; }
    bool hasVideo() const override { return false; }
    VideoSize naturalSize() const override { return {}; }
    Milliseconds position() const override { return {}; }
    bool playing() const override { return false; }
    void play() override {}
    void halt() override {}
    void seek(Milliseconds) override {}
    void step(int) override {}
    void setVideoSink(VideoSink*) override {}
};

class Listener final : public DeviceListener {
public:
    void deviceReachedEnd() override
    {
        std::lock_guard lock(m_mutex);
        ++m_ends;
        m_changed.notify_all();
    }
    void deviceFailed(MediaError error) override
    {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(std::move(error));
        m_changed.notify_all();
    }
    // Waits, with a deadline so that a fault fails instead of hanging.
    bool waitForFailures(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_failures.size() >= count; });
    }
    int ends() const
    {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }
    std::vector<MediaError> failures() const
    {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ends = 0;
    std::vector<MediaError> m_failures;
};

class ClockedPlaybackTest : public ::testing::Test {
protected:
    SecondLongDevice m_device;
    Listener m_listener;
    ClockedPlayback m_playback{m_device, m_listener, "/music/song.mid"};
};

TEST_F(ClockedPlaybackTest, AWorkerThatThrowsStopsPlayingWithAFailure)
{
    struct Case {
        const char* name;
        void (*fail)();
        const char* reason;
    };
    const Case kCases[] = {
        {"a standard exception", [] { throw std::runtime_error("synthesizer lost"); },
         "playing stopped: synthesizer lost"},
        {"anything else", [] { throw 7; }, "playing stopped: an unknown failure"},
    };
    std::atomic<const Case*> current = nullptr;
    m_playback.startWorker([&] { current.load()->fail(); });
    m_playback.gate().close([] {});
    std::size_t failures = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        current = &c;
        m_playback.start(200ms, 1);
        ASSERT_TRUE(m_listener.waitForFailures(++failures));
        const MediaError error = m_listener.failures().back();
        EXPECT_EQ(error.kind, MediaErrorKind::DeviceFailure);
        EXPECT_EQ(error.text(), std::string("/music/song.mid: ") + c.reason);
        EXPECT_FALSE(m_playback.playing());
        EXPECT_GE(m_playback.position(), 200ms); // the place stays where the clock stood
        EXPECT_LT(m_playback.position(), 1000ms);
        m_playback.gate().close([] {}); // the worker lives on and parks
    }
    m_playback.shutdown([] {});
    EXPECT_EQ(m_listener.ends(), 0);
}

TEST_F(ClockedPlaybackTest, EndsOnceWhenEveryStreamHasFinished)
{
    m_playback.start(0ms, 1 | 2);
    m_playback.finishStream(2);
    EXPECT_TRUE(m_playback.playing());
    EXPECT_EQ(m_listener.ends(), 0);
    m_playback.finishStream(1);
    m_playback.finishStream(1);
    EXPECT_FALSE(m_playback.playing());
    EXPECT_EQ(m_listener.ends(), 1);
    EXPECT_EQ(m_playback.position(), 1000ms);
    // A failure after the end tells nothing more.
    m_playback.fail(MediaError{});
    EXPECT_TRUE(m_listener.failures().empty());
}

TEST_F(ClockedPlaybackTest, RunsWithoutAnOutput)
{
    m_playback.startWorker([&] { m_playback.gate().waitUntilClosed(); });
    m_playback.gate().close([] {});
    m_playback.start(300ms, 1);
    EXPECT_TRUE(m_playback.stop());
    m_playback.gate().close([] {});
    EXPECT_GE(m_playback.position(), 300ms);
    EXPECT_FALSE(m_playback.stop());
    m_playback.shutdown([] {});
}

TEST_F(ClockedPlaybackTest, APlayGivenBeforeAHaltNeverStartsAfterIt)
{
    m_playback.startWorker([&] { m_playback.gate().waitUntilClosed(); });
    m_playback.gate().close([] {});
    const std::uint64_t seen = m_playback.halts();
    EXPECT_FALSE(m_playback.halt()); // nothing played yet
    EXPECT_FALSE(m_playback.start(300ms, 1, {}, seen));
    EXPECT_FALSE(m_playback.playing());
    EXPECT_EQ(m_playback.position(), 0ms);

    // Given after the halt, it starts; a halt then stops it.
    EXPECT_TRUE(m_playback.start(300ms, 1, {}, m_playback.halts()));
    EXPECT_TRUE(m_playback.playing());
    EXPECT_TRUE(m_playback.halt());
    m_playback.gate().close([] {});
    m_playback.shutdown([] {});
}

TEST_F(ClockedPlaybackTest, WaitingForAnOutputStillOpeningCanBeGivenUp)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    AudioRing ring(2, 48000, 4800);
    m_playback.openOutput(
        [&](AudioRing&, PlaybackClock&) -> std::unique_ptr<AudioOutput> {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return released; });
            return nullptr;
        },
        ring);
    int asked = 0;
    EXPECT_FALSE(m_playback.awaitOutput([&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(m_playback.awaitOutput([] { return false; }));
}

} // namespace
} // namespace tarnview::media
