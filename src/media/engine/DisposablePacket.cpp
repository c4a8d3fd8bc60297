#include "media/engine/DisposablePacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnview::media {

namespace {

enum class NalVerdict { Disposable, Needed, NoSlice };

// One NAL unit by its header byte: a slice other pictures may refer to, or a
// parameter set the next pictures need, must reach the decoder.
NalVerdict judge(std::uint8_t header)
{
    const int type = header & 0x1f;
    const int referenceIdc = (header >> 5) & 0x3;
    switch (type) {
    case 1: // slice of a non-IDR picture
    case 2: // data partition A
        return referenceIdc == 0 ? NalVerdict::Disposable : NalVerdict::Needed;
    case 6:  // SEI
    case 9:  // access unit delimiter
    case 12: // filler
        return NalVerdict::NoSlice;
    default: // IDR slices, partitions B and C, parameter sets, anything unknown
        return NalVerdict::Needed;
    }
}

// Folds a packet's NAL units: disposable only when it has a slice and every
// unit allows it.
class PacketVerdict {
public:
    bool add(std::uint8_t header)
    {
        const NalVerdict verdict = judge(header);
        if (verdict == NalVerdict::Needed)
            m_needed = true;
        if (verdict == NalVerdict::Disposable)
            m_slice = true;
        return !m_needed;
    }
    bool disposable() const { return m_slice && !m_needed; }

private:
    bool m_slice = false;
    bool m_needed = false;
};

// MP4 and Matroska store each NAL unit after its length in 1 to 4 bytes, as
// the stream's avcC record says; anything that does not add up is needed.
bool lengthPrefixedDisposable(std::span<const std::uint8_t> data, int lengthSize)
{
    PacketVerdict verdict;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < static_cast<std::size_t>(lengthSize))
            return false;
        std::size_t length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | data[at++];
        if (length == 0 || length > data.size() - at)
            return false;
        if (!verdict.add(data[at]))
            return false;
        at += length;
    }
    return verdict.disposable();
}

// Transport and program streams separate NAL units with start codes; zero
// bytes may come before the first one, anything else is not a NAL unit that
// can be judged.
bool startCodeDisposable(std::span<const std::uint8_t> data)
{
    const auto first = std::find_if(data.begin(), data.end(), [](std::uint8_t b) { return b; });
    if (first - data.begin() < 2 || first == data.end() || *first != 1)
        return false;
    PacketVerdict verdict;
    for (std::size_t at = 0; at + 3 < data.size(); ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1)
            continue;
        at += 3;
        if (!verdict.add(data[at]))
            return false;
    }
    return verdict.disposable();
}

// The NAL length size of an avcC record; none for start codes.
std::optional<int> nalLengthSize(const AVCodecParameters& stream)
{
    if (stream.extradata_size < 7 || stream.extradata[0] != 1)
        return std::nullopt;
    return (stream.extradata[4] & 0x3) + 1;
}

} // namespace

bool isDisposable(const AVPacket& packet, const AVCodecParameters& stream)
{
    if (packet.flags & AV_PKT_FLAG_DISPOSABLE)
        return true;
    if (stream.codec_id != AV_CODEC_ID_H264 || !packet.data || packet.size <= 0)
        return false;
    const std::span<const std::uint8_t> data(packet.data, static_cast<std::size_t>(packet.size));
    if (const auto lengthSize = nalLengthSize(stream))
        return lengthPrefixedDisposable(data, *lengthSize);
    return startCodeDisposable(data);
}

} // namespace tarnview::media
