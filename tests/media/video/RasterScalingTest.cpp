#include "TestFrames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tarnview::media::test {
namespace {

// A grey zone plate: rings whose frequency grows from the centre out to
// 0.4 cycles a pixel at the edge, where scaling filters show their worth.
AVFramePtr zonePlate(QSize size)
{
    const double cx = size.width() / 2.0;
    const double cy = size.height() / 2.0;
    const double reach = std::hypot(cx, cy);
    return makeFrame(AV_PIX_FMT_YUV420P, size, {AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
                     [&](int plane, int x, int y) {
                         if (plane != 0)
                             return 128;
                         const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                         const double phase = std::numbers::pi * 0.4 * r2 / reach;
                         return static_cast<int>(std::lround(126.0 + 90.0 * std::cos(phase)));
                     });
}

// The picture as libswscale scales it with filter, the whole chroma kept.
QImage swscalePicture(const AVFrame& frame, QSize size, int filter)
{
    QImage image(size, QImage::Format_RGB32);
    SwsContext* scaler =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                       size.width(), size.height(), AV_PIX_FMT_RGB32,
                       filter | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler)
        throw std::runtime_error("libswscale cannot scale the test picture");
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

// Peak signal-to-noise ratio of the grey (green) channel, the edges left out.
double psnr(const QImage& picture, const QImage& reference)
{
    constexpr int kEdge = 4;
    double sum = 0;
    int count = 0;
    for (int y = kEdge; y < picture.height() - kEdge; ++y) {
        for (int x = kEdge; x < picture.width() - kEdge; ++x) {
            const double difference = qGreen(picture.pixel(x, y)) - qGreen(reference.pixel(x, y));
            sum += difference * difference;
            ++count;
        }
    }
    return 10.0 * std::log10(255.0 * 255.0 / std::max(sum / count, 1e-9));
}

// Scaled up twice and down twice, fine detail comes out closer to a Lanczos
// reference than the bilinear filter once used here brought it: sharper up,
// less aliased down.
TEST(RasterScalingTest, FineDetailIsCloserToALanczosReferenceThanBilinear)
{
    struct Scaling {
        const char* name;
        QSize from;
        QSize to;
    };
    const Scaling kScalings[] = {
        {"up twice", {192, 144}, {384, 288}},
        {"down twice", {384, 288}, {192, 144}},
        {"fitted into a window", {320, 180}, {318, 194}},
    };
    for (const auto& scaling : kScalings) {
        const auto frame = zonePlate(scaling.from);
        const QImage shown = rasterPicture(*frame, scaling.to);
        ASSERT_FALSE(shown.isNull()) << scaling.name;
        const QImage reference = swscalePicture(*frame, scaling.to, SWS_LANCZOS);
        const QImage bilinear = swscalePicture(*frame, scaling.to, SWS_BILINEAR);
        const double ours = psnr(shown, reference);
        const double before = psnr(bilinear, reference);
        EXPECT_GT(ours, before + 1.0)
            << scaling.name << ": " << ours << " dB against " << before << " dB for bilinear";
    }
}

// A picture large enough to be made in two bands on two threads: a vertical
// ramp comes out as one ramp, every line at its own level, with no seam,
// gap or repeated lines where the bands meet.
TEST(RasterScalingTest, LargePicturesJoinTheirBandsWithoutASeam)
{
    const QSize source(640, 180);
    const QSize shown(1600, 900);
    // Studio-range 10-bit grey from black to white down the picture.
    const auto code = [&](double line) { return 64.0 + 876.0 * line / (source.height() - 1); };
    const auto frame =
        makeFrame(AV_PIX_FMT_YUV420P10LE, source, {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
                  [&](int plane, int, int y) {
                      return plane == 0 ? static_cast<int>(std::lround(code(y))) : 512;
                  });
    const QImage picture = rasterPicture(*frame, shown);
    ASSERT_FALSE(picture.isNull());
    const double scale = static_cast<double>(source.height()) / shown.height();
    for (int y = 8; y < shown.height() - 8; ++y) {
        double sum = 0;
        for (int x = 0; x < shown.width(); ++x)
            sum += qGreen(picture.pixel(x, y));
        const double expected = (code((y + 0.5) * scale - 0.5) - 64.0) / 876.0 * 255.0;
        // A source line out of place moves a line by 1.4 levels; dithering
        // leaves a line up to half a level off on its own.
        ASSERT_NEAR(sum / shown.width(), expected, 0.6) << "line " << y;
    }
}

} // namespace
} // namespace tarnview::media::test
