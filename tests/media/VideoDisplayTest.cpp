#include "MediaPlayerFixture.h"
#include "TestClips.h"
#include "VideoOutputName.h"
#include "TestPictures.h"
#include "media/video/FrameMailbox.h"
#include "media/video/FrameStatistics.h"
#include "media/video/VideoPane.h"
#include "media/video/VideoSurface.h"

#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QScreen>

#include <cstdlib>

namespace tarnview::media::test {
namespace {

// What the X server shows of a widget.
QImage screenPixels(const QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height())
        .toImage();
}

// Waits until the screen shows colour at each of the places, within
// tolerance (the codec's rounding for played clips; the colour conversion's
// alone for pictures made in memory).
bool screenShows(const QWidget& widget, const std::vector<std::pair<QPoint, QColor>>& places,
                 int tolerance = 40)
{
    return waitUntil([&] {
        const QImage pixels = screenPixels(widget);
        for (const auto& [place, colour] : places) {
            const QColor actual = pixels.pixelColor(place);
            if (std::abs(actual.red() - colour.red()) > tolerance ||
                std::abs(actual.green() - colour.green()) > tolerance ||
                std::abs(actual.blue() - colour.blue()) > tolerance)
                return false;
        }
        return true;
    });
}

// Runs a test once for each way of drawing, chosen as a user would.
class ForEachOutput : public ::testing::WithParamInterface<VideoOutput> {
protected:
    ForEachOutput()
    {
        setenv("TARNVIEW_VIDEO_OUTPUT", GetParam() == VideoOutput::OpenGl ? "gl" : "raster", 1);
    }
    ~ForEachOutput() override { unsetenv("TARNVIEW_VIDEO_OUTPUT"); }

    bool drawsThroughOpenGl(QWidget* surface) const
    {
        return surface->findChild<QOpenGLWidget*>() != nullptr;
    }
};

// A video played into a display control on a real X server: the pixels on the
// screen show it at its natural size, then stretched to a larger DisplayRect.
class VideoDisplayTest : public MediaPlayerFixture, public ForEachOutput {
protected:
    VideoDisplayTest()
    {
        player->setDeviceFactory(DeviceFactory::standard({.silentAudio = true}));
        form.SetClientWidth(700);
        form.SetClientHeight(560);
        panel->SetBounds(0, 0, 680, 500);
        form.Show();
    }

    bool panelShows(std::initializer_list<std::pair<QPoint, QColor>> places,
                    const TWinControl* display = nullptr)
    {
        return screenShows(*(display ? display : panel)->Widget(), places);
    }

    TestClips clips;
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

TEST(VideoOutputChoiceTest, XvfbsSoftwareOpenGlIsPassedOver)
{
    unsetenv("TARNVIEW_VIDEO_OUTPUT");
    EXPECT_EQ(chooseVideoOutput(), VideoOutput::Raster) << "Xvfb's OpenGL runs on the CPU";
}

TEST_P(VideoDisplayTest, PlaysAtNaturalSizeThenStretchedToDisplayRect)
{
    player->SetDisplay(panel);
    open(clips.quadrantVideo().string());
    auto* surface = panel->Widget()->findChild<QWidget*>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(drawsThroughOpenGl(surface), GetParam() == VideoOutput::OpenGl);

    const auto shownBefore = FrameStatistics::counts().shown;
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Position() >= 200; }));
    player->Pause();
    // A loaded machine may have played past the red and blue second before
    // the pause: back into it.
    if (player->Position() >= 1'000)
        player->SetPosition(500);

    // Natural size: 320x240 at the top-left corner, the control's own
    // background beyond it.
    EXPECT_TRUE(panelShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}));
    EXPECT_TRUE(waitUntil([&] { return FrameStatistics::counts().shown > shownBefore; }))
        << "frames played were counted as shown";
    const QImage natural = screenPixels(*panel->Widget());
    EXPECT_FALSE(looksLike(natural, 400, 120, kBlue)) << "the video reaches past 320 pixels";
    EXPECT_FALSE(looksLike(natural, 240, 300, kBlue)) << "the video reaches past 240 lines";

    // Stretched to 640x480 without regard to aspect: the halves meet at 320.
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_TRUE(panelShows(
        {{{300, 240}, kRed}, {{340, 240}, kBlue}, {{20, 460}, kRed}, {{620, 460}, kBlue}}));

    // Another window means another GL context: the video moves there and back.
    TForm other;
    auto* otherPanel = new TPanel(&other);
    other.SetClientWidth(400);
    other.SetClientHeight(300);
    otherPanel->SetBounds(0, 0, 400, 300);
    other.Show();
    player->SetDisplay(otherPanel);
    EXPECT_TRUE(panelShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}, otherPanel));
    other.SetVisible(false);
    player->SetDisplay(panel);
    player->SetDisplayRect({0, 0, 640, 480});
    EXPECT_TRUE(panelShows({{{20, 460}, kRed}, {{620, 460}, kBlue}}));

    // Played to the end, the last frame stays on the screen; a seek shows
    // the frame at its target.
    player->Play();
    ASSERT_TRUE(waitUntil([&] { return player->Mode() == mpStopped; }));
    EXPECT_TRUE(panelShows({{{100, 100}, kLime}, {{600, 400}, kYellow}}));
    player->SetPosition(500);
    EXPECT_TRUE(panelShows({{{100, 100}, kRed}, {{600, 400}, kBlue}}));
}

