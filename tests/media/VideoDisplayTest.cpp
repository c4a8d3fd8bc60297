#include "MediaPlayerFixture.h"
#include "TestClips.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QScreen>

namespace tarnview::media::test {
namespace {

// A video played into a display control on a real X server: the pixels on the
// screen show it at its natural size, then stretched to a larger DisplayRect.
class VideoDisplayTest : public MediaPlayerFixture {
protected:
    VideoDisplayTest()
    {
        player->setDeviceFactory(DeviceFactory::standard({.silentAudio = true}));
        form.SetClientWidth(700);
        form.SetClientHeight(560);
        panel->SetBounds(0, 0, 680, 500);
        form.Show();
    }

    // What the X server shows of a display control.
    QImage screenPixels(const TWinControl* display = nullptr) const
    {
        display = display ? display : panel;
        const QPoint origin = display->Widget()->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), display->Width(), display->Height())
            .toImage();
    }

    // Waits until the screen shows colour at each of the places.
    bool screenShows(std::initializer_list<std::pair<QPoint, QColor>> places,
                     const TWinControl* display = nullptr)
    {
        return waitUntil([&] {
            const QImage pixels = screenPixels(display);
            for (const auto& [place, colour] : places) {
                if (!looksLike(pixels, place.x(), place.y(), colour))
                    return false;
            }
            return true;
        });
    }

    TestClips clips;
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

TEST_F(VideoDisplayTest, PlaysAtNaturalSizeThenStretchedToDisplayRect)
{
    player->SetDisplay(panel);
    open(clips.quadrantVideo().string());
    auto* surface = panel->Widget()->findChild<QWidget*>();
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(qobject_cast<QOpenGLWidget*>(surface), nullptr) << "X has GLX: the GPU path draws";

    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Position() >= 200; }));
    player->Pause();
    ASSERT_LT(player->Position(), 1'000) << "still in the red and blue second";

    // Natural size: 320x240 at the top-left corner, the control's own
    // background beyond it.
    EXPECT_TRUE(screenShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}));
    const QImage natural = screenPixels();
    EXPECT_FALSE(looksLike(natural, 400, 120, kBlue)) << "the video reaches past 320 pixels";
    EXPECT_FALSE(looksLike(natural, 240, 300, kBlue)) << "the video reaches past 240 lines";

    // Stretched to 640x480 without regard to aspect: the halves meet at 320.
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_TRUE(screenShows(
        {{{300, 240}, kRed}, {{340, 240}, kBlue}, {{20, 460}, kRed}, {{620, 460}, kBlue}}));

    // Another window means another GL context: the video moves there and back.
    TForm other;
    auto* otherPanel = new TPanel(&other);
    other.SetClientWidth(400);
    other.SetClientHeight(300);
    otherPanel->SetBounds(0, 0, 400, 300);
    other.Show();
    player->SetDisplay(otherPanel);
    EXPECT_TRUE(screenShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}, otherPanel));
    other.SetVisible(false);
    player->SetDisplay(panel);
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_TRUE(screenShows({{{20, 460}, kRed}, {{620, 460}, kBlue}}));

    // Played to the end, the last frame stays on the screen; a seek shows
    // the frame at its target.
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Mode() == mpStopped; }));
    EXPECT_TRUE(screenShows({{{100, 100}, kLime}, {{600, 400}, kYellow}}));
    player->SetPosition(500);
    EXPECT_TRUE(screenShows({{{100, 100}, kRed}, {{600, 400}, kBlue}}));
}

// Packed RGB pictures take the libswscale path into the GL texture.
TEST_F(VideoDisplayTest, DrawsPicturesThatAreNotPlanarYuv)
{
    player->SetDisplay(panel);
    open(clips.quadrantVideoInRgb().string());
    EXPECT_TRUE(screenShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}));
    player->SetPosition(1'500);
    EXPECT_TRUE(screenShows({{{80, 120}, kLime}, {{240, 120}, kYellow}}));
}

} // namespace
} // namespace tarnview::media::test
