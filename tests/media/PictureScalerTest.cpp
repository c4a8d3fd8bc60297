#include "media/video/PictureScaler.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

struct ScalerCase {
    const char* name;
    QuadrantPicture picture;
    QSize requested; // as shown
    QSize shown{};   // where the picture's shape leaves it smaller than requested
};

// Every case is drawn as a viewer sees it; a wrong matrix for an untagged
// HD picture shifts red by more than the tolerance.
const ScalerCase kScalerCases[] = {
    {"SD 4:2:0 scaled up", {AV_PIX_FMT_YUV420P, {320, 240}}, {640, 480}},
    {"SD scaled down in its shape", {AV_PIX_FMT_YUV420P, {320, 240}}, {160, 100}, {133, 100}},
    {"anamorphic 16:9 in its display shape",
     {AV_PIX_FMT_YUV420P, {360, 288}, AVCOL_SPC_SMPTE170M, true, 0, {512, 288}},
     {1024, 600},
     {1024, 576}},
    {"anamorphic turned 90",
     {AV_PIX_FMT_YUV420P, {360, 288}, AVCOL_SPC_SMPTE170M, true, 90, {512, 288}},
     {400, 400},
     {225, 400}},
    {"untagged HD counts as BT.709",
     {AV_PIX_FMT_YUV420P, {1280, 720}, AVCOL_SPC_BT709, false},
     {640, 360}},
    {"untagged SD counts as BT.601",
     {AV_PIX_FMT_YUV420P, {640, 480}, AVCOL_SPC_SMPTE170M, false},
     {320, 240}},
    {"tagged BT.601 HD keeps its tag",
     {AV_PIX_FMT_YUV420P, {1280, 720}, AVCOL_SPC_SMPTE170M, true},
     {640, 360}},
    {"NV12", {AV_PIX_FMT_NV12, {320, 240}}, {320, 240}},
    {"10-bit 4:2:0", {AV_PIX_FMT_YUV420P10LE, {320, 240}}, {320, 240}},
    {"P010", {AV_PIX_FMT_P010LE, {320, 240}}, {320, 240}},
    {"packed RGB", {AV_PIX_FMT_RGB24, {320, 240}}, {320, 240}},
    {"turned 90", {AV_PIX_FMT_YUV420P, {320, 240}, AVCOL_SPC_SMPTE170M, true, 90}, {240, 320}},
    {"turned 180", {AV_PIX_FMT_YUV420P, {320, 240}, AVCOL_SPC_SMPTE170M, true, 180}, {320, 240}},
    {"turned 270 and scaled",
     {AV_PIX_FMT_YUV420P, {320, 240}, AVCOL_SPC_SMPTE170M, true, 270},
     {120, 160}},
};

bool closeTo(QColor actual, QColor expected)
{
    constexpr int kTolerance = 10;
    return std::abs(actual.red() - expected.red()) <= kTolerance &&
           std::abs(actual.green() - expected.green()) <= kTolerance &&
           std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

// Waits for the worker's next picture and copies it.
QImage nextPicture(PictureScaler& scaler, std::atomic<int>& ready, int before)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ready.load() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    QImage copy;
    scaler.withPicture([&](const PictureScaler::Picture& picture) { copy = picture.image.copy(); });
    return copy;
}

TEST(PictureScalerTest, ConvertsScalesAndTurnsEachFormat)
{
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
                         [&] { ++ready; });
    for (const auto& c : kScalerCases) {
        const int before = ready.load();
        scaler.request(makeQuadrantFrame(c.picture), c.requested);
        const QImage image = nextPicture(scaler, ready, before);
        const QSize shown = c.shown.isEmpty() ? c.requested : c.shown;
        ASSERT_EQ(image.size(), shown) << c.name;
        for (const auto& [place, colour] : quadrantPlaces(shown, c.picture.rotation)) {
            EXPECT_TRUE(closeTo(image.pixelColor(place), colour))
                << c.name << " at " << place.x() << "," << place.y() << ": got "
                << image.pixelColor(place).name().toStdString() << ", expected "
                << colour.name().toStdString();
        }
    }
}

// The GPU path asks for pictures as decoded: the shader turns them.
TEST(PictureScalerTest, LeavesTheTurnToTheGpuWhenAskedAsDecoded)
{
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGBA8888, PictureScaler::Presentation::AsDecoded,
                         [&] { ++ready; });
    scaler.request(makeQuadrantFrame({AV_PIX_FMT_NV12, {320, 240}, AVCOL_SPC_BT709, true, 90}),
                   {320, 240});
    const QImage image = nextPicture(scaler, ready, 0);
    ASSERT_EQ(image.size(), QSize(320, 240));
    for (const auto& [place, colour] : quadrantPlaces({320, 240}, 0))
        EXPECT_TRUE(closeTo(image.pixelColor(place), colour)) << place.x() << "," << place.y();
}