// Packed RGB pictures are converted by libswscale before they are drawn.
TEST_P(VideoDisplayTest, DrawsPicturesThatAreNotPlanarYuv)
{
    player->SetDisplay(panel);
    open(clips.quadrantVideoInRgb().string());
    EXPECT_TRUE(panelShows({{{80, 120}, kRed}, {{240, 120}, kBlue}}));
    player->SetPosition(1'500);
    EXPECT_TRUE(panelShows({{{80, 120}, kLime}, {{240, 120}, kYellow}}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, VideoDisplayTest,
                         ::testing::Values(VideoOutput::OpenGl, VideoOutput::Raster), outputName);

struct SurfaceCase {
    const char* name;
    QuadrantPicture picture;
    QSize shown; // the surface's size
};

// Pictures made in memory, each drawn by a surface of its own.
const SurfaceCase kSurfaceCases[] = {
    {"8-bit 4:2:0 scaled", {AV_PIX_FMT_YUV420P, {320, 240}}, {400, 300}},
    {"NV12", {AV_PIX_FMT_NV12, {320, 240}}, {320, 240}},
    {"10-bit 4:2:0", {AV_PIX_FMT_YUV420P10LE, {320, 240}}, {320, 240}},
    {"P010", {AV_PIX_FMT_P010LE, {320, 240}}, {320, 240}},
    {"packed RGB", {AV_PIX_FMT_RGB24, {320, 240}}, {320, 240}},
    {"untagged HD is BT.709",
     {AV_PIX_FMT_YUV420P, {1280, 720}, AVCOL_SPC_BT709, false},
     {640, 360}},
    {"tagged BT.601 HD", {AV_PIX_FMT_YUV420P, {1280, 720}, AVCOL_SPC_SMPTE170M}, {640, 360}},
    {"turned 90", {AV_PIX_FMT_YUV420P, {320, 240}, AVCOL_SPC_SMPTE170M, true, 90}, {240, 320}},
    {"turned 180", {AV_PIX_FMT_NV12, {320, 240}, AVCOL_SPC_SMPTE170M, true, 180}, {320, 240}},
    {"turned 270", {AV_PIX_FMT_RGB24, {320, 240}, AVCOL_SPC_SMPTE170M, true, 270}, {240, 320}},
    {"wider than the largest texture",
     {AV_PIX_FMT_YUV420P, {16400, 64}, AVCOL_SPC_SMPTE170M, true, 0, {640, 160}},
     {640, 160}},
};

class VideoSurfaceTest : public ::testing::Test, public ForEachOutput {
protected:
    VideoSurfaceTest()
    {
        QPalette palette;
        palette.setColor(QPalette::Window, kBackground);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(700, 500);
        window.show();
    }

    // A colour no picture here has: the screen shows it where no surface is.
    static inline const QColor kBackground{128, 0, 128};

    QWidget window;
};

TEST_P(VideoSurfaceTest, DrawsEachFormatTurnedAndInItsColours)
{
    for (const auto& c : kSurfaceCases) {
        FrameMailbox pictures;
        pictures.showFrame(makeQuadrantFrame(c.picture));
        auto surface = std::unique_ptr<QWidget>(createVideoSurface(window, pictures));
        EXPECT_EQ(drawsThroughOpenGl(surface.get()), GetParam() == VideoOutput::OpenGl);
        surface->setGeometry(10, 10, c.shown.width(), c.shown.height());
        surface->show();
        EXPECT_TRUE(screenShows(*surface, quadrantPlaces(c.shown, c.picture.rotation), 12))
            << c.name;
        // The next case must not pass on this one's pixels.
        surface.reset();
        ASSERT_TRUE(screenShows(window, {{{20, 20}, kBackground}}, 0)) << c.name;
    }
}


// The smallest rectangle that holds every pixel brighter than the black bars.
QRect nonBlackArea(const QImage& pixels)
{
    QRect area;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor colour = pixels.pixelColor(x, y);
            if (std::max({colour.red(), colour.green(), colour.blue()}) > 40)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

struct ShapeCase {
    const char* name;
    QuadrantPicture picture;
    QSize room;     // the surface, as the main window or the full screen gives it
    QRect expected; // where the picture shows; black bars around it
};

const QuadrantPicture kSmall{AV_PIX_FMT_YUV420P, {160, 120}};
const QuadrantPicture kFourByThree{AV_PIX_FMT_YUV420P, {320, 240}};
// 360x288 stored, 512x288 shown: the sample aspect ratio is 64:45.
const QuadrantPicture kAnamorphic{AV_PIX_FMT_YUV420P, {360, 288}, AVCOL_SPC_SMPTE170M, true, 0,
                                  {512, 288}};

// The rooms the player gives a picture: its natural size (a window at least
// as wide as the 261-pixel control bar), X 2 (the doubled width by the doubled
// height and 28 lines), a window resized by hand, and the 1920x1080 screen.
const ShapeCase kShapeCases[] = {
    {"160x120 at natural size", kSmall, {261, 120}, {50, 0, 160, 120}},
    {"160x120 at X 2", kSmall, {320, 268}, {0, 14, 320, 240}},
    {"160x120 resized", kSmall, {600, 300}, {100, 0, 400, 300}},
    {"160x120 full screen", kSmall, {1920, 1080}, {240, 0, 1440, 1080}},
    {"4:3 at natural size", kFourByThree, {320, 240}, {0, 0, 320, 240}},
    {"4:3 at X 2", kFourByThree, {640, 508}, {0, 14, 640, 480}},
    {"4:3 resized to 1000x500", kFourByThree, {1000, 456}, {196, 0, 608, 456}},
    {"4:3 full screen", kFourByThree, {1920, 1080}, {240, 0, 1440, 1080}},
    {"anamorphic at natural size", kAnamorphic, {512, 288}, {0, 0, 512, 288}},
    {"anamorphic at X 2", kAnamorphic, {1024, 604}, {0, 14, 1024, 576}},
    {"anamorphic resized to 1000x500", kAnamorphic, {1000, 456}, {95, 0, 810, 456}},
    {"anamorphic full screen", kAnamorphic, {1920, 1080}, {0, 0, 1920, 1080}},
};

TEST_P(VideoSurfaceTest, KeepsThePicturesShapeBetweenBlackBars)
{
    for (const auto& c : kShapeCases) {
        QWidget room;
        room.setGeometry(QRect(QPoint(0, 0), c.room));
        FrameMailbox pictures;
        pictures.showFrame(makeQuadrantFrame(c.picture));
        auto surface = std::unique_ptr<QWidget>(createVideoSurface(room, pictures));
        surface->setGeometry(QRect(QPoint(0, 0), c.room));
        room.show();
        QRect shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = nonBlackArea(screenPixels(*surface));
            return shown == c.expected;
        })) << c.name << ": the picture shows at " << shown.x() << "," << shown.y() << " "
            << shown.width() << "x" << shown.height();
        EXPECT_TRUE(screenShows(*surface, quadrantPlaces(c.expected, 0), 12)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, VideoSurfaceTest,
                         ::testing::Values(VideoOutput::OpenGl, VideoOutput::Raster), outputName);

// A driver that cannot build the shaders: the raster surface draws instead,
// and the program says so once, however many surfaces meet the fault.
TEST(VideoPaneTest, FallsBackToRasterWhenTheShadersDoNotBuild)
{
    const GlVideoSurface::Shaders broken{GlVideoSurface::kStandardShaders.vertex,
                                         "void main() { this is no shader; }"};
    QWidget window;
    window.resize(400, 300);
    window.show();
    FrameMailbox pictures;
    pictures.showFrame(makeQuadrantFrame({}));
    const QString told = "OpenGL could not build the video shaders";

    testing::internal::CaptureStderr();
    for (int surface = 0; surface < 2; ++surface) {
        VideoPane pane(window, pictures, VideoOutput::OpenGl, broken);
        pane.setGeometry(0, 0, 320, 240);
        pane.show();
        EXPECT_TRUE(waitUntil([&] { return !qobject_cast<QOpenGLWidget*>(pane.surface()); }))
            << "surface " << surface << " stayed on OpenGL";
        EXPECT_TRUE(screenShows(pane, quadrantPlaces(QSize(320, 240), 0), 12))
            << "surface " << surface << " shows no picture";
    }
    const QString stderrText = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(stderrText.count(told), 1) << stderrText.toStdString();
}

} // namespace
} // namespace tarnview::media::test
