#include "media/engine/DisposablePacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarnview::media::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// NAL unit headers: the reference idc in bits 5-6, the type below.
constexpr std::uint8_t kNonReferenceSlice = 0x01;
constexpr std::uint8_t kReferenceSlice = 0x41;
constexpr std::uint8_t kIdrSlice = 0x65;
constexpr std::uint8_t kSei = 0x06;
constexpr std::uint8_t kPictureParameters = 0x68;

// NAL units, each of its header and two bytes, after 4-byte lengths.
Bytes lengthPrefixed(const std::vector<std::uint8_t>& headers, int lengthBias = 0)
{
    Bytes out;
    for (const std::uint8_t header : headers) {
        const int length = 3 + lengthBias;
        out.insert(out.end(), {0, 0, 0, static_cast<std::uint8_t>(length), header, 0x88, 0x80});
    }
    return out;
}

Bytes startCoded(const std::vector<std::uint8_t>& headers)
{
    Bytes out;
    for (const std::uint8_t header : headers)
        out.insert(out.end(), {0, 0, 0, 1, header, 0x88, 0x80});
    return out;
}

// An avcC record with 4-byte NAL lengths (no parameter sets: not read here).
const Bytes kAvcc = {1, 0x64, 0, 0x28, 0xff, 0xe0, 0};

struct PacketCase {
    const char* name;
    Bytes data;
    bool avcc;
    bool disposable;
    AVCodecID codec = AV_CODEC_ID_H264;
    int flags = 0;
};

const PacketCase kCases[] = {
    {"non-reference slice", lengthPrefixed({kNonReferenceSlice}), true, true},
    {"with SEI before it", lengthPrefixed({kSei, kNonReferenceSlice}), true, true},
    {"reference slice", lengthPrefixed({kReferenceSlice}), true, false},
    {"IDR slice", lengthPrefixed({kIdrSlice}), true, false},
    {"carries a parameter set", lengthPrefixed({kPictureParameters, kNonReferenceSlice}), true,
     false},
    {"a reference slice among others",
     lengthPrefixed({kNonReferenceSlice, kReferenceSlice}), true, false},
    {"SEI alone", lengthPrefixed({kSei}), true, false},
    {"length past the end", lengthPrefixed({kNonReferenceSlice}, 5), true, false},
    {"cut inside a length", Bytes{0, 0}, true, false},
    {"start codes, non-reference", startCoded({kSei, kNonReferenceSlice}), false, true},
    {"start codes, reference", startCoded({kReferenceSlice}), false, false},
    {"not H.264", lengthPrefixed({kNonReferenceSlice}), true, false, AV_CODEC_ID_HEVC},
    {"the demuxer says so", lengthPrefixed({kReferenceSlice}), true, true, AV_CODEC_ID_HEVC,
     AV_PKT_FLAG_DISPOSABLE},
};

TEST(DisposablePacketTest, OnlyPicturesNoneReferToAreLeftOut)
{
    for (const PacketCase& c : kCases) {
        SCOPED_TRACE(c.name);
        AVCodecParameters stream{};
        stream.codec_id = c.codec;
        Bytes extradata = c.avcc ? kAvcc : Bytes{};
        stream.extradata = extradata.empty() ? nullptr : extradata.data();
        stream.extradata_size = static_cast<int>(extradata.size());
        Bytes data = c.data;
        AVPacket packet{};
        packet.data = data.data();
        packet.size = static_cast<int>(data.size());
        packet.flags = c.flags;
        EXPECT_EQ(isDisposable(packet, stream), c.disposable);
    }
}

} // namespace
} // namespace tarnview::media::test
