/*
 * Turns packets of one subtitle stream into DecodedSubtitle values through libavcodec. open() sets
 * up a codec context that the object then owns, and notes whether the codec is a text one.
 * decode() works out the display times from the packet's media time, then copies ASS lines and
 * paletted bitmaps out of libavcodec's structure before freeing it, so results do not depend on
 * the decoder's memory.
 */
#include "media/subtitles/SubtitleDecoder.h"

#include "media/device/HeaderLimits.h"

#include <cstring>

namespace tarnview::media {

namespace {

using Milliseconds = std::chrono::milliseconds;

// An end of display this late (or none at all, as 0 says for some decoders)
// means the event lasts until the next one.
constexpr std::uint32_t kUnknownEnd = UINT32_MAX;

// Multiplies the colours by alpha, rounding to the nearest: 0x80FF0000 becomes 0x80800000.
std::uint32_t premultiplied(std::uint32_t argb)
{
    const std::uint32_t alpha = argb >> 24;
    auto channel = [&](int shift) { return (((argb >> shift) & 0xFF) * alpha + 127) / 255; };
    return (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

BitmapPiece pieceOf(const AVSubtitleRect& rect)
{
    BitmapPiece piece{rect.x, rect.y, rect.w, rect.h, {}};
    piece.pixels.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h));
    // For a bitmap rectangle data[0] holds one palette index per pixel and data[1] the palette, as
    // 32-bit ARGB words with straight alpha.
    const auto* palette = reinterpret_cast<const std::uint32_t*>(rect.data[1]);
    for (int y = 0; y < rect.h; ++y) {
        const std::uint8_t* line = rect.data[0] + static_cast<std::ptrdiff_t>(y) * rect.linesize[0];
        for (int x = 0; x < rect.w; ++x) {
            const int index = line[x];
            piece.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.w) +
                         static_cast<std::size_t>(x)] =
                index < rect.nb_colors ? premultiplied(palette[index]) : 0;
        }
    }
    return piece;
}

} // namespace

std::unique_ptr<SubtitleDecoder> SubtitleDecoder::open(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    // The decoder owns the context from here on, so the early returns below free it through the
    // destructor.
    std::unique_ptr<SubtitleDecoder> decoder(new SubtitleDecoder(
        context, (avcodec_descriptor_get(codec->id)->props & AV_CODEC_PROP_TEXT_SUB) != 0));
    if (avcodec_parameters_to_context(context, stream.codecpar) < 0)
        return nullptr;
    // Tells libavcodec the unit of the packets' time stamps; it has to be set before the codec is
    // opened.
    context->pkt_timebase = stream.time_base;
    if (avcodec_open2(context, codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

SubtitleDecoder::SubtitleDecoder(AVCodecContext* context, bool text)
    : m_context(context), m_text(text)
{
}

SubtitleDecoder::~SubtitleDecoder()
{
    avcodec_free_context(&m_context);
}

std::string SubtitleDecoder::assHeader() const
{
    // Text decoders fill this in when they are opened; without one the header is an empty string.
    if (!m_context->subtitle_header)
        return {};
    return std::string(reinterpret_cast<const char*>(m_context->subtitle_header),
                       static_cast<std::size_t>(m_context->subtitle_header_size));
}

std::optional<DecodedSubtitle> SubtitleDecoder::decode(AVPacket& packet, Microseconds packetStart,
                                                       Microseconds packetDuration)
{
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(m_context, &subtitle, &got, &packet) < 0 || !got)
        return std::nullopt;
    // The packet's times come bounded; the display times the stream gives
    // are added to them as a device adds times, saturated.
    const auto after = [&](std::uint32_t milliseconds) {
        return boundedMediaTime(rtl::saturatingAdd(
            packetStart.count(),
            std::chrono::duration_cast<Microseconds>(Milliseconds(milliseconds)).count()));
    };
    DecodedSubtitle decoded;
    decoded.start = after(subtitle.start_display_time);
    // The packet's own duration goes before the decoder's end time. With a packet at 10 s lasting
    // 2 s and a start display time of 500 ms, the event runs from 10.5 s to 12 s: both count from
    // the packet's start.
    if (packetDuration > Microseconds::zero())
        decoded.end =
            boundedMediaTime(rtl::saturatingAdd(packetStart.count(), packetDuration.count()));
    else if (subtitle.end_display_time != 0 && subtitle.end_display_time != kUnknownEnd)
        decoded.end = after(subtitle.end_display_time);
    decoded.canvas = {m_context->width, m_context->height};
    // Rectangles of other types, or without usable data, are passed over. The result may therefore
    // hold no lines and no pieces and is still returned, as an empty bitmap event clears the
    // screen.
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        if (rect.type == SUBTITLE_ASS && rect.ass)
            decoded.assLines.emplace_back(rect.ass);
        else if (rect.type == SUBTITLE_BITMAP && rect.w > 0 && rect.h > 0 && rect.data[1])
            decoded.pieces.push_back(pieceOf(rect));
    }
    avsubtitle_free(&subtitle);
    return decoded;
}

} // namespace tarnview::media
