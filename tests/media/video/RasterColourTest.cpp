#include "DeltaE.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <string>

namespace tarnview::media::test {
namespace {

// Pairs from Sharma, Wu and Dalal's test data for CIEDE2000: the helper the
// colour checks below lean on must agree with them.
TEST(RasterColourTest, DeltaE2000AgreesWithItsPublishedTestData)
{
    struct Pair {
        Lab first;
        Lab second;
        double difference;
    };
    const Pair kPairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const auto& pair : kPairs)
        EXPECT_NEAR(deltaE2000(pair.first, pair.second), pair.difference, 1e-4);
    EXPECT_NEAR(deltaE2000(QColor(12, 200, 99), QColor(12, 200, 99)), 0.0, 1e-9);
}

// 75 % colour bars, then full white: what a bar chart holds.
const std::array<double, 3> kBars[] = {
    {0.75, 0.75, 0.75}, {0.75, 0.75, 0.0}, {0.0, 0.75, 0.75}, {0.0, 0.75, 0.0}, {0.75, 0.0, 0.75},
    {0.75, 0.0, 0.0},   {0.0, 0.0, 0.75},  {0.0, 0.0, 0.0},   {1.0, 1.0, 1.0},
};

struct Encoding {
    const char* name;
    AVColorSpace space;
    AVColorRange range;
};
const Encoding kEncodings[] = {
    {"BT.601 limited", AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
    {"BT.601 full", AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG},
    {"BT.709 limited", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {"BT.709 full", AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
    {"BT.2020 limited", AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG},
};

// Each way a picture takes through the raster path.
struct Route {
    const char* name;
    AVPixelFormat format;
    double scale;
    int patch = 32; // pixels a side
    QImage::Format image = QImage::Format_RGB32;
};
const Route kRoutes[] = {
    {"8-bit at its own size", AV_PIX_FMT_YUV420P, 1.0},
    {"8-bit scaled up", AV_PIX_FMT_YUV420P, 1.5},
    {"8-bit scaled down", AV_PIX_FMT_YUV420P, 0.75},
    {"10-bit at its own size", AV_PIX_FMT_YUV420P10LE, 1.0},
    {"4:4:4 scaled up", AV_PIX_FMT_YUV444P, 1.25},
    {"odd-sized 4:2:0 scaled", AV_PIX_FMT_YUV420P, 1.5, 33},
    {"scaled into RGBA", AV_PIX_FMT_YUV420P, 1.5, 32, QImage::Format_RGBA8888},
};

TEST(RasterColourTest, EachBarOfEachEncodingShowsItsNominalColour)
{
    for (const auto& encoding : kEncodings) {
        for (const auto& route : kRoutes) {
            const int depth = route.format == AV_PIX_FMT_YUV420P10LE ? 10 : 8;
            std::vector<std::array<int, 3>> codes;
            for (const auto& bar : kBars)
                codes.push_back(
                    encodeYuv(bar, encoding.space, encoding.range == AVCOL_RANGE_JPEG, depth));
            const auto frame = makePatchFrame(route.format, route.patch, route.patch,
                                              {encoding.space, encoding.range}, codes);
            const QSize size(static_cast<int>(std::lround(frame->width * route.scale)),
                             static_cast<int>(std::lround(frame->height * route.scale)));
            const QImage picture = rasterPicture(*frame, size, route.image);
            const std::string name = std::string(encoding.name) + ", " + route.name;
            ASSERT_FALSE(picture.isNull()) << name;
            for (std::size_t bar = 0; bar < std::size(kBars); ++bar) {
                const QPoint centre(static_cast<int>((bar + 0.5) * route.patch * route.scale),
                                    size.height() / 2);
                const QColor nominal = QColor::fromRgbF(static_cast<float>(kBars[bar][0]),
                                                        static_cast<float>(kBars[bar][1]),
                                                        static_cast<float>(kBars[bar][2]));
                const QColor shown = picture.pixelColor(centre);
                EXPECT_LE(deltaE2000(shown, nominal), 2.0)
                    << name << ", bar " << bar << ": " << shown.name().toStdString() << " for "
                    << nominal.name().toStdString();
            }
        }
    }
}

// A horizontal 10-bit grey ramp, each code 16 columns wide: cut to 8 bits
// without dithering, a band of one 8-bit level spans several codes, its mean
// off by up to half a level. Dithered, each code's columns average to the
// code's own light, so no step is wider than the 8-bit ideal's.
TEST(RasterColourTest, TenBitRampKeepsTheLevelsBetweenEightBitSteps)
{
    constexpr int kCodeWidth = 16;
    constexpr int kFirstCode = 400;
    constexpr int kCodes = 24;
    const QSize size(kCodeWidth * kCodes, 64);
    const auto frame = makeFrame(
        AV_PIX_FMT_YUV420P10LE, size, {AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
        [](int plane, int x, int) { return plane == 0 ? kFirstCode + x / kCodeWidth : 512; });
    for (const QSize shown : {size, QSize(size.width(), size.height() * 2)}) {
        const QImage picture = rasterPicture(*frame, shown);
        ASSERT_FALSE(picture.isNull());
        // Away from the ends, where the scaler meets the picture's edge.
        for (int code = 1; code < kCodes - 1; ++code) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = code * kCodeWidth; x < (code + 1) * kCodeWidth; ++x) {
                    sum += qGreen(picture.pixel(x, y));
                    ++count;
                }
            }
            const double ideal = (kFirstCode + code - 64) / 876.0 * 255.0;
            EXPECT_NEAR(sum / count, ideal, 0.2)
                << "code " << kFirstCode + code << " at " << shown.width() << "x" << shown.height();
        }
    }
}

// A chroma ramp, subsampled at the places each siting puts its samples:
// shown through the raster path, every pixel has the colour of its own
// point on the ramp, as the same ramp at full resolution (4:4:4) shows it.
// Chroma taken from the wrong place shifts the ramp by half a pixel.
TEST(RasterColourTest, ChromaIsTakenFromWhereItsSitingPutsIt)
{
    struct Siting {
        const char* name;
        AVChromaLocation location;
        double x; // where chroma sample j, k lies, in luma pixels: 2j + x, 2k + y
        double y;
    };
    const Siting kSitings[] = {
        {"left", AVCHROMA_LOC_LEFT, 0.0, 0.5},
        {"centre", AVCHROMA_LOC_CENTER, 0.5, 0.5},
        {"top left", AVCHROMA_LOC_TOPLEFT, 0.0, 0.0},
    };
    struct Sampling {
        const char* name;
        AVPixelFormat subsampled;
        AVPixelFormat full;
        int scale;
    };
    const Sampling kSamplings[] = {
        {"8-bit scaled", AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, 2},
        {"10-bit at its own size", AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV444P10LE, 1},
    };
    const QSize size(40, 32);
    for (const auto& route : kSamplings) {
        const int depth = route.subsampled == AV_PIX_FMT_YUV420P ? 8 : 10;
        const double unit = std::ldexp(1.0, depth - 8);
        // Cr at a point of the picture (in luma pixels, from the top left
        // pixel's centre), rising 4 codes (of 8 bits) a pixel across and 2
        // down: whole codes at every place a siting samples.
        const auto cr = [&](double x, double y) {
            return static_cast<int>(std::lround(
                (128.0 + 4.0 * (x - size.width() / 2.0) + 2.0 * (y - size.height() / 2.0)) * unit));
        };
        const auto flat = [&](int plane) {
            return static_cast<int>((plane == 0 ? 126 : 128) * unit);
        };
        for (const auto& siting : kSitings) {
            const FrameTags tags{AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AVCOL_TRC_UNSPECIFIED,
                                 AVCOL_PRI_UNSPECIFIED, siting.location};
            const auto subsampled =
                makeFrame(route.subsampled, size, tags, [&](int plane, int x, int y) {
                    return plane == 2 ? cr(2 * x + siting.x, 2 * y + siting.y) : flat(plane);
                });
            const auto full = makeFrame(route.full, size, tags, [&](int plane, int x, int y) {
                return plane == 2 ? cr(x, y) : flat(plane);
            });
            const QSize shown = size * route.scale;
            const QImage picture = rasterPicture(*subsampled, shown);
            const QImage reference = rasterPicture(*full, shown);
            ASSERT_FALSE(picture.isNull() || reference.isNull()) << route.name;
            double difference = 0;
            int count = 0;
            const int edge = 4 * route.scale; // where the ramp meets the picture's edge
            for (int y = edge; y < shown.height() - edge; ++y) {
                for (int x = edge; x < shown.width() - edge; ++x) {
                    difference += std::abs(qRed(picture.pixel(x, y)) - qRed(reference.pixel(x, y)));
                    ++count;
                }
            }
            // Half a pixel off moves red by 1.7 to 3.4 levels on average.
            EXPECT_LE(difference / count, 0.5) << route.name << ", " << siting.name;
        }
    }
}

} // namespace
} // namespace tarnview::media::test
