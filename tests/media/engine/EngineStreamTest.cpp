#include "EngineTestSupport.h"
#include "StreamServer.h"
#include "TestMedia.h"
#include "media/engine/OpenEngine.h"

#include <fstream>
#include <future>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 4 s at 25 fps with sound, a keyframe a second, the index first as servers
// publish MP4; and the same cut into an HLS playlist of 1 s segments.
std::string servedClip()
{
    return makeMedia("served.mp4",
                     {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-f",
                      "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v", "libx264", "-g", "25",
                      "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-movflags", "+faststart"})
        .filename()
        .string();
}

std::string servedPlaylist()
{
    return makeMedia("served.m3u8", {"-f",        "lavfi",
                                     "-i",        "testsrc2=size=320x240:rate=25:duration=4",
                                     "-f",        "lavfi",
                                     "-i",        "sine=frequency=440:duration=4",
                                     "-c:v",      "libx264",
                                     "-g",        "25",
                                     "-pix_fmt",  "yuv420p",
                                     "-c:a",      "aac",
                                     "-shortest", "-f",
                                     "hls",       "-hls_time",
                                     "1",         "-hls_list_size",
                                     "0",         "-hls_playlist_type",
                                     "vod"})
        .filename()
        .string();
}

// A byte well inside the served clip, past what opening reads: playing gets
// there after two seconds or so.
std::string midClip()
{
    return std::to_string(std::filesystem::file_size(mediaFolder() / servedClip()) * 3 / 4);
}

class EngineStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.running()); }

    std::unique_ptr<MediaDevice> open(const std::string& path)
    {
        auto device = openOrFail(m_server.address(path), m_listener);
        if (device)
            device->setVideoSink(&m_sink);
        return device;
    }

    StreamServer m_server;
    RecordingListener m_listener;
    RecordingSink m_sink;
};

TEST_F(EngineStreamTest, PlaysAndSeeksExactlyThroughRangeRequests)
{
    // Forward and back, across keyframes and, for HLS, segments. The HLS
    // pictures start a little after its sound, so their times are off the
    // 40 ms grid: each seek shows the last picture at or before its target.
    const Milliseconds seeks[] = {1530ms, 3010ms, 250ms, 2990ms, 1000ms};
    for (const std::string& path : {"files/" + servedClip(), "files/" + servedPlaylist()}) {
        SCOPED_TRACE(path);
        auto device = open(path);
        ASSERT_TRUE(device);
        EXPECT_NEAR(device->length().count(), 4000, kFrame.count());
        EXPECT_EQ(device->naturalSize(), (VideoSize{320, 240}));
        for (const Milliseconds target : seeks) {
            device->seek(target);
            settle(*device);
            const Microseconds shown{m_sink.shownTime()};
            EXPECT_LE(shown, target) << target.count() << " ms";
            EXPECT_GT(shown + kFrame, target) << target.count() << " ms";
        }
        const int endsBefore = m_listener.ends();
        device->seek(3500ms);
        device->play();
        ASSERT_TRUE(m_listener.waitForEnds(endsBefore + 1));
        EXPECT_EQ(device->position(), device->length());
        device->setVideoSink(nullptr);
    }
    EXPECT_TRUE(m_listener.failures().empty());
}

TEST_F(EngineStreamTest, AShortDropIsBridgedAndAServerGoneForGoodIsReported)
{
    auto dropped = open("drop/" + midClip() + "/" + servedClip());
    ASSERT_TRUE(dropped);
    dropped->play();
    ASSERT_TRUE(m_listener.waitForEnds(1));
    EXPECT_TRUE(m_listener.failures().empty());
    dropped->setVideoSink(nullptr);

    auto gone = open("gone/" + midClip() + "/" + servedClip());
    ASSERT_TRUE(gone);
    gone->play();
    ASSERT_TRUE(m_listener.waitForFailures(1));
    const MediaError failure = m_listener.failures().front();
    EXPECT_EQ(failure.kind, MediaErrorKind::NetworkFailure);
    EXPECT_EQ(failure.text().rfind(m_server.address("gone/"), 0), 0u) << failure.text();
    EXPECT_NE(failure.reason.find("connection to the server is lost"), std::string::npos)
        << failure.text();
    EXPECT_EQ(m_listener.ends(), 1);
    gone->setVideoSink(nullptr);
}

