/*
 * Plays real clips through the media control and checks length, position, modes, notices and the
 * pixels drawn. The clips are made once for the suite, while each test gets a fresh control whose
 * scripted devices are swapped for the standard factory before anything is opened. Playback runs
 * in real time here, so tests wait for a condition and allow one frame of slack instead of
 * expecting exact times.
 */
#include "MediaPlayerFixture.h"
#include "TestClips.h"

#include "rtl/Exception.h"

#include <QThread>

namespace tarnview::media::test {
namespace {

// The media control over the real FFmpeg engine, with a silent audio output.
class MediaPlayerEngineTest : public MediaPlayerFixture {
protected:
    static void SetUpTestSuite()
    {
        clips = new TestClips;
        video = clips->quadrantVideo();
        sound = clips->tone();
    }
    static void TearDownTestSuite() { delete clips; }

    // The base constructor has already installed the scripted factory and the notice recorder;
    // only the factory is replaced, so notices are still collected.
    MediaPlayerEngineTest()
    {
        player->setDeviceFactory(DeviceFactory::standard({.silentAudio = true}));
    }

    void openFile(const std::filesystem::path& path) { open(path.string()); }

    // Gives a null image while the panel has no child widget, which is the case until a surface is
    // attached.
    QImage surfacePicture() const
    {
        auto* surface = panel->Widget()->findChild<QWidget*>();
        return surface ? surface->grab().toImage() : QImage();
    }

    static inline TestClips* clips = nullptr;
    static inline std::filesystem::path video;
    static inline std::filesystem::path sound;
};

// Slack for times read back: a length of 2000 passes from 1960 to 2040.
constexpr int kFrameMs = 40;

TEST_F(MediaPlayerEngineTest, OpensAVideoWithItsLengthFramesAndSize)
{
    player->SetDisplay(panel);
    openFile(video);
    EXPECT_NEAR(player->Length(), 2'000, kFrameMs);
    EXPECT_EQ(player->Frames(), player->Length() / 10);
    EXPECT_EQ(player->Capabilities(), (TMPDevCapsSet{mpCanPlay, mpCanStep, mpUsesWindows}));
    EXPECT_EQ(player->DisplayRect(), (TRect{0, 0, 320, 240}));
    EXPECT_EQ(player->Mode(), mpStopped);
    EXPECT_EQ(player->Position(), 0);
}

TEST_F(MediaPlayerEngineTest, PlayingToTheEndGivesOneNoticeAndStopsThere)
{
    openFile(video);
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices, std::vector{nvSuccessful});
    EXPECT_EQ(modesAtNotice, std::vector{mpStopped});
    EXPECT_NEAR(player->Position(), player->Length(), kFrameMs);

    // From the end, Play starts again at the beginning.
    player->Play();
    EXPECT_EQ(player->Mode(), mpPlaying);
    // Below half of the 2000 ms clip, so the position cannot be the old end.
    EXPECT_LT(player->Position(), 1'000);
    player->Stop();
    deliverPostedEvents();
    // The second Play is cut short by Stop, hence the abort after the first success.
    EXPECT_EQ(notices, (std::vector{nvSuccessful, nvAborted}));
}

TEST_F(MediaPlayerEngineTest, PauseKeepsThePlaceAndResumePlaysOnToTheEnd)
{
    openFile(video);
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Position() >= 400; }));
    player->Pause();
    EXPECT_EQ(player->Mode(), mpPaused);
    const int place = player->Position();
    // Long enough for five frames, so a clock still running would show in the position.
    QThread::msleep(200);
    deliverPostedEvents();
    EXPECT_EQ(player->Position(), place);

    player->Pause();
    EXPECT_EQ(player->Mode(), mpPlaying);
    // The pause aborts the first Play, and the resuming Pause asks for a notice of its own that
    // the end completes.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices, (std::vector{nvAborted, nvSuccessful}));
    EXPECT_EQ(player->Mode(), mpStopped);
}

TEST_F(MediaPlayerEngineTest, TheSurfaceShowsTheFrameAtTheTargetStretchedToDisplayRect)
{
    player->SetDisplay(panel);
    openFile(video);
    QImage picture;
    // The null check comes first because there may be no picture yet; x = 80 lies in the left half
    // and x = 240 in the right.
    ASSERT_TRUE(waitUntil([&] {
        picture = surfacePicture();
        return !picture.isNull() && looksLike(picture, 80, 120, Qt::red);
    }));
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_TRUE(looksLike(picture, 240, 120, Qt::blue));

    player->SetPosition(1'500);
    ASSERT_TRUE(waitUntil([&] {
        picture = surfacePicture();
        return looksLike(picture, 80, 120, QColor(0, 255, 0));
    }));
    EXPECT_TRUE(looksLike(picture, 240, 120, Qt::yellow));

    player->SetDisplayRect({0, 0, 640, 480});
    // Read without waiting, so the frame already shown must be redrawn at the new size. At double
    // width the colours meet at x = 320, between the two points probed; unstretched, both would
    // lie right of the middle.
    picture = surfacePicture();
    EXPECT_EQ(picture.size(), QSize(640, 480));
    EXPECT_TRUE(looksLike(picture, 300, 400, QColor(0, 255, 0)));
    EXPECT_TRUE(looksLike(picture, 340, 20, Qt::yellow));
}

TEST_F(MediaPlayerEngineTest, SoundHasNoVideoToDrawOrStep)
{
    player->SetDisplay(panel);
    openFile(sound);
    EXPECT_NEAR(player->Length(), 1'000, kFrameMs);
    EXPECT_EQ(player->Capabilities(), TMPDevCapsSet{mpCanPlay});
    EXPECT_EQ(player->DisplayRect(), TRect{});
    player->SetPosition(300);
    player->Step();
    // Step has to leave the sought position alone when there is no video.
    EXPECT_EQ(player->Position(), 300);
    EXPECT_EQ(panel->Widget()->findChild<QWidget*>(), nullptr);
}

TEST_F(MediaPlayerEngineTest, AFileThatCannotPlayRaisesTheDeviceText)
{
    const std::string missing = video.parent_path() / "missing.avi";
    try {
        open(missing);
        ADD_FAILURE() << "Open raised nothing";
    } catch (const Exception& e) {
        // rfind from position 0 tests for a prefix: the message starts with the path, and the
        // reason after it is left open.
        EXPECT_EQ(e.Message().rfind(missing + ": ", 0), 0u) << e.Message();
    }
    EXPECT_EQ(player->Mode(), mpNotReady);
}

} // namespace
} // namespace tarnview::media::test
