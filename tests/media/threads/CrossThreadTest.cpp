#include "ScriptedDevice.h"
#include "TestPictures.h"
#include "media/GuiCallQueue.h"
#include "media/OpenWorker.h"
#include "media/PreviewEngine.h"
#include "media/device/VideoFrame.h"
#include "media/video/FrameMailbox.h"
#include "media/video/PictureScaler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

constexpr int kDeviceThreads = 4;

// Runs the event loop until |condition| holds; false after a generous while.
bool processEventsUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs body(thread index) on kDeviceThreads threads at once while the test's
// thread, the GUI thread, runs its event loop and guiStep, until all are done.
void onDeviceThreads(
    const std::function<void(int)>& body, const std::function<void()>& guiStep = [] {})
{
    std::atomic<int> done{0};
    std::vector<std::jthread> threads;
    for (int index = 0; index < kDeviceThreads; ++index)
        threads.emplace_back([&, index] {
            body(index);
            ++done;
        });
    EXPECT_TRUE(processEventsUntil([&] {
        guiStep();
        return done.load() == kDeviceThreads;
    }));
}

// A small picture of its own: the tests tell pictures apart by address.
std::shared_ptr<const VideoFrame> newFrame()
{
    return makeQuadrantFrame({.size = {64, 48}});
}

TEST(CrossThread, CallsPostedFromDeviceThreadsRunOnTheGuiThreadOnceAndInOrder)
{
    constexpr int kCalls = 300;
    GuiCallQueue queue;
    const auto guiThread = std::this_thread::get_id();
    std::vector<std::vector<int>> ran(kDeviceThreads); // GUI thread only
    int ranCount = 0;
    bool allOnGuiThread = true;
    onDeviceThreads([&](int thread) {
        for (int call = 0; call < kCalls; ++call) {
            // Made here, read there: the queue must hand it over.
            auto payload = std::make_unique<int>(call);
            queue.post([&, thread, payload = std::shared_ptr<int>(std::move(payload))] {
                ran[thread].push_back(*payload);
                ++ranCount;
                allOnGuiThread &= std::this_thread::get_id() == guiThread;
            });
        }
    });
    ASSERT_TRUE(processEventsUntil([&] { return ranCount == kDeviceThreads * kCalls; }));
    std::vector<int> inOrder(kCalls);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    for (const auto& calls : ran)
        EXPECT_EQ(calls, inOrder);
    EXPECT_TRUE(allOnGuiThread);
}

TEST(CrossThread, CallsWaitingWhenTheQueueGoesAreDropped)
{
    std::vector<int> ran;
    auto queue = std::make_unique<GuiCallQueue>();
    queue->post([&] { ran.push_back(1); });
    queue.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran.empty());

    // ...also when a call destroys the queue that runs it.
    queue = std::make_unique<GuiCallQueue>();
    queue->post([&] {
        ran.push_back(2);
        queue.reset();
    });
    queue->post([&] { ran.push_back(3); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, std::vector{2});
}

// Takes the mailbox's picture whenever it says one has arrived, as a surface.
class TakingReceiver final : public QObject {
public:
    explicit TakingReceiver(FrameMailbox& mailbox) : m_mailbox(mailbox) {}
    std::shared_ptr<const VideoFrame> taken;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != FrameMailbox::kFrameArrived)
            return QObject::event(event);
        taken = m_mailbox.take();
        return true;
    }

private:
    FrameMailbox& m_mailbox;
};

