/*
 * Checks how gpuPlanesFor splits a decoded FFmpeg picture into textures, without needing a GPU.
 * For each layout in the table a frame of that format goes in, and the plane count, texel kinds
 * and weights that come back are applied on the CPU to known bytes, as the shader would do. The
 * other tests cover the rounding of chroma plane sizes and the formats that must be refused.
 */
#include "media/video/GpuPlanes.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <vector>

namespace tarnview::media::test {
namespace {

using Texel = GpuPlanes::Texel;

// One pixel's bytes in each plane, as the decoder stores them, and the Y, U
// and V the shader must read from them, in 8-bit terms.
struct PlanesCase {
    const char* name;
    AVPixelFormat format;
    std::vector<Texel> texels; // per plane
    // Indexed by plane, with the low byte of a word first. A plane the format lacks stays empty,
    // so reading a component from it throws in sampled().
    std::array<std::vector<int>, 3> bytes;
    std::array<int, 3> yuv;
};

const PlanesCase kPlanesCases[] = {
    {"8-bit planar 4:2:0",
     AV_PIX_FMT_YUV420P,
     {Texel::OneByte, Texel::OneByte, Texel::OneByte},
     {{{235}, {90}, {240}}},
     {235, 90, 240}},
    {"JPEG-range 4:4:4",
     AV_PIX_FMT_YUVJ444P,
     {Texel::OneByte, Texel::OneByte, Texel::OneByte},
     {{{16}, {128}, {200}}},
     {16, 128, 200}},
    {"NV12: U then V in one plane",
     AV_PIX_FMT_NV12,
     {Texel::OneByte, Texel::TwoBytes},
     {{{81}, {90, 240}, {}}},
     {81, 90, 240}},
    {"NV21: V then U",
     AV_PIX_FMT_NV21,
     {Texel::OneByte, Texel::TwoBytes},
     {{{81}, {240, 90}, {}}},
     {81, 90, 240}},
    {"10-bit planar, little-endian words (940, 360, 960)",
     AV_PIX_FMT_YUV420P10LE,
     {Texel::TwoBytes, Texel::TwoBytes, Texel::TwoBytes},
     {{{0xac, 0x03}, {0x68, 0x01}, {0xc0, 0x03}}},
     {235, 90, 240}},
    {"P010: 10 bits at the top of each word",
     AV_PIX_FMT_P010LE,
     {Texel::TwoBytes, Texel::FourBytes},
     {{{0x00, 0xeb}, {0x00, 0x5a, 0x00, 0xf0}, {}}},
     {235, 90, 240}},
    {"16-bit 4:4:4",
     AV_PIX_FMT_YUV444P16LE,
     {Texel::TwoBytes, Texel::TwoBytes, Texel::TwoBytes},
     {{{0x00, 0xeb}, {0x00, 0x5a}, {0x00, 0xf0}}},
     {235, 90, 240}},
};

// What texture2D gives for a texel of these bytes, as 0..1 values.
std::array<float, 4> sampled(Texel texel, const std::vector<int>& bytes)
{
    // at() throws when a table row holds fewer bytes than its texel kind reads.
    const auto at = [&](std::size_t i) { return static_cast<float>(bytes.at(i)) / 255.0f; };
    switch (texel) {
    case Texel::OneByte:
        return {at(0), at(0), at(0), 1.0f};
    case Texel::TwoBytes:
        // The first byte fills red, green and blue and the second lands in alpha, so the weights
        // have to take a word's high byte from alpha.
        return {at(0), at(0), at(0), at(1)};
    case Texel::FourBytes:
        return {at(0), at(1), at(2), at(3)};
    }
    return {};
}

// The samples are never filled in, as the tests take their pixel bytes from the table. The caller
// frees the frame.
AVFrame* pictureOf(AVPixelFormat format)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = format;
    picture->width = 64;
    picture->height = 48;
    av_frame_get_buffer(picture, 0);
    return picture;
}

TEST(GpuPlanesTest, ReadsEachLayoutsSamples)
{
    for (const auto& c : kPlanesCases) {
        AVFrame* picture = pictureOf(c.format);
        const auto planes = gpuPlanesFor(*picture);
        ASSERT_TRUE(planes.has_value()) << c.name;
        ASSERT_EQ(planes->planeCount, static_cast<int>(c.texels.size())) << c.name;
        for (std::size_t p = 0; p < c.texels.size(); ++p)
            EXPECT_EQ(planes->planes[p].texel, c.texels[p]) << c.name << ", plane " << p;
        // Y, U and V each name the plane they are read from. In NV12 and NV21 both chroma
        // components share plane 1, and only their weights tell them apart.
        for (std::size_t component = 0; component < 3; ++component) {
            const auto plane = static_cast<std::size_t>(planes->samplePlane[component]);
            const auto texel = sampled(planes->planes[plane].texel, c.bytes[plane]);
            float value = 0;
            for (int channel = 0; channel < 4; ++channel)
                value +=
                    texel[static_cast<std::size_t>(channel)] * planes->weights[component][channel];
            // For the 10-bit 940, bytes 172 and 3 must combine to (172 + 3 * 256) / 4 = 235.
            // Scaling by 255 / 1023 instead would give about 234.3, outside the 0.3 allowed.
            EXPECT_NEAR(value * 255.0f, static_cast<float>(c.yuv[component]), 0.3f)
                << c.name << ", component " << component;
        }
        av_frame_free(&picture);
    }
}

TEST(GpuPlanesTest, SizesChromaPlanesBySubsampling)
{
    AVFrame* picture = pictureOf(AV_PIX_FMT_YUV420P);
    picture->width = 63; // odd sizes round up
    picture->height = 47;
    const auto planes = gpuPlanesFor(*picture);
    ASSERT_TRUE(planes.has_value());
    EXPECT_EQ(planes->planes[0].width, 63);
    EXPECT_EQ(planes->planes[0].height, 47);
    // (63 + 1) / 2 = 32 and (47 + 1) / 2 = 24; plain division would lose the last column and row
    // with 31 and 23.
    EXPECT_EQ(planes->planes[1].width, 32);
    EXPECT_EQ(planes->planes[2].height, 24);
    av_frame_free(&picture);
}

TEST(GpuPlanesTest, LeavesOtherFormatsToTheConverter)
{
    // Some of these are near misses: YUV420P10BE differs from an accepted format only in byte
    // order, YUVA420P adds an alpha plane, and GBRP is planar but holds no YUV.
    for (const AVPixelFormat format :
         {AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA, AV_PIX_FMT_GRAY8, AV_PIX_FMT_PAL8, AV_PIX_FMT_YUYV422,
          AV_PIX_FMT_YUV420P10BE, AV_PIX_FMT_YUVA420P, AV_PIX_FMT_GBRP}) {
        AVFrame* picture = pictureOf(format);
        EXPECT_FALSE(gpuPlanesFor(*picture).has_value()) << av_get_pix_fmt_name(format);
        av_frame_free(&picture);
    }
}

} // namespace
} // namespace tarnview::media::test
