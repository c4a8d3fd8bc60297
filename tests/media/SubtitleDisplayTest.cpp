// Subtitles on the screen, through the media control and each video surface:
// at their place over the picture, at the size the picture is shown, only
// while their event lasts, and only while shown.

#include "MediaPlayerFixture.h"
#include "TestClips.h"
#include "VideoOutputName.h"
#include "media/video/VideoSurface.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace tarnview::media::test {
namespace {

// A line at the top ({\an8}) over [0.5, 1.2) s and one at the bottom (the
// default place) over [2.0, 2.5) s.
const char* const kSubRip = "1\n00:00:00,500 --> 00:00:01,200\n{\\an8}HIGH LINE\n\n"
                            "2\n00:00:02,000 --> 00:00:02,500\nLOW LINE\n";

// The smallest rectangle of what the X server shows of a widget that holds
// every bright pixel: the subtitles' white over the black film.
QRect brightArea(const QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    const QImage pixels =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height())
            .toImage();
    QRect area;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (qGray(pixels.pixel(x, y)) > 160)
                area |= QRect(x, y, 1, 1);
    return area;
}

class SubtitleDisplayTest : public MediaPlayerFixture,
                            public ::testing::WithParamInterface<VideoOutput> {
protected:
    SubtitleDisplayTest()
    {
        setenv("TARNVIEW_VIDEO_OUTPUT", GetParam() == VideoOutput::OpenGl ? "gl" : "raster", 1);
        player->setDeviceFactory(DeviceFactory::standard({.silentAudio = true}));
        form.SetClientWidth(700);
        form.SetClientHeight(560);
        panel->SetBounds(0, 0, 680, 500);
        // The control bar's white buttons away from the picture.
        player->SetBounds(0, 520, 261, 30);
        form.Show();
        player->SetDisplay(panel);
        open(clips.blackFilmWithSubRip(kSubRip).string());
    }
    ~SubtitleDisplayTest() override { unsetenv("TARNVIEW_VIDEO_OUTPUT"); }

    QWidget& surface() const { return *panel->Widget()->findChild<QWidget*>(); }

    // Waits until the bright pixels fill an area that |holds|; gives it.
    QRect waitForText(const std::function<bool(const QRect&)>& holds)
    {
        QRect area;
        waitUntil([&] {
            area = brightArea(surface());
            return holds(area);
        });
        return area;
    }

    TestClips clips;
};

TEST_P(SubtitleDisplayTest, ShowsEachEventAtItsPlaceWhileItLasts)
{
    ASSERT_EQ(player->SubtitleTrack(), 0) << "the file beside shows without asking";
    const auto none = [](const QRect& area) { return area.isEmpty(); };
    EXPECT_TRUE(waitForText(none).isEmpty()) << "nothing shows before the first event";

    player->SetPosition(600);
    const QRect high = waitForText([](const QRect& area) { return !area.isEmpty(); });
    EXPECT_FALSE(high.isEmpty());
    EXPECT_LT(high.bottom(), 80) << "an \\an8 line is at the top";
    EXPECT_GT(high.width(), 40);
    EXPECT_NEAR(high.center().x(), 160, 10) << "centred";

    player->SetPosition(1'500);
    EXPECT_TRUE(waitForText(none).isEmpty()) << "the first event has ended";

    player->SetPosition(2'200);
    const QRect low = waitForText([](const QRect& area) { return area.top() > 160; });
    EXPECT_GT(low.top(), 160) << "a line without a place is at the bottom";
    EXPECT_LT(low.bottom(), 240);

    // X 2: drawn anew for the larger picture, not the small one stretched.
    player->SetDisplayRect({0, 0, 640, 480});
    const QRect doubled = waitForText([](const QRect& area) { return area.top() > 320; });
    EXPECT_NEAR(doubled.height(), 2 * low.height(), low.height() / 3);
    EXPECT_NEAR(doubled.center().x(), 2 * low.center().x(), 8);
    EXPECT_GT(doubled.top(), 320);

    player->SetSubtitlesVisible(false);
    EXPECT_TRUE(waitForText(none).isEmpty()) << "hidden";
    player->SetSubtitlesVisible(true);
    EXPECT_FALSE(waitForText([](const QRect& area) { return !area.isEmpty(); }).isEmpty());

    player->SetSubtitleTrack(-1);
    EXPECT_TRUE(waitForText(none).isEmpty()) << "no track chosen";
    player->SetSubtitleTrack(0);
    EXPECT_FALSE(waitForText([](const QRect& area) { return !area.isEmpty(); }).isEmpty());

    player->SetPosition(2'600);
    EXPECT_TRUE(waitForText(none).isEmpty()) << "the second event has ended";
}

INSTANTIATE_TEST_SUITE_P(Outputs, SubtitleDisplayTest,
                         ::testing::Values(VideoOutput::OpenGl, VideoOutput::Raster), outputName);

} // namespace
} // namespace tarnview::media::test
