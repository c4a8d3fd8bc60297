#pragma once

// A listener and a sink that record what the engine tells them, an audio
// output the test drains itself, and opening a file that must open.

#include "media/engine/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace tarnview::media::test {

class RecordingListener final : public DeviceListener {
public:
    void deviceReachedEnd() override;
    void deviceFailed(MediaError error) override;
    void deviceBuffering(int percent) override;

    // Waits (at most a generous while, so a fault fails instead of hanging)
    // until |count| ends have been reported.
    bool waitForEnds(int count);
    bool waitForFailures(int count);
    int ends() const;
    std::vector<MediaError> failures() const;
    // Each buffering figure reported, with when it came.
    struct Buffering {
        int percent;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Buffering> buffering() const;
    // Waits (as long as the others) until a wait has gone on for |lasting|:
    // a figure below 100 came that long ago, and 100 has not come since.
    bool waitForBufferingWait(std::chrono::milliseconds lasting);
    // Waits until the last figure reported is 100: no wait goes on.
    bool waitForBufferingEnd();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ends = 0;
    std::vector<MediaError> m_failures;
    std::vector<Buffering> m_buffering;
};

class RecordingSink final : public VideoSink {
public:
    void showFrame(std::shared_ptr<const VideoFrame> frame) override;
    // What the sink answers when asked whether its picture is on the screen.
    bool pictureOnScreen() const override { return m_onScreen.load(); }
    void setOnScreen(bool onScreen) { m_onScreen = onScreen; }
    // Time of the picture on screen, in microseconds; -1 for none.
    int64_t shownTime() const;
    std::shared_ptr<const VideoFrame> shownFrame() const;
    int shownRotation() const;
    // Times of the pictures given since the last forget(), in order.
    std::vector<int64_t> shownTimes() const;
    void forget();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const VideoFrame> m_frame;
    std::vector<int64_t> m_shownTimes;
    std::atomic<bool> m_onScreen{true};
};

// An output that takes samples only when the test asks, like a sound card
// that takes none while paused.
class ListeningOutput final : public AudioOutput {
public:
    ListeningOutput(AudioRing& ring, PlaybackClock& clock) : AudioOutput(ring, clock) {}
    void start() override;
    void pause() override;

    // Takes |frames| frames as a device would while started, silence while
    // paused, and returns their energy: the sum of the squared samples.
    double listen(std::size_t frames);
    // The pitch of what the last listen() took, in Hz, from how often its
    // first channel rises through zero; 0 for silence.
    double pitch() const;
    // The first channel of what the last listen() took.
    std::vector<float> firstChannel() const;
    int sampleRate() const { return m_ring.sampleRate(); }

private:
    mutable std::mutex m_mutex;
    bool m_started = false;      // guarded by m_mutex
    std::vector<float> m_buffer; // guarded by m_mutex
};

// A device playing through a ListeningOutput, which the test drains.
struct ListenedDevice {
    std::unique_ptr<MediaDevice> device;
    // Devices open their output on a thread of their own: this waits for it.
    ListeningOutput& output() const { return *opened.get(); }
    std::shared_future<ListeningOutput*> opened;

    // The energy of |seconds| of sound taken in device-sized periods, at
    // about real time.
    double listen(double seconds);
};

// The output for a device that a ListenedDevice is to hear.
AudioOutput::Opener listeningOutputFor(ListenedDevice& listened);

// An engine heard through a ListeningOutput.
ListenedDevice openListenedOrFail(const std::filesystem::path& path, DeviceListener& listener);

// Waits (at most a generous while) until |device|, an engine, has carried out
// every command given: its seeks and steps return before their pictures come.
void settle(MediaDevice& device);

// Polls until |condition| holds; false after a generous while, so that a fault
// fails instead of hanging.
bool waitUntil(const std::function<bool()>& condition);

// How many pictures |device|, an engine, has decoded: what its commands cost.
std::uint64_t framesDecoded(const MediaDevice& device);

std::unique_ptr<MediaDevice> openOrFail(const std::filesystem::path& path,
                                        DeviceListener& listener);

// A test of one clip opened on the engine, its pictures recorded.
class EngineClipTest : public ::testing::Test {
protected:
    void openClip(const std::filesystem::path& clip)
    {
        m_device = openOrFail(clip, m_listener);
        ASSERT_TRUE(m_device);
        m_device->setVideoSink(&m_sink);
    }
    void TearDown() override
    {
        if (m_device)
            m_device->setVideoSink(nullptr);
    }

    RecordingListener m_listener;
    RecordingSink m_sink;
    std::unique_ptr<MediaDevice> m_device;
};

} // namespace tarnview::media::test
