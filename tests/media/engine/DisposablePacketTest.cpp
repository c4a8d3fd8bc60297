/*
 * Checks isDisposable(), which tells whether a video packet can be left out because no other
 * picture refers to it. Small builders put together packets of short NAL units in either framing,
 * and an avcC record, or its absence, tells the function which framing to expect. The table leans
 * towards keeping: a packet that cannot be read to its end, or that holds no slice, is not
 * disposable.
 */
#include "media/engine/DisposablePacket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarnview::media::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// NAL unit headers: the reference idc in bits 5-6, the type below.
constexpr std::uint8_t kNonReferenceSlice = 0x01;
// In bits 0100 0001: type 1 like the slice above, but reference idc 2, so only the idc tells the
// two apart.
constexpr std::uint8_t kReferenceSlice = 0x41;
constexpr std::uint8_t kIdrSlice = 0x65;
constexpr std::uint8_t kSei = 0x06;
constexpr std::uint8_t kPictureParameters = 0x68;

// NAL units, each of its header and two bytes, after big-endian lengths of
// |lengthSize| bytes.
Bytes lengthPrefixed(const std::vector<std::uint8_t>& headers, int lengthSize = 4,
                     int lengthBias = 0)
{
    Bytes out;
    for (const std::uint8_t header : headers) {
        // The length is zeros and one low byte: header 0x41 with 2-byte lengths gives 00 03 41 88
        // 80. A bias makes the length disagree with the three bytes that follow it: with 5 it
        // claims 8, past the end of the packet.
        out.insert(out.end(), static_cast<std::size_t>(lengthSize - 1), 0);
        out.insert(out.end(), {static_cast<std::uint8_t>(3 + lengthBias), header, 0x88, 0x80});
    }
    return out;
}

Bytes startCoded(const std::vector<std::uint8_t>& headers)
{
    Bytes out;
    // Start codes here have four bytes; the table spells out the 3-byte form by hand.
    for (const std::uint8_t header : headers)
        out.insert(out.end(), {0, 0, 0, 1, header, 0x88, 0x80});
    return out;
}

Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// How the stream separates its NAL units: start codes, or lengths of 1, 2 or
// 4 bytes as its avcC record says.
enum class Framing { StartCodes, Length1, Length2, Length4 };

// An avcC record (no parameter sets: not read here), or none.
Bytes extradataFor(Framing framing)
{
    // The test passes this empty result on as a null extradata pointer, which stands for a stream
    // with start codes.
    if (framing == Framing::StartCodes)
        return {};
    const int lengthSize = framing == Framing::Length1 ? 1 : framing == Framing::Length2 ? 2 : 4;
    // The low two bits of the fifth byte hold the length size less one: 0xff for 4 bytes, 0xfd for
    // 2, 0xfc for 1.
    return {1, 0x64, 0, 0x28, static_cast<std::uint8_t>(0xfc | (lengthSize - 1)), 0xe0, 0};
}

struct PacketCase {
    const char* name;
    Bytes data;
    Framing framing;
    bool disposable;
    AVCodecID codec = AV_CODEC_ID_H264;
    int flags = 0;
};

constexpr Framing kLength4 = Framing::Length4;

// True needs a packet readable throughout, with at least one slice and no slice of a nonzero
// reference idc. A parameter set also keeps the packet, as later pictures may need it, and one
// stray byte after a good non-reference slice is enough for false. The HEVC row has the same bytes
// as the first row, yet is kept because the headers are read as H.264 only. The demuxer's flag
// decides alone, whatever the codec or the slice.
const PacketCase kPacketCases[] = {
    {"non-reference slice", lengthPrefixed({kNonReferenceSlice}), kLength4, true},
    {"with SEI before it", lengthPrefixed({kSei, kNonReferenceSlice}), kLength4, true},
    {"reference slice", lengthPrefixed({kReferenceSlice}), kLength4, false},
    {"IDR slice", lengthPrefixed({kIdrSlice}), kLength4, false},
    {"carries a parameter set", lengthPrefixed({kPictureParameters, kNonReferenceSlice}), kLength4,
     false},
    {"a reference slice among others", lengthPrefixed({kNonReferenceSlice, kReferenceSlice}),
     kLength4, false},
    {"SEI alone", lengthPrefixed({kSei}), kLength4, false},
    {"length past the end", lengthPrefixed({kNonReferenceSlice}, 4, 5), kLength4, false},
    {"cut inside a length", Bytes{0, 0}, kLength4, false},
    {"1-byte lengths, non-reference", lengthPrefixed({kSei, kNonReferenceSlice}, 1),
     Framing::Length1, true},
    {"1-byte lengths, reference", lengthPrefixed({kNonReferenceSlice, kReferenceSlice}, 1),
     Framing::Length1, false},
    {"1-byte length past the end", lengthPrefixed({kNonReferenceSlice}, 1, 1), Framing::Length1,
     false},
    {"2-byte lengths, non-reference", lengthPrefixed({kSei, kNonReferenceSlice}, 2),
     Framing::Length2, true},
    {"2-byte lengths, reference", lengthPrefixed({kReferenceSlice}, 2), Framing::Length2, false},
    {"cut inside a 2-byte length", joined(lengthPrefixed({kNonReferenceSlice}, 2), {0}),
     Framing::Length2, false},
    {"start codes, non-reference", startCoded({kSei, kNonReferenceSlice}), Framing::StartCodes,
     true},
    {"start codes, reference", startCoded({kReferenceSlice}), Framing::StartCodes, false},
    {"3-byte start code", Bytes{0, 0, 1, kNonReferenceSlice, 0x88}, Framing::StartCodes, true},
    {"zero bytes before the first start code", joined({0, 0}, startCoded({kNonReferenceSlice})),
     Framing::StartCodes, true},
    // A reference slice that no start code introduces must not go unjudged.
    {"a slice before the first start code",
     joined({kReferenceSlice, 0x88, 0x80}, startCoded({kNonReferenceSlice})), Framing::StartCodes,
     false},
    {"no start code at all", Bytes{kNonReferenceSlice, 0x88, 0x80}, Framing::StartCodes, false},
    {"not H.264", lengthPrefixed({kNonReferenceSlice}), kLength4, false, AV_CODEC_ID_HEVC},
    {"the demuxer says so", lengthPrefixed({kReferenceSlice}), kLength4, true, AV_CODEC_ID_HEVC,
     AV_PKT_FLAG_DISPOSABLE},
};

TEST(DisposablePacketTest, OnlyPicturesNoneReferToAreLeftOut)
{
    for (const PacketCase& c : kPacketCases) {
        SCOPED_TRACE(c.name);
        AVCodecParameters stream{};
        stream.codec_id = c.codec;
        Bytes extradata = extradataFor(c.framing);
        stream.extradata = extradata.empty() ? nullptr : extradata.data();
        stream.extradata_size = static_cast<int>(extradata.size());
        // AVPacket points to writable bytes and the table is const, so each case works on a copy.
        // The packet and the stream own nothing; both vectors must outlive the call.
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
