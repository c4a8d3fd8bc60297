#include "TestClips.h"
#include "TestPictures.h"
#include "media/video/FrameMailbox.h"
#include "media/video/FrameStatistics.h"
#include "media/video/RasterVideoSurface.h"

#include <QBackingStore>
#include <QPalette>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// What the window system gets of a window: its backing store, where paints
// go (offscreen, an image).
const QImage& storedPixels(const QWidget& window)
{
    const QPaintDevice* device = window.backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        throw std::runtime_error("the backing store holds no image");
    return *static_cast<const QImage*>(device);
}

bool near(QColor actual, QColor expected)
{
    constexpr int kTolerance = 12;
    return std::abs(actual.red() - expected.red()) <= kTolerance &&
           std::abs(actual.green() - expected.green()) <= kTolerance &&
           std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

bool showsAt(const QImage& pixels, const std::vector<std::pair<QPoint, QColor>>& places)
{
    for (const auto& [place, colour] : places) {
        if (!near(pixels.pixelColor(place), colour))
            return false;
    }
    return true;
}

// An on-screen text shown over the picture and one of its bars, then hidden,
// while pictures come faster than the worker converts them: the paint after
// each must draw what lay under the text again, picture and bar, every time.
TEST(RasterPaintTest, EveryPaintDrawsThePictureAndItsBarsWhileTheWorkerNeverIdles)
{
    const QColor kTextColour(255, 0, 255); // no picture or bar has it
    const QColor kBlack(0, 0, 0);
    QWidget window;
    window.resize(480, 480);
    FrameMailbox pictures;
    RasterVideoSurface surface(window, pictures);
    surface.setGeometry(window.rect());
    // Over the top bar and the picture's top-left quarter.
    QWidget text(&window);
    QPalette palette;
    palette.setColor(QPalette::Window, kTextColour);
    text.setPalette(palette);
    text.setAutoFillBackground(true);
    text.setGeometry(60, 40, 120, 180);
    text.hide();
    window.show();

    // A 16:9 picture in a square: bars above and below.
    const QRect area(0, 105, 480, 270);
    const auto upright = quadrantPlaces(area, 0);
    const auto turned = quadrantPlaces(area, 180);
    const std::vector<std::pair<QPoint, QColor>> bars = {
        {{100, 60}, kBlack}, {{20, 20}, kBlack}, {{400, 450}, kBlack}};
    const FrameStream stream({3840, 2160}, [&](std::shared_ptr<const VideoFrame> frame) {
        pictures.showFrame(std::move(frame));
    });
    ASSERT_TRUE(waitUntil([&] {
        surface.repaint();
        const QImage& pixels = storedPixels(window);
        return showsAt(pixels, upright) || showsAt(pixels, turned);
    })) << "no picture came";

    // Through several new pictures, and as many paints as it takes.
    const auto shownBefore = FrameStatistics::counts().shown;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int paints = 0;
    while ((FrameStatistics::counts().shown < shownBefore + 4 || paints < 20) &&
           std::chrono::steady_clock::now() < deadline && !HasFailure()) {
        text.show();
        ASSERT_TRUE(waitUntil([&] {
            return near(storedPixels(window).pixelColor(100, 60), kTextColour);
        })) << "the text did not show";
        text.hide();
        surface.repaint();
        const QImage& pixels = storedPixels(window);
        EXPECT_TRUE(showsAt(pixels, upright) || showsAt(pixels, turned))
            << "paint " << paints << " left the picture out";
        EXPECT_TRUE(showsAt(pixels, bars)) << "paint " << paints << " left the bars out";
        ++paints;
    }
    EXPECT_GE(FrameStatistics::counts().shown, shownBefore + 4);
}

} // namespace
} // namespace tarnview::media::test
