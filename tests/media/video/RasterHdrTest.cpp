#include "PqSignal.h"
#include "TestFrames.h"
#include "media/video/FrameConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
}

#include <cmath>

namespace tarnview::media::test {
namespace {

// Nine tenths of full white: still reads as white, not grey.
constexpr int kWhiteFloor = 230;

std::array<int, 3> greyAt(double signal)
{
    return encodeYuv({signal, signal, signal}, AVCOL_SPC_BT2020_NCL, false, 10);
}

// Each patch's colour in the middle of its patch.
std::vector<QColor> patchColours(const QImage& picture, int patches)
{
    std::vector<QColor> colours;
    for (int patch = 0; patch < patches; ++patch)
        colours.push_back(picture.pixelColor((2 * patch + 1) * picture.width() / (2 * patches),
                                             picture.height() / 2));
    return colours;
}

void tellLightLevels(AVFrame& frame, int peakNits)
{
    AVMasteringDisplayMetadata* mastering = av_mastering_display_metadata_create_side_data(&frame);
    mastering->max_luminance = av_make_q(peakNits, 1);
    mastering->min_luminance = av_make_q(1, 10000);
    mastering->has_luminance = 1;
    AVContentLightMetadata* levels = av_content_light_metadata_create_side_data(&frame);
    levels->MaxCLL = static_cast<unsigned>(peakNits);
    levels->MaxFALL = 400;
}

// An HDR10 chart graded on a 4000 cd/m2 display: graphics white (203 cd/m2)
// must read as SDR white, not grey; the highlights above it must keep apart;
// BT.2020's red must come out red, not clipped into another hue.
TEST(RasterHdrTest, PqIsToneMappedWithTheStreamsLightLevels)
{
    const std::vector<std::array<int, 3>> codes = {
        greyAt(pqSignal(20)),
        greyAt(pqSignal(203)),
        greyAt(pqSignal(1000)),
        greyAt(pqSignal(4000)),
        encodeYuv({pqSignal(203), 0.0, 0.0}, AVCOL_SPC_BT2020_NCL, false, 10),
    };
    const FrameTags tags{AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE2084,
                         AVCOL_PRI_BT2020};
    const auto frame = makePatchFrame(AV_PIX_FMT_YUV420P10LE, 32, 32, tags, codes);
    tellLightLevels(*frame, 4000);
    for (const QSize size : {QSize(160, 32), QSize(240, 48)}) {
        const QImage picture = rasterPicture(*frame, size);
        ASSERT_FALSE(picture.isNull());
        const auto colours = patchColours(picture, 5);
        const QColor& dark = colours[0];
        const QColor& white = colours[1];
        const QColor& bright = colours[2];
        const QColor& brightest = colours[3];
        const QColor& red = colours[4];
        for (const int channel : {white.red(), white.green(), white.blue()})
            EXPECT_GE(channel, kWhiteFloor)
                << "203 cd/m2 shows grey: " << white.name().toStdString();
        EXPECT_LT(dark.green(), white.green() - 60) << dark.name().toStdString();
        EXPECT_GE(bright.green(), white.green() + 3);
        EXPECT_GE(brightest.green(), bright.green() + 3)
            << "1000 and 4000 cd/m2 merge: " << bright.name().toStdString() << " and "
            << brightest.name().toStdString();
        EXPECT_GE(red.red(), 200) << red.name().toStdString();
        EXPECT_LE(red.green(), 40) << red.name().toStdString();
        EXPECT_LE(red.blue(), 80) << red.name().toStdString();
    }
}

// A stream that tells nothing of its light is taken as graded up to
// 1000 cd/m2, as HDR10 mostly is: reference white still reads white.
TEST(RasterHdrTest, PqWithoutLightLevelsKeepsReferenceWhiteWhite)
{
    const FrameTags tags{AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE2084,
                         AVCOL_PRI_BT2020};
    const auto frame = makePatchFrame(AV_PIX_FMT_YUV420P10LE, 32, 32, tags,
                                      {greyAt(pqSignal(203)), greyAt(pqSignal(600))});
    const QImage picture = rasterPicture(*frame, {64, 32});
    ASSERT_FALSE(picture.isNull());
    const auto colours = patchColours(picture, 2);
    EXPECT_GE(colours[0].green(), kWhiteFloor) << colours[0].name().toStdString();
    EXPECT_GT(colours[1].green(), colours[0].green());
}

// HLG: 75 % signal is reference white (BT.2100's 203 cd/m2 on a 1000 cd/m2
// display); the peak above it stays apart.
TEST(RasterHdrTest, HlgIsToneMappedToo)
{
    const FrameTags tags{AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_ARIB_STD_B67,
                         AVCOL_PRI_BT2020};
    const auto frame = makePatchFrame(AV_PIX_FMT_YUV420P10LE, 32, 32, tags,
                                      {greyAt(0.4), greyAt(0.75), greyAt(0.9), greyAt(1.0)});
    const QImage picture = rasterPicture(*frame, {256, 64});
    ASSERT_FALSE(picture.isNull());
    const auto colours = patchColours(picture, 4);
    EXPECT_LT(colours[0].green(), colours[1].green() - 40) << colours[0].name().toStdString();
    for (const int channel : {colours[1].red(), colours[1].green(), colours[1].blue()})
        EXPECT_GE(channel, kWhiteFloor) << colours[1].name().toStdString();
    EXPECT_GE(colours[2].green(), colours[1].green() + 3) << colours[2].name().toStdString();
    EXPECT_GE(colours[3].green(), colours[2].green() + 1) << colours[3].name().toStdString();
}

// The mean green of each line.
std::vector<double> lineLevels(const QImage& picture)
{
    std::vector<double> levels;
    for (int y = 0; y < picture.height(); ++y) {
        double sum = 0;
        for (int x = 0; x < picture.width(); ++x)
            sum += qGreen(picture.pixel(x, y));
        levels.push_back(sum / picture.width());
    }
    return levels;
}

// Shown larger than it is, an HDR picture is tone-mapped at its own size
// and then scaled, in two bands on two threads: each line shows what the
// source lines it lies between show at the picture's own size, with no seam,
// gap or repeated line where the bands meet.
TEST(RasterHdrTest, APictureShownLargerFollowsItsOwnLinesAcrossTheBands)
{
    const QSize source(640, 180);
    const QSize shown(1600, 900);
    const FrameTags tags{AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE2084,
                         AVCOL_PRI_BT2020};
    // PQ grey from about 10 to 1000 cd/m² down the picture.
    const auto frame = makeFrame(AV_PIX_FMT_YUV420P10LE, source, tags, [&](int plane, int, int y) {
        const double signal = 0.3 + 0.45 * y / (source.height() - 1);
        return plane == 0 ? static_cast<int>(std::lround(64 + 876 * signal)) : 512;
    });
    const std::vector<double> own = lineLevels(rasterPicture(*frame, source));
    const std::vector<double> larger = lineLevels(rasterPicture(*frame, shown));
    ASSERT_EQ(own.size(), static_cast<std::size_t>(source.height()));
    ASSERT_EQ(larger.size(), static_cast<std::size_t>(shown.height()));
    const double scale = static_cast<double>(source.height()) / shown.height();
    for (int y = 8; y < shown.height() - 8; ++y) {
        const double place = (y + 0.5) * scale - 0.5;
        const auto above = static_cast<std::size_t>(place);
        const double weight = place - static_cast<double>(above);
        const double expected = own[above] + (own[above + 1] - own[above]) * weight;
        // A source line out of place moves a line by 1.1 levels; dithering
        // leaves a line up to half a level off on its own.
        ASSERT_NEAR(larger[static_cast<std::size_t>(y)], expected, 0.8) << "line " << y;
    }
}

// The worker lets go of the converter's memory while no picture comes; the
// next picture must be made as before, tone-mapped, not handed to the
// fallback, which would show it grey.
TEST(RasterHdrTest, AConverterThatLetGoOfItsMemoryConvertsAsBefore)
{
    const FrameTags tags{AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE2084,
                         AVCOL_PRI_BT2020};
    const auto frame = makePatchFrame(AV_PIX_FMT_YUV420P10LE, 32, 32, tags,
                                      {greyAt(pqSignal(203)), greyAt(pqSignal(1000))});
    FrameConverter converter(AV_PIX_FMT_RGB32);
    const auto convert = [&] {
        QImage image(96, 48, QImage::Format_RGB32);
        EXPECT_TRUE(converter.convert(*frame, image.size(), image.bits(),
                                      static_cast<int>(image.bytesPerLine())));
        return image;
    };
    const QImage first = convert();
    converter.releaseMemory();
    const QImage again = convert();
    EXPECT_EQ(again, first);
    EXPECT_GE(qGreen(again.pixel(24, 24)), kWhiteFloor);
}

} // namespace
} // namespace tarnview::media::test
