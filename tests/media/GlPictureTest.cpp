#include "media/device/VideoFrame.h"
#include "media/video/FrameMailbox.h"
#include "media/video/GlVideoSurface.h"

#include "video/DeltaE.h"
#include "video/PqSignal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

// What the OpenGL surface draws, read back from its framebuffer: the
// stream's colours, HDR brought into SDR, deeper sources dithered, and
// scaling compared with a reference scaled by zimg's Lanczos.
namespace tarnview::media::test {
namespace {

using Drawing = GlVideoSurface::Drawing;
using Codes = std::array<int, 3>; // Y, Cb, Cr as stored

// Draws frame on an OpenGL surface of size and reads back what it drew.
QImage drawnPicture(std::shared_ptr<const VideoFrame> frame, QSize size,
                    Drawing drawing = Drawing::Placebo)
{
    FrameMailbox pictures; // outlives the surface, which lets go of it
    pictures.showFrame(std::move(frame));
    QWidget window;
    window.resize(size);
    auto* surface = new GlVideoSurface(
        window, pictures, [](const QString&) {}, GlVideoSurface::kStandardShaders, drawing);
    surface->setGeometry(QRect(QPoint(0, 0), size));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the test window never showed");
    return surface->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
}

// A planar YUV picture of format (8 bits or deeper, little-endian) whose
// samples codes gives, asked at each luma place and at the top left luma
// place of each chroma sample.
std::shared_ptr<VideoFrame> makeFrame(AVPixelFormat format, QSize size,
                                      const std::function<Codes(int x, int y)>& codes)
{
    AVFramePtr picture(av_frame_alloc());
    picture->format = format;
    picture->width = size.width();
    picture->height = size.height();
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        throw std::runtime_error("no memory for a test picture");
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    const bool deep = layout->comp[0].depth > 8;
    for (int plane = 0; plane < 3; ++plane) {
        const int xShift = plane ? layout->log2_chroma_w : 0;
        const int yShift = plane ? layout->log2_chroma_h : 0;
        for (int y = 0; y < AV_CEIL_RSHIFT(size.height(), yShift); ++y) {
            std::uint8_t* line = picture->data[plane] + y * picture->linesize[plane];
            for (int x = 0; x < AV_CEIL_RSHIFT(size.width(), xShift); ++x) {
                const int code = codes(x << xShift, y << yShift)[static_cast<std::size_t>(plane)];
                if (deep)
                    reinterpret_cast<std::uint16_t*>(line)[x] = static_cast<std::uint16_t>(code);
                else
                    line[x] = static_cast<std::uint8_t>(code);
            }
        }
    }
    auto frame = std::make_shared<VideoFrame>();
    frame->picture = std::move(picture);
    frame->displaySize = {size.width(), size.height()};
    return frame;
}

// The mean colour of the pixels in area, as 0..255 floats.
std::array<double, 3> meanColour(const QImage& image, QRect area)
{
    std::array<double, 3> sum{};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            sum[0] += colour.red();
            sum[1] += colour.green();
            sum[2] += colour.blue();
        }
    }
    const double count = static_cast<double>(area.width()) * area.height();
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

// CIEDE2000 between two sRGB colours (0..255).
double colourDifference(const std::array<double, 3>& firstRgb,
                        const std::array<double, 3>& secondRgb)
{
    return deltaE2000(labOfSrgb(firstRgb[0] / 255, firstRgb[1] / 255, firstRgb[2] / 255),
                      labOfSrgb(secondRgb[0] / 255, secondRgb[1] / 255, secondRgb[2] / 255));
}

// Vertical stripes of colours, each of the picture's width divided evenly.
template <std::size_t N> QRect stripe(QSize size, std::size_t index)
{
    const int width = size.width() / static_cast<int>(N);
    // The middle half: away from the chroma shared with the neighbours.
    return QRect(static_cast<int>(index) * width + width / 4, size.height() / 4, width / 2,
                 size.height() / 2);
}

struct Matrix {
    double red;
    double blue;
};
constexpr Matrix kBt601{0.299, 0.114};
constexpr Matrix kBt709{0.2126, 0.0722};

// The 8-bit codes of an R'G'B' colour (0..255) in the matrix and range.
Codes encode(const std::array<int, 3>& rgb, Matrix matrix, bool fullRange)
{
    const double r = rgb[0] / 255.0;
    const double g = rgb[1] / 255.0;
    const double b = rgb[2] / 255.0;
    const double y = matrix.red * r + (1.0 - matrix.red - matrix.blue) * g + matrix.blue * b;
    const double cb = (b - y) / (2.0 * (1.0 - matrix.blue));
    const double cr = (r - y) / (2.0 * (1.0 - matrix.red));
    const auto code = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    if (fullRange)
        return {code(255.0 * y), code(128.0 + 255.0 * cb), code(128.0 + 255.0 * cr)};
    return {code(16.0 + 219.0 * y), code(128.0 + 224.0 * cb), code(128.0 + 224.0 * cr)};
}

// SMPTE bars at 75 % with white and black at full strength.
const std::array<std::array<int, 3>, 8> kBars = {{{255, 255, 255},
                                                  {191, 191, 0},
                                                  {0, 191, 191},
                                                  {0, 191, 0},
                                                  {191, 0, 191},
                                                  {191, 0, 0},
                                                  {0, 0, 191},
                                                  {0, 0, 0}}};

struct ColourCase {
    const char* name;
    Matrix encodedIn;
    AVColorSpace tag;
    AVColorRange range;
    QSize size;
};

const ColourCase kColourCases[] = {
    {"BT.601 limited", kBt601, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, {320, 240}},
    {"BT.601 full", kBt601, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG, {320, 240}},
    {"BT.709 limited", kBt709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {320, 240}},
    {"BT.709 full", kBt709, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, {320, 240}},
    {"untagged 720 lines are BT.709", kBt709, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG, {1280, 720}},
    {"untagged 544 lines are BT.601, however wide",
     kBt601,
     AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_MPEG,
     {1280, 544}},
};

TEST(GlPictureTest, ShowsEachBarInItsNominalColour)
{
    for (const auto& c : kColourCases) {
        const bool full = c.range == AVCOL_RANGE_JPEG;
        auto frame = makeFrame(AV_PIX_FMT_YUV420P, c.size, [&](int x, int) {
            return encode(kBars[static_cast<std::size_t>(x * 8 / c.size.width())], c.encodedIn,
                          full);
        });
        frame->picture->colorspace = c.tag;
        frame->picture->color_range = c.range;
        const QImage drawn = drawnPicture(frame, c.size);
        for (std::size_t bar = 0; bar < kBars.size(); ++bar) {
            const auto shown = meanColour(drawn, stripe<8>(c.size, bar));
            const std::array<double, 3> nominal = {static_cast<double>(kBars[bar][0]),
                                                   static_cast<double>(kBars[bar][1]),
                                                   static_cast<double>(kBars[bar][2])};
            EXPECT_LE(colourDifference(shown, nominal), 2.0)
                << c.name << ", bar " << bar << ": shown " << shown[0] << " " << shown[1] << " "
                << shown[2];
        }
    }
}

struct HdrCase {
    const char* name;
    AVColorTransferCharacteristic transfer;
    // Grey patches: graphics white (203 cd/m²) and two highlights.
    std::array<double, 3> levels;
    bool mastered; // with mastering display and content light levels of 4000 cd/m²
};

const HdrCase kHdrCases[] = {
    {"PQ mastered at 4000",
     AVCOL_TRC_SMPTE2084,
     {pqSignal(203), pqSignal(1000), pqSignal(4000)},
     true},
    // Taken as graded up to 1000 cd/m², as HDR10 mostly is, and as the
    // raster surface takes it.
    {"PQ without metadata",
     AVCOL_TRC_SMPTE2084,
     {pqSignal(203), pqSignal(500), pqSignal(1000)},
     false},
    // HLG's reference white is 75 % of its signal, 85 % about 380 cd/m², and
    // 100 % its peak of 1000 cd/m².
    {"HLG", AVCOL_TRC_ARIB_STD_B67, {0.75, 0.85, 1.0}, false},
};

void addLightLevels(AVFrame& picture, int peakNits = 4000)
{
    AVMasteringDisplayMetadata* mastering =
        av_mastering_display_metadata_create_side_data(&picture);
    AVContentLightMetadata* content = av_content_light_metadata_create_side_data(&picture);
    if (!mastering || !content)
        throw std::runtime_error("no memory for HDR metadata");
    // BT.2020's primaries and D65.
    const int chromaticities[3][2] = {{708, 292}, {170, 797}, {131, 46}};
    for (int i = 0; i < 3; ++i) {
        mastering->display_primaries[i][0] = av_make_q(chromaticities[i][0], 1000);
        mastering->display_primaries[i][1] = av_make_q(chromaticities[i][1], 1000);
    }
    mastering->white_point[0] = av_make_q(3127, 10000);
    mastering->white_point[1] = av_make_q(3290, 10000);
    mastering->min_luminance = av_make_q(5, 1000);
    mastering->max_luminance = av_make_q(peakNits, 1);
    mastering->has_primaries = 1;
    mastering->has_luminance = 1;
    content->MaxCLL = static_cast<unsigned>(peakNits);
    content->MaxFALL = static_cast<unsigned>(peakNits / 10);
}

// HDR graphics white shows as SDR white, not grey, and the highlights above
// it stay apart from it and from each other.
TEST(GlPictureTest, BringsHdrWhiteToSdrWhiteAndKeepsHighlightsApart)
{
    const QSize size(192, 64);
    for (const auto& c : kHdrCases) {
        auto frame = makeFrame(AV_PIX_FMT_YUV420P10LE, size, [&](int x, int) {
            const double signal = c.levels[static_cast<std::size_t>(x * 3 / size.width())];
            return Codes{static_cast<int>(std::lround(64 + 876 * signal)), 512, 512};
        });
        AVFrame& picture = *frame->picture;
        picture.colorspace = AVCOL_SPC_BT2020_NCL;
        picture.color_primaries = AVCOL_PRI_BT2020;
        picture.color_trc = c.transfer;
        picture.color_range = AVCOL_RANGE_MPEG;
        if (c.mastered)
            addLightLevels(picture);
        const QImage drawn = drawnPicture(frame, size);
        std::array<std::array<double, 3>, 3> shown{};
        for (std::size_t patch = 0; patch < 3; ++patch)
            shown[patch] = meanColour(drawn, stripe<3>(size, patch));
        const auto describe = [&] {
            std::string text = c.name;
            for (const auto& colour : shown)
                text += " | " + std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                        std::to_string(colour[2]);
            return text;
        };
        EXPECT_GE(shown[0][1], 0.9 * 255) << describe();
        EXPECT_LE(std::abs(shown[0][0] - shown[0][2]), 2.0) << "white is grey: " << describe();
        EXPECT_GE(shown[1][1], shown[0][1] + 3.0) << describe();
        EXPECT_GE(shown[2][1], shown[1][1] + 3.0) << describe();
    }
}

// A dim grade, whose brightest light lies below graphics white, is shown as
// its light is, as on the raster surface: 100 and 200 cd/m² as shares of the
// display's white (203 cd/m² at 0.81), not stretched up to the display's white.
TEST(GlPictureTest, ADimGradeShowsItsLightAsItIs)
{
    const QSize size(128, 64);
    const std::array<double, 2> nits{100, 200};
    auto frame = makeFrame(AV_PIX_FMT_YUV420P10LE, size, [&](int x, int) {
        const double signal = pqSignal(nits[static_cast<std::size_t>(x * 2 / size.width())]);
        return Codes{static_cast<int>(std::lround(64 + 876 * signal)), 512, 512};
    });
    AVFrame& picture = *frame->picture;
    picture.colorspace = AVCOL_SPC_BT2020_NCL;
    picture.color_primaries = AVCOL_PRI_BT2020;
    picture.color_trc = AVCOL_TRC_SMPTE2084;
    picture.color_range = AVCOL_RANGE_MPEG;
    addLightLevels(picture, 200);
    const QImage drawn = drawnPicture(frame, size);
    for (std::size_t patch = 0; patch < nits.size(); ++patch) {
        const double light = nits[patch] / (203.0 / 0.81);
        const double expected = 255 * std::pow(light, 1 / 2.4);
        EXPECT_NEAR(meanColour(drawn, stripe<2>(size, patch))[1], expected, 3.0)
            << nits[patch] << " cd/m²";
    }
}

// The widest run of equal values along each line, the most over the lines.
int widestBand(const std::vector<std::vector<int>>& lines)
{
    int widest = 0;
    for (const auto& line : lines) {
        int run = 0;
        for (std::size_t x = 0; x < line.size(); ++x) {
            run = x > 0 && line[x] == line[x - 1] ? run + 1 : 1;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

// A shallow 10-bit grey ramp, 1/8 of a 10-bit step a pixel: bands no wider
// than rounding it to 8 bits gives, and across the lines its true values on
// average, closer than any 8-bit rounding can be.
TEST(GlPictureTest, DithersTenBitsWithoutWiderBands)
{
    const QSize size(512, 64);

    auto frame = makeFrame(AV_PIX_FMT_YUV420P10LE, size, [](int x, int) {
        return Codes{400 + x / 8, 512, 512};
    });
    frame->picture->colorspace = AVCOL_SPC_BT709;
    frame->picture->color_range = AVCOL_RANGE_MPEG;
    const QImage drawn = drawnPicture(frame, size);

    std::vector<std::vector<int>> lines(static_cast<std::size_t>(size.height()));
    std::vector<int> ideal;
    double idealError = 0.0;
    double shownError = 0.0;
    for (int x = 0; x < size.width(); ++x) {
        const double exact = 255.0 * (400 + x / 8 - 64) / 876.0;
        ideal.push_back(static_cast<int>(std::lround(exact)));
        idealError += std::abs(ideal.back() - exact);
        double sum = 0.0;
        for (int y = 0; y < size.height(); ++y) {
            const int value = drawn.pixelColor(x, y).green();
            lines[static_cast<std::size_t>(y)].push_back(value);
            sum += value;
        }
        shownError += std::abs(sum / size.height() - exact);
    }

    EXPECT_LE(widestBand(lines), widestBand({ideal}));
    EXPECT_LT(shownError, 0.5 * idealError) << "mean error a column: " << shownError / size.width()
                                            << " against rounding's " << idealError / size.width();
}

// Runs ffmpeg with arguments; throws when it fails.
void ffmpeg(const QStringList& arguments)
{
    if (QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + arguments) != 0)
        throw std::runtime_error("ffmpeg failed: " + arguments.join(' ').toStdString());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// PSNR of the pictures' green channels (grey pictures: all three alike),
// leaving out a margin where edge handling may differ.
double psnr(const QImage& first, const QImage& second)
{
    constexpr int kMargin = 4;
    double squares = 0.0;
    int count = 0;
    for (int y = kMargin; y < first.height() - kMargin; ++y) {
        for (int x = kMargin; x < first.width() - kMargin; ++x) {
            const double difference =
                first.pixelColor(x, y).green() - second.pixelColor(x, y).green();
            squares += difference * difference;
            ++count;
        }
    }
    return 10.0 * std::log10(255.0 * 255.0 / (squares / count));
}

struct ScalingCase {
    const char* name;
    QSize source;
    QSize shown;
    int ringSpacing; // the zone plate's phase grows by r² / ringSpacing
};

// A zone plate, finest at the corners, just short of the source's limit.
const ScalingCase kScalingCases[] = {
    {"2x up", {160, 120}, {320, 240}, 80},
    {"1/3 down", {480, 360}, {160, 120}, 240},
};

TEST(GlPictureTest, ScalesCloserToLanczosThanBilinear)
{
    QTemporaryDir folder;
    for (const auto& c : kScalingCases) {
        const QString source = folder.filePath("source.yuv");
        const QString reference = folder.filePath("reference.rgb");
        const QString plate = QString("color=c=gray:s=%1x%2,format=yuv420p,"
                                      "geq=lum='128+100*sin(((X-W/2)*(X-W/2)+(Y-H/2)*(Y-H/2))/%3)'"
                                      ":cb=128:cr=128")
                                  .arg(c.source.width())
                                  .arg(c.source.height())
                                  .arg(c.ringSpacing);
        ffmpeg({"-f", "lavfi", "-i", plate, "-frames:v", "1", "-f", "rawvideo", source});
        const QString sourceSize = QString("%1x%2").arg(c.source.width()).arg(c.source.height());
        ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", sourceSize, "-i", source, "-vf",
                QString("zscale=w=%1:h=%2:filter=lanczos:rangein=limited:matrixin=170m:"
                        "transferin=601:primariesin=170m:range=full:matrix=170m:transfer=601:"
                        "primaries=170m,format=rgb24")
                    .arg(c.shown.width())
                    .arg(c.shown.height()),
                "-f", "rawvideo", reference});

        const QByteArray planes = readAll(source);
        const auto* luma = reinterpret_cast<const std::uint8_t*>(planes.constData());
        auto frame = makeFrame(AV_PIX_FMT_YUV420P, c.source, [&](int x, int y) {
            return Codes{luma[y * c.source.width() + x], 128, 128};
        });
        frame->picture->colorspace = AVCOL_SPC_SMPTE170M;
        frame->picture->color_range = AVCOL_RANGE_MPEG;
        const QByteArray referencePixels = readAll(reference);
        const QImage expected(reinterpret_cast<const uchar*>(referencePixels.constData()),
                              c.shown.width(), c.shown.height(), 3 * c.shown.width(),
                              QImage::Format_RGB888);

        const double placebo = psnr(drawnPicture(frame, c.shown), expected);
        const double bilinear = psnr(drawnPicture(frame, c.shown, Drawing::Shaders), expected);
        EXPECT_GT(placebo, bilinear + 1.0) << c.name << ": PSNR " << placebo << " dB against the "
                                           << "bilinear shaders' " << bilinear << " dB";
    }
}

} // namespace
} // namespace tarnview::media::test
