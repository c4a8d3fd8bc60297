#pragma once

#include "media/device/MediaDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tarnview::media {

using Microseconds = std::chrono::microseconds;

// A piece of a bitmap subtitle: premultiplied ARGB pixels placed on the
// track's canvas.
struct BitmapPiece {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// What one subtitle packet holds, at media times.
struct DecodedSubtitle {
    Microseconds start{};
    std::optional<Microseconds> end;   // none: until the track's next event
    std::vector<std::string> assLines; // text tracks: events as ASS lines
    std::vector<BitmapPiece> pieces;   // bitmap tracks; none clears the screen
    VideoSize canvas;                  // bitmap tracks: the size their places refer to
};

// Decodes one subtitle stream with libavcodec: text formats (SubRip, ASS,
// WebVTT, MP4 timed text...) into ASS event lines, bitmap formats (DVD,
// Blu-ray, DVB) into pieces with their palette applied.
class SubtitleDecoder {
public:
    // nullptr when libavcodec has no decoder for the stream's codec.
    static std::unique_ptr<SubtitleDecoder> open(const AVStream& stream);
    ~SubtitleDecoder();
    SubtitleDecoder(const SubtitleDecoder&) = delete;
    SubtitleDecoder& operator=(const SubtitleDecoder&) = delete;

    bool isText() const { return m_text; }
    // The ASS header (styles, play resolution) that text events refer to.
    std::string assHeader() const;
    // The subtitle in |packet|, whose time stamps are at media time
    // |packetStart| and last |packetDuration| (zero when unknown); nothing
    // for a packet that holds none or cannot be decoded.
    std::optional<DecodedSubtitle> decode(AVPacket& packet, Microseconds packetStart,
                                          Microseconds packetDuration);

private:
    explicit SubtitleDecoder(AVCodecContext* context, bool text);

    AVCodecContext* m_context;
    bool m_text;
};

} // namespace tarnview::media
