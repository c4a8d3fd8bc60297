#pragma once

#include "media/subtitles/SubtitleDecoder.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarnview::media {

// A container opened for its subtitle streams: a stretch of the media file,
// read beside the device's own reading, or the text of a subtitle file.
class SubtitleInput {
public:
    // The media file; reading breaks off once |stop| is set. nullptr when it
    // cannot be opened.
    static std::unique_ptr<SubtitleInput> openFile(const std::filesystem::path& path,
                                                   const std::atomic<bool>& stop);
    // UTF-8 text of a subtitle file in the format that FFmpeg's demuxer
    // |formatName| reads ("srt", "ass", "webvtt"); nullptr when it does not.
    static std::unique_ptr<SubtitleInput> openText(std::string text, const char* formatName);
    ~SubtitleInput();
    SubtitleInput(const SubtitleInput&) = delete;
    SubtitleInput& operator=(const SubtitleInput&) = delete;

    AVFormatContext& format() const { return *m_format; }

    // Each packet of a subtitle stream, with its start and duration in media
    // time (from the container's start, saturated as a device's times are).
    using PacketHandler =
        std::function<void(const AVStream&, AVPacket&, Microseconds start, Microseconds duration)>;
    // Reads to the end (or the stop).
    void readAll(const PacketHandler& handle);
    // Reads the packets of the file from |from| (a little before, where a
    // seek lands) until one of another stream passes |until|. False when the
    // read broke off before (a stop, a failure, a span far larger than said).
    bool readSpan(Microseconds from, Microseconds until, const PacketHandler& handle);

private:
    SubtitleInput() = default;
    static int readText(void* opaque, std::uint8_t* buffer, int wanted);
    static int interrupted(void* opaque);
    Microseconds mediaTime(const AVStream& stream, int64_t timestamp) const;
    bool stopped() const { return m_stop && m_stop->load(); }
    // Hands |packet| to |handle| when it is a subtitle's.
    void pass(AVPacket& packet, const PacketHandler& handle) const;

    std::string m_text;
    std::size_t m_offset = 0;
    const std::atomic<bool>* m_stop = nullptr;
    int64_t m_startTime = 0; // AV_TIME_BASE units
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};

} // namespace tarnview::media