// A picture handed out once is no longer new, also after a conversion of the
// same frame at another size; a new frame is.
TEST(PictureScalerTest, TellsWhetherTheFrameIsNew)
{
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
                         [&] { ++ready; });
    const auto frame = makeQuadrantFrame({});
    const auto firstDraw = [&] {
        bool first = false;
        scaler.withPicture(
            [&](const PictureScaler::Picture& picture) { first = picture.firstDraw; });
        return first;
    };
    scaler.request(frame, {320, 240});
    nextPicture(scaler, ready, 0); // hands the picture out once
    EXPECT_FALSE(firstDraw());
    scaler.requestSize({640, 480});
    EXPECT_EQ(nextPicture(scaler, ready, 1).size(), QSize(640, 480));
    EXPECT_FALSE(firstDraw());
    scaler.requestFrame(makeQuadrantFrame({}));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ready.load() == 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(firstDraw());
}

// Whether image shows frame's picture whole, as shown: a picture torn
// between two frames, or of another frame, has a quadrant out of place.
bool showsWhole(const QImage& image, const VideoFrame& frame)
{
    for (const auto& [place, colour] : quadrantPlaces(image.size(), frame.rotation)) {
        if (!closeTo(image.pixelColor(place), colour))
            return false;
    }
    return true;
}

// However busy the worker is, a paint draws a picture: the newest it has
// finished, whole, never one older than the paint before drew.
TEST(PictureScalerTest, EveryPaintDrawsAWholePictureWhileTheWorkerNeverIdles)
{
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
                         [&] { ++ready; });
    const QSize uhd(3840, 2160);
    scaler.request(makeQuadrantFrame({AV_PIX_FMT_YUV420P, uhd}), uhd);
    nextPicture(scaler, ready, 0);
    const FrameStream stream(uhd, [&](std::shared_ptr<const VideoFrame> frame) {
        scaler.requestFrame(std::move(frame));
    });
    int paints = 0;
    std::chrono::microseconds lastTime{-1};
    const auto paint = [&] {
        bool drawn = false;
        scaler.withPicture([&](const PictureScaler::Picture& picture) {
            drawn = true;
            ASSERT_EQ(picture.image.size(), uhd);
            EXPECT_TRUE(showsWhole(picture.image, *picture.frame))
                << "paint " << paints << " drew a torn picture";
            EXPECT_GE(picture.frame->time, lastTime) << "paint " << paints << " went back";
            lastTime = picture.frame->time;
        });
        EXPECT_TRUE(drawn) << "paint " << paints << " was skipped";
        ++paints;
    };
    // Through several of the worker's pictures.
    const int before = ready.load();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ready.load() < before + 4 && std::chrono::steady_clock::now() < deadline &&
           !HasFailure())
        paint();
    ASSERT_GE(ready.load(), before + 4);
    paint();
    EXPECT_GT(lastTime.count(), 0) << "no picture from the stream was drawn";
}

// A new size: until it is done, a paint draws the picture before, whole and
// at the size it had; then the new size exactly.
TEST(PictureScalerTest, ANewSizeShowsThePictureBeforeUntilItIsDone)
{
    std::atomic<int> ready{0};
    PictureScaler scaler(QImage::Format_RGB32, PictureScaler::Presentation::AsShown,
                         [&] { ++ready; });
    const QSize uhd(3840, 2160);
    const QSize hd(1920, 1080);
    scaler.request(makeQuadrantFrame({AV_PIX_FMT_YUV420P, uhd}), uhd);
    nextPicture(scaler, ready, 0);
    scaler.requestSize(hd);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        done = ready.load() > 1; // the worker tells only once the new one is in
        scaler.withPicture([&](const PictureScaler::Picture& picture) {
            if (done)
                EXPECT_EQ(picture.image.size(), hd);
            else
                EXPECT_TRUE(picture.image.size() == uhd || picture.image.size() == hd)
                    << picture.image.width() << "x" << picture.image.height();
            EXPECT_TRUE(showsWhole(picture.image, *picture.frame));
        });
    }
    EXPECT_TRUE(done);
}

} // namespace
} // namespace tarnview::media::test