TEST(CrossThread, TheMailboxHandsTheLastPictureToTheGuiThread)
{
    constexpr int kFrames = 200;
    FrameMailbox mailbox;
    TakingReceiver receiver(mailbox);
    mailbox.setReceiver(&receiver);
    std::atomic<int> shown{0};
    onDeviceThreads([&](int) {
        for (int frame = 0; frame < kFrames; ++frame) {
            mailbox.showFrame(newFrame());
            (void)mailbox.pictureOnScreen();
            ++shown;
        }
    });
    // The device threads are done: one last picture, from the test's thread.
    const auto last = newFrame();
    mailbox.showFrame(last);
    ASSERT_TRUE(processEventsUntil([&] { return receiver.taken == last; }));
    EXPECT_TRUE(mailbox.pictureOnScreen());
    EXPECT_EQ(shown.load(), kDeviceThreads * kFrames);

    // Switched to a forwarder while devices show: each picture goes on once
    // it is there, the one waiting first.
    std::atomic<int> forwarded{0};
    mailbox.setReceiver(nullptr);
    bool forwarding = false;
    onDeviceThreads(
        [&](int) {
            for (int frame = 0; frame < kFrames; ++frame) {
                mailbox.showFrame(newFrame());
                (void)mailbox.pictureOnScreen();
            }
        },
        [&] {
            if (!std::exchange(forwarding, true))
                mailbox.setForwarder([&](std::shared_ptr<const VideoFrame>) { ++forwarded; },
                                     [] { return true; });
        });
    EXPECT_GE(forwarded.load(), 1);
    EXPECT_LE(forwarded.load(), kDeviceThreads * kFrames + 1);
    mailbox.setForwarder({});
    mailbox.clear();
}

TEST(CrossThread, TheScalerDrawsTheLatestRequestWhateverThreadsAsk)
{
    constexpr int kRequests = 50;
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
                         [&] { ++ready; });
    onDeviceThreads(
        [&](int thread) {
            for (int request = 0; request < kRequests; ++request) {
                const auto frame = newFrame();
                switch ((thread + request) % 3) {
                case 0:
                    scaler.request(frame, QSize(32 + request, 24 + thread));
                    break;
                case 1:
                    scaler.requestFrame(frame);
                    break;
                default:
                    scaler.requestSize(QSize(16 + thread, 12 + request));
                    break;
                }
                (void)scaler.latestDrawn();
            }
        },
        [&] {
            scaler.withPicture([](const PictureScaler::Picture& picture) {
                (void)picture.image.copy(); // as a paint copies it
            });
        });
    // Alone again: the last request wins.
    const auto last = newFrame();
    scaler.request(last, QSize(40, 30));
    std::shared_ptr<const VideoFrame> drawn;
    QSize drawnSize;
    ASSERT_TRUE(processEventsUntil([&] {
        scaler.withPicture([&](const PictureScaler::Picture& picture) {
            drawn = picture.frame;
            drawnSize = picture.image.size();
        });
        return drawn == last && drawnSize == QSize(40, 30);
    }));
    EXPECT_TRUE(scaler.latestDrawn());
}

// Reports as a media control's listener gets them, from whichever thread.
class RecordingListener final : public DeviceListener {
public:
    void deviceReachedEnd() override { record(-1); }
    void deviceFailed(MediaError) override { record(-2); }
    void deviceBuffering(int percent) override { record(percent); }
    std::vector<int> reports() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    void record(int report)
    {
        const std::lock_guard lock(m_mutex);
        m_reports.push_back(report);
    }
    mutable std::mutex m_mutex;
    std::vector<int> m_reports;
};

// Opens a scripted device on the open's thread once |go| is set, reporting
// 0 to 49 % read ahead on the way, then ending from its own thread.
DeviceFactory reportingWebFactory(std::shared_ptr<std::atomic<bool>> go)
{
    return DeviceFactory({{
        "web",
        [](DeviceFactory::Header) { return false; },
        {},
        [go](const std::filesystem::path&, DeviceListener& listener,
             OpenBreak) -> Result<std::unique_ptr<MediaDevice>> {
            while (!go->load())
                std::this_thread::sleep_for(1ms);
            auto device = std::make_unique<ScriptedDevice>(ScriptedMedia{}, listener);
            for (int percent = 0; percent < 50; ++percent)
                listener.deviceBuffering(percent);
            device->play();
            device->playToEnd();
            return std::unique_ptr<MediaDevice>(std::move(device));
        },
    }});
}

