#pragma once

#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarnview::media {

// Takes the packets of a file's subtitle streams as the device's reading
// meets them, so that the file is read once for pictures, sound and
// subtitles alike.
class SubtitlePacketSink {
public:
    // On the thread reading the file (one at a time): |packet| of |stream|,
    // whose time stamps are at media time |start| and last |duration| (zero
    // when unknown). The packet stays the caller's.
    virtual void takeSubtitlePacket(const AVStream& stream, AVPacket& packet,
                                    std::chrono::microseconds start,
                                    std::chrono::microseconds duration) = 0;

protected:
    ~SubtitlePacketSink() = default;
};

} // namespace tarnview::media
