// Closing never waits for decoding or input: whatever the command thread or
// the workers are in (a long decoding, a sound output that does not open, a
// read from a server that stopped answering), the engine is gone within the
// player's limit from Close to the end of the process.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The player's goal from Close to the process's end, taken whole as the
// engine's bound: its own part is a picture's decoding (the command thread
// looks between pictures), libavformat's poll of the interrupt (100 ms in a
// network wait), a moment's wait for an output still opening (150 ms) and
// the joining of threads that finish a picture, tens of milliseconds on a
// loaded two-core machine under ASan. ThreadSanitizer runs the decoders five
// to fifteen times slower: there the bound only tells that nothing is waited
// for without end.
#if defined(__SANITIZE_THREAD__)
constexpr auto kCloseLimit = 1500ms;
#else
constexpr auto kCloseLimit = 500ms;
#endif

SteadyClock::duration timeToClose(std::unique_ptr<MediaDevice>& device)
{
    const auto start = SteadyClock::now();
    device.reset();
    return SteadyClock::now() - start;
}

struct DecodingCase {
    const char* name;
    std::filesystem::path (*clip)();
    // Brings the device to where the command that decodes at length starts.
    void (*prepare)(MediaDevice& device, RecordingSink& sink);
    void (*command)(MediaDevice& device);
};

void nothing(MediaDevice&, RecordingSink&) {}

// Played a little from 9 s: the frames kept for steps back are gone, and one
// step back decodes everything from the keyframe at 0 s.
void playedNearTheEnd(MediaDevice& device, RecordingSink& sink)
{
    device.seek(9000ms);
    settle(device);
    device.play();
    ASSERT_TRUE(waitUntil([&] { return sink.shownTime() > 9'000'000; }));
    device.halt();
    settle(device);
}

void seekedNearTheEnd(MediaDevice& device, RecordingSink&)
{
    device.seek(9000ms);
    settle(device);
}

const DecodingCase kDecodingCases[] = {
    {"a long step", longGroupOfPictures, nothing, [](MediaDevice& d) { d.step(240); }},
    {"a step back", longGroupOfPictures, playedNearTheEnd, [](MediaDevice& d) { d.step(-1); }},
    {"a seek", longGroupOfPictures, nothing, [](MediaDevice& d) { d.seek(9990ms); }},
    {"an audio-track switch", longGroupOfPicturesWithTwoSoundTracks, seekedNearTheEnd,
     [](MediaDevice& d) { d.selectAudioTrack(1); }},
};

TEST(EngineCloseTest, CloseCutsALongDecodingShort)
{
    for (const DecodingCase& c : kDecodingCases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(c.clip(), listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        c.prepare(*device, sink);
        const std::uint64_t before = framesDecoded(*device);
        c.command(*device);
        // A few pictures in: the rest would take a second or more.
        ASSERT_TRUE(waitUntil([&] { return framesDecoded(*device) - before >= 3; }));
        EXPECT_LT(timeToClose(device), kCloseLimit);
        EXPECT_TRUE(listener.failures().empty());
    }
}

// An opener that keeps the device waiting, like a sound server that does not
// answer, until the test lets it go; it then makes no output.
class StuckOpener {
public:
    AudioOutput::Opener opener()
    {
        return [state = m_state](AudioRing&, PlaybackClock&) -> std::unique_ptr<AudioOutput> {
            std::unique_lock lock(state->mutex);
            state->entered = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, 60s, [&] { return state->released; });
            return nullptr;
        };
    }
    bool waitUntilEntered()
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, 60s, [&] { return m_state->entered; });
    }
    ~StuckOpener()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

std::unique_ptr<MediaDevice> openWith(const std::filesystem::path& path, DeviceListener& listener,
                                      const AudioOutput::Opener& opener)
{
    auto opened = Engine::open(path, listener, opener);
    if (auto* error = std::get_if<MediaError>(&opened)) {
        ADD_FAILURE() << "cannot open: " << error->text();
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<MediaDevice>>(opened));
}

TEST(EngineCloseTest, CloseDoesNotWaitForASoundOutputThatNeverOpens)
{
    for (const bool played : {true, false}) {
        SCOPED_TRACE(played ? "play waits for it" : "never played");
        StuckOpener stuck;
        RecordingListener listener;
        auto device = openWith(videoWithSound(1.0), listener, stuck.opener());
        ASSERT_TRUE(device);
        ASSERT_TRUE(stuck.waitUntilEntered());
        if (played)
            device->play();
        EXPECT_LT(timeToClose(device), kCloseLimit);
    }
}

TEST(EngineCloseTest, ASoundOutputThatNeverOpensGivesWayToSilence)
{
    StuckOpener stuck;
    RecordingListener listener;
    auto device = openWith(soundOnly(1.0), listener, stuck.opener());
    ASSERT_TRUE(device);
    device->seek(500ms);
    testing::internal::CaptureStderr();
    device->play();
    const bool ended = listener.waitForEnds(1);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(device->position(), 1000ms);
    EXPECT_TRUE(listener.failures().empty());
    EXPECT_EQ(said, "tarnview: the sound output did not open within 2 s: "
                    "playing on without sound\n");
}

