/*
 * Stands in for the engine's listener, picture sink and sound card, so a test can wait for and
 * inspect what playback produced. Callbacks append to records under a mutex; the listener's also
 * signal the condition variable its waits sleep on, and getters hand back copies. Sound is pulled
 * instead: listen() renders into a buffer that pitch() and firstChannel() read afterwards. The
 * open helpers connect these to a real Engine and turn a failed open into a test failure.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <thread>

namespace tarnview::media::test {

void RecordingListener::deviceReachedEnd()
{
    std::lock_guard lock(m_mutex);
    ++m_ends;
    // Waits with different conditions share this variable, so waking a single thread could pick
    // one whose condition still fails.
    m_changed.notify_all();
}

void RecordingListener::deviceFailed(MediaError error)
{
    std::lock_guard lock(m_mutex);
    m_failures.push_back(std::move(error));
    m_changed.notify_all();
}

void RecordingListener::deviceBuffering(int percent)
{
    std::lock_guard lock(m_mutex);
    // The time is read under the lock, so entries stay in time order.
    m_buffering.push_back({percent, std::chrono::steady_clock::now()});
    m_changed.notify_all();
}

std::vector<RecordingListener::Buffering> RecordingListener::buffering() const
{
    std::lock_guard lock(m_mutex);
    return m_buffering;
}

bool RecordingListener::waitForBufferingWait(std::chrono::milliseconds lasting)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A wait's first figure: the first after a 100, or the very first.
        const auto ended =
            std::find_if(m_buffering.rbegin(), m_buffering.rend(),
                         [](const Buffering& report) { return report.percent == 100; });
        // base() of a reverse iterator points one past the element found: after 100, 40, 70 it
        // gives the 40. With no 100 at all it gives the first entry.
        const auto began = ended.base();
        const auto now = std::chrono::steady_clock::now();
        // When the search stops at rbegin(), either nothing was reported or the latest figure is
        // 100, so no wait is going on.
        if (ended != m_buffering.rbegin() && began != m_buffering.end() &&
            now - began->at >= lasting)
            return true;
        if (now >= deadline)
            return false;
        // Nothing may be reported while the wait goes on: look again shortly.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

bool RecordingListener::waitForBufferingEnd()
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
        return !m_buffering.empty() && m_buffering.back().percent == 100;
    });
}

// Counts run from construction and are never reset, so a test waits for a second end with 2, not
// 1. An end already reported satisfies the wait at once.
bool RecordingListener::waitForEnds(int count)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_ends >= count; });
}

bool RecordingListener::waitForFailures(int count)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60),
                              [&] { return m_failures.size() >= static_cast<std::size_t>(count); });
}

int RecordingListener::ends() const
{
    std::lock_guard lock(m_mutex);
    return m_ends;
}

std::vector<MediaError> RecordingListener::failures() const
{
    std::lock_guard lock(m_mutex);
    return m_failures;
}

void RecordingSink::showFrame(std::shared_ptr<const VideoFrame> frame)
{
    std::lock_guard lock(m_mutex);
    // The time must be read before the move below empties |frame|, which must not be null.
    m_shownTimes.push_back(frame->time.count());
    m_frame = std::move(frame);
}

std::vector<int64_t> RecordingSink::shownTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_shownTimes;
}

// Clears the times but keeps the last picture, so shownTime() still answers with it.
void RecordingSink::forget()
{
    std::lock_guard lock(m_mutex);
    m_shownTimes.clear();
}

int64_t RecordingSink::shownTime() const
{
    // shownFrame() takes the mutex itself; holding it here as well would deadlock.
    const auto frame = shownFrame();
    return frame ? frame->time.count() : -1;
}

std::shared_ptr<const VideoFrame> RecordingSink::shownFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

int RecordingSink::shownRotation() const
{
    std::lock_guard lock(m_mutex);
    return m_frame ? m_frame->rotation : -1;
}

void ListeningOutput::start()
{
    std::lock_guard lock(m_mutex);
    m_started = true;
}

void ListeningOutput::pause()
{
    std::lock_guard lock(m_mutex);
    m_started = false;
}

double ListeningOutput::listen(std::size_t frames)
{
    std::lock_guard lock(m_mutex);
    // Zeros first, so a paused output yields silence with energy 0 and replaces the sound of the
    // previous call.
    m_buffer.assign(frames * static_cast<std::size_t>(m_ring.channels()), 0.0f);
    if (m_started)
        render(m_buffer.data(), frames, std::chrono::microseconds{0});
    double energy = 0;
    for (float sample : m_buffer)
        energy += double{sample} * sample;
    return energy;
}

double ListeningOutput::pitch() const
{
    std::lock_guard lock(m_mutex);
    const auto channels = static_cast<std::size_t>(m_ring.channels());
    const std::size_t frames = m_buffer.size() / channels;
    int rises = 0;
    // Samples are interleaved, hence the stride. A sample of exactly 0 counts as risen, so -0.1,
    // 0, 0.1 is one rise.
    for (std::size_t i = 1; i < frames; ++i)
        rises += m_buffer[(i - 1) * channels] < 0.0f && m_buffer[i * channels] >= 0.0f;
    // Rises per second: 10 rises in 1024 frames at 48000 Hz give 468.75 Hz.
    return frames == 0 ? 0.0 : static_cast<double>(rises) * m_ring.sampleRate() / frames;
}

std::vector<float> ListeningOutput::firstChannel() const
{
    std::lock_guard lock(m_mutex);
    const auto channels = static_cast<std::size_t>(m_ring.channels());
    std::vector<float> samples(m_buffer.size() / channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = m_buffer[i * channels];
    return samples;
}

double ListenedDevice::listen(double seconds)
{
    constexpr std::size_t kPeriod = 1024;
    const int rate = output().sampleRate();
    // Rounds down to whole periods: 1 s at 48000 Hz is 46 periods, and less than one period takes
    // nothing.
    const auto periods = static_cast<int>(seconds * rate / kPeriod);
    double energy = 0;
    for (int i = 0; i < periods; ++i) {
        energy += output().listen(kPeriod);
        std::this_thread::sleep_for(std::chrono::microseconds(kPeriod * 1'000'000 / rate));
    }
    return energy;
}

AudioOutput::Opener listeningOutputFor(ListenedDevice& listened)
{
    // A promise cannot be copied; sharing it lets the opener be copied.
    auto made = std::make_shared<std::promise<ListeningOutput*>>();
    listened.opened = made->get_future().share();
    return [made](AudioRing& ring, PlaybackClock& clock) {
        auto output = std::make_unique<ListeningOutput>(ring, clock);
        // Can be set once, so the opener serves a single output. The pointer does not own it and
        // is valid only while the output lives.
        made->set_value(output.get());
        return output;
    };
}

ListenedDevice openListenedOrFail(const std::filesystem::path& path, DeviceListener& listener)
{
    ListenedDevice listened;
    auto opened = Engine::open(path, listener, listeningOutputFor(listened));
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        // ADD_FAILURE() does not end the test, so callers must check |device| first: output() has
        // no valid future here.
        return {};
    }
    listened.device = std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
    return listened;
}

std::unique_ptr<MediaDevice> openOrFail(const std::filesystem::path& path, DeviceListener& listener)
{
    auto opened = Engine::open(path, listener, DeviceOptions{.silentAudio = true});
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
}

void settle(MediaDevice& device)
{
    // The reference cast throws std::bad_cast when |device| is not an Engine.
    EXPECT_TRUE(dynamic_cast<Engine&>(device).waitForCommands(std::chrono::seconds(60)));
}

bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition runs on the calling thread, at least once, and before the deadline is looked
    // at.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::uint64_t framesDecoded(const MediaDevice& device)
{
    return dynamic_cast<const Engine&>(device).framesDecoded();
}

} // namespace tarnview::media::test