TEST(CrossThread, AnOpenOnItsThreadHandsOverItsDeviceAndItsReportsInOrder)
{
    const auto go = std::make_shared<std::atomic<bool>>(true);
    bool finished = false;
    OpenWorker worker(reportingWebFactory(go), "http://127.0.0.1:1/a.mkv",
                      [&] { finished = true; });
    ASSERT_TRUE(processEventsUntil([&] { return finished; }));
    RecordingListener listener;
    auto outcome = worker.take(listener);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MediaDevice>>(outcome));
    ASSERT_TRUE(processEventsUntil([&] { return listener.reports().size() == 51; }));
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    expected.push_back(-1); // the end, from the device's own thread
    EXPECT_EQ(listener.reports(), expected);
}

TEST(CrossThread, AnOpenGivenUpFinishesAloneAndReportsToNobody)
{
    const auto go = std::make_shared<std::atomic<bool>>(false);
    {
        DeviceFactory factory = reportingWebFactory(go);
        OpenWorker worker(factory, "http://127.0.0.1:1/a.mkv",
                          [] { ADD_FAILURE() << "a given-up open woke the GUI thread"; });
    }
    go->store(true);
    // The open's thread lets go of its copy of the factory once its device
    // has closed, its reports gone nowhere.
    EXPECT_TRUE(processEventsUntil([&] { return go.use_count() == 1; }));
}

// Records the pictures an engine's threads give it.
class RecordingSink final : public VideoSink {
public:
    void showFrame(std::shared_ptr<const VideoFrame> frame) override
    {
        const std::lock_guard lock(m_mutex);
        m_frame = std::move(frame);
    }
    std::shared_ptr<const VideoFrame> frame() const
    {
        const std::lock_guard lock(m_mutex);
        return m_frame;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const VideoFrame> m_frame;
};

// A short clip of a second per keyframe, made by a shell rather than
// QProcess, whose wait the thread checker cannot follow out of Qt's library.
QString makePreviewClip(const QTemporaryDir& folder)
{
    const QString clip = folder.filePath("clip.mp4");
    const std::string make = "ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                             "-c:v libx264 -g 25 '" +
                             clip.toStdString() + "'";
    EXPECT_EQ(std::system(make.c_str()), 0);
    return clip;
}

// Whether this process holds |path| open.
bool holdsOpen(const std::filesystem::path& path)
{
    const auto wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == wanted)
            return true;
    }
    return false;
}

TEST(CrossThread, ThePreviewEngineShowsTheLastPlaceAskedFromAnyThread)
{
    const QTemporaryDir folder;
    const QString clip = makePreviewClip(folder);
    RecordingSink sink;
    PreviewEngine preview(sink);
    preview.open(clip.toStdString());
    // Nothing is decoded before a place is asked for.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(sink.frame());
    onDeviceThreads([&](int index) {
        for (int place = 0; place < 2000; place += 97) {
            preview.show(Milliseconds{(place + 300 * index) % 2000});
            if (index == 0 && place % 500 == 0)
                preview.open(clip.toStdString()); // the same file opened again meanwhile
        }
    });
    preview.show(1500ms);
    // The frame on screen at 1.5 s began at 1.48 s.
    EXPECT_TRUE(processEventsUntil([&] {
        const auto frame = sink.frame();
        return frame && frame->time == 1480ms;
    }));
}

TEST(CrossThread, APreviewLeftAloneLetsGoOfItsFileAndOpensItAgainForTheNextPlace)
{
    const QTemporaryDir folder;
    const QString clip = makePreviewClip(folder);
    const std::filesystem::path path = clip.toStdString();
    RecordingSink sink;
    PreviewEngine preview(sink, 300ms);
    preview.open(path);
    const auto showsFrameAt = [&](Milliseconds time) {
        return processEventsUntil([&] {
            const auto frame = sink.frame();
            return frame && frame->time == time;
        });
    };
    preview.show(1500ms);
    ASSERT_TRUE(showsFrameAt(1480ms));
    EXPECT_TRUE(processEventsUntil([&] { return !holdsOpen(path); }));
    preview.show(1000ms);
    EXPECT_TRUE(showsFrameAt(1000ms));
}

} // namespace
} // namespace tarnview::media::test