// Serves the first bytes of a file to one client on the loopback address,
// then sends nothing more and keeps the connection open, like a server that
// stopped answering; it lets go when destroyed, or after a minute.
class StallingServer {
public:
    StallingServer(const std::filesystem::path& file, double servedFraction)
    {
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), {});
        m_bytes.resize(
            static_cast<std::size_t>(static_cast<double>(m_bytes.size()) * servedFraction));
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no server on the loopback address";
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~StallingServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        shutdown(m_listener, SHUT_RDWR);
        if (const int client = m_client.load(); client >= 0)
            shutdown(client, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_client >= 0)
            close(m_client);
        if (m_listener >= 0)
            close(m_listener);
    }

    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }
    // The client's side holds every byte served: its reads then wait.
    bool allTaken() const
    {
        int unacknowledged = 0;
        return m_served && ioctl(m_client, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    }

private:
    void serve()
    {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        m_client = client;
        for (std::size_t sent = 0; sent < m_bytes.size();) {
            const ssize_t written =
                send(client, m_bytes.data() + sent, m_bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                return;
            sent += static_cast<std::size_t>(written);
        }
        m_served = true;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 60s, [&] { return m_stopped; });
    }

    std::vector<char> m_bytes;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_client = -1;
    std::atomic<bool> m_served = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false; // guarded by m_mutex
    std::thread m_thread;
};

// Media read from a TCP connection through libavformat's own network
// protocol, polling the interrupt of the file opened on it as it waits, as
// the input of a file opened from a URL does.
class NetworkInput {
public:
    explicit NetworkInput(const std::string& url)
    {
        const AVIOInterruptCB interrupt{&NetworkInput::poll, this};
        if (avio_open2(&m_connection, url.c_str(), AVIO_FLAG_READ, &interrupt, nullptr) < 0)
            ADD_FAILURE() << "cannot connect to " << url;
    }
    ~NetworkInput() { avio_closep(&m_connection); }

    IoContextPtr input()
    {
        constexpr int kBufferSize = 32 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        return IoContextPtr(avio_alloc_context(buffer, kBufferSize, 0, this, &NetworkInput::read,
                                               nullptr, nullptr));
    }
    // From now on the connection's waits break off with |interrupt|.
    void pollFrom(InputInterrupt& interrupt) { m_interrupt = &interrupt; }
    bool connected() const { return m_connection != nullptr; }

private:
    static int poll(void* self)
    {
        const InputInterrupt* interrupt = static_cast<NetworkInput*>(self)->m_interrupt.load();
        return interrupt && interrupt->tripped() ? 1 : 0;
    }
    static int read(void* self, std::uint8_t* buffer, int size)
    {
        return avio_read_partial(static_cast<NetworkInput*>(self)->m_connection, buffer, size);
    }

    AVIOContext* m_connection = nullptr;
    std::atomic<InputInterrupt*> m_interrupt = nullptr;
};

// Ten seconds of Matroska, whose first quarter opens and plays.
std::filesystem::path streamedClip()
{
    return makeMedia("streamed.mkv",
                     {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f",
                      "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-g",
                      "25", "-c:a", "aac"});
}

struct StalledReadCase {
    const char* name;
    // Sets off a read past what the server sent (the first 2.5 s or so).
    void (*reach)(MediaDevice& device);
};

const StalledReadCase kStalledReadCases[] = {
    {"positioning reads", [](MediaDevice& d) { d.seek(9000ms); }},
    // The demuxer thread reads a second ahead of the place.
    {"playing reads ahead",
     [](MediaDevice& d) {
         d.play();
         ASSERT_TRUE(waitUntil([&] { return d.position() >= 2000ms; }));
     }},
};

TEST(EngineCloseTest, CloseBreaksOffAReadFromAServerThatStoppedAnswering)
{
    for (const StalledReadCase& c : kStalledReadCases) {
        SCOPED_TRACE(c.name);
        StallingServer server(streamedClip(), 0.25);
        NetworkInput network(server.url());
        ASSERT_TRUE(network.connected());
        auto file = MediaFile::open("streamed.mkv", network.input());
        auto* opened = std::get_if<MediaFile>(&file);
        ASSERT_TRUE(opened) << std::get<MediaError>(file).text();
        network.pollFrom(opened->interrupt());
        RecordingListener listener;
        auto engine = Engine::open("streamed.mkv", std::move(*opened), listener,
                                   ClockedPlayback::outputFor({.silentAudio = true}));
        auto* device = std::get_if<std::unique_ptr<MediaDevice>>(&engine);
        ASSERT_TRUE(device);
        c.reach(**device);
        ASSERT_TRUE(waitUntil([&] { return server.allTaken(); }));
        EXPECT_LT(timeToClose(*device), kCloseLimit);
        // A read broken off is neither damage nor the end.
        EXPECT_TRUE(listener.failures().empty());
        EXPECT_EQ(listener.ends(), 0);
    }
}

} // namespace
} // namespace tarnview::media::test