TEST_F(EngineStreamTest, ServersThatCannotServeGiveAClearError)
{
    const auto notMedia = mediaFolder() / "served-text.txt";
    std::ofstream(notMedia) << "this is a web page, not a film\n";
    struct Case {
        const char* name;
        std::string address;
        MediaErrorKind kind;
        std::string reason;
    };
    const Case cases[] = {
        {"a port nobody listens on",
         "http://127.0.0.1:" + std::to_string(StreamServer::closedPort()) + "/a.mp4",
         MediaErrorKind::NetworkFailure, "the server refuses the connection"},
        {"a name that does not resolve", "http://tarnview-test.invalid/a.mp4",
         MediaErrorKind::NetworkFailure, "the server's name is not known"},
        {"a file the server does not have", m_server.address("files/none.mp4"),
         MediaErrorKind::NetworkFailure, "the server refuses it (server returned 404 Not Found)"},
        {"a page that is no media", m_server.address("files/served-text.txt"),
         MediaErrorKind::UnknownFormat, "is not a media file this player knows"},
        // Each silence of 5 s is a dropped connection taken up again, and
        // opening gives up as a whole after 15 s.
        {"a server that falls silent while opening", m_server.address("stall/100/" + servedClip()),
         MediaErrorKind::NetworkFailure,
         "the server took longer than 15 s to send the start of the media"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = Clock::now();
        const auto opened = Engine::open(c.address, m_listener, DeviceOptions{.silentAudio = true});
        EXPECT_LT(Clock::now() - started, 18s);
        ASSERT_TRUE(std::holds_alternative<MediaError>(opened));
        const MediaError& error = std::get<MediaError>(opened);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.text(), c.address + ": " + c.reason);
    }
}

TEST_F(EngineStreamTest, PlayingWaitsWithTheClockHeldWhileTheReadAheadRefills)
{
    // Sent at twice the speed it plays, the clip's middle comes at about 1 s,
    // two seconds of it ahead; the server then stops for 3 s, and playing
    // runs out of it at about 2 s.
    const auto size = std::filesystem::file_size(mediaFolder() / servedClip());
    auto device = open("pause/" + std::to_string(size / 2) + "/3000/" + servedClip() +
                       "?rate=" + std::to_string(size / 2));
    ASSERT_TRUE(device);
    device->play();
    // Past the wait for the first second's read-ahead, to the one in the middle.
    const auto deadline = Clock::now() + 60s;
    while (device->position() < 1000ms && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(m_listener.waitForBufferingWait(300ms));
    const Milliseconds waitingAt = device->position();
    ASSERT_TRUE(m_listener.waitForBufferingEnd());
    const Milliseconds waitedAt = device->position();
    ASSERT_TRUE(m_listener.waitForEnds(1));
    EXPECT_TRUE(m_listener.failures().empty());

    // The long wait: its figures rise to 100, and the clock stood still
    // meanwhile (the place the wait ended at is where it stood), so that
    // nothing of the clip was skipped.
    const auto reports = m_listener.buffering();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().percent, 100);
    Clock::duration longest{};
    std::size_t begin = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (reports[i].percent != 100)
            continue;
        for (std::size_t j = begin + 1; j < i; ++j)
            EXPECT_LT(reports[j - 1].percent, reports[j].percent);
        longest = std::max(longest, reports[i].at - reports[begin].at);
        begin = i + 1;
    }
    EXPECT_GT(longest, 1s) << reports.size() << " reports";
    EXPECT_GT(waitingAt, 1000ms);
    EXPECT_LT(waitingAt, 3000ms);
    EXPECT_LT(waitedAt - waitingAt, 200ms);
}

TEST_F(EngineStreamTest, ClosesAtOnceWhileTheServerIsSilent)
{
    auto device = open("stall/" + midClip() + "/" + servedClip());
    ASSERT_TRUE(device);
    device->play();
    // Playing has used up what came and waits on a read that gets nothing.
    ASSERT_TRUE(m_listener.waitForBufferingWait(1s));
    device->setVideoSink(nullptr);
    const auto closing = Clock::now();
    device.reset();
    const auto took = std::chrono::duration_cast<Milliseconds>(Clock::now() - closing);
    RecordProperty("close_ms", static_cast<int>(took.count()));
    EXPECT_LT(took, 500ms);
}

TEST_F(EngineStreamTest, AnOpenGivenUpStopsWaitingForASilentServer)
{
    // Whoever waits for the open (the window) gives it up; without that the
    // open would wait its full limit for a server that never answers.
    const OpenBreak breakOff;
    auto opening = std::async(std::launch::async, [&] {
        return openEngine(m_server.address("silent/" + servedClip()), m_listener,
                          {.silentAudio = true}, breakOff);
    });
    ASSERT_EQ(opening.wait_for(300ms), std::future_status::timeout)
        << "the open did not wait for the silent server";
    const auto givenUp = Clock::now();
    breakOff.breakOff();
    ASSERT_EQ(opening.wait_for(10s), std::future_status::ready);
    const auto took = std::chrono::duration_cast<Milliseconds>(Clock::now() - givenUp);
    RecordProperty("given_up_ms", static_cast<int>(took.count()));
    EXPECT_LT(took, 500ms);
    const auto outcome = opening.get();
    EXPECT_TRUE(std::holds_alternative<MediaError>(outcome));
}

} // namespace
} // namespace tarnview::media::test
