#pragma once

#include "media/subtitles/SubtitleDecoder.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarnview::media {

// A container opened for its subtitle streams alone: the media file read
// once more beside the device's own reading, or the text of a subtitle file.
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

    // Reads every packet of the subtitle streams to the end (or the stop),
    // with its start and duration in media time: the stream's time less
    // |startTime|.
    using PacketHandler =
        std::function<void(const AVStream&, AVPacket&, Microseconds start, Microseconds duration)>;
    void readAll(Microseconds startTime, const PacketHandler& handle);

private:
    SubtitleInput() = default;
    static int readText(void* opaque, std::uint8_t* buffer, int wanted);
    static int interrupted(void* opaque);

    std::string m_text;
    std::size_t m_offset = 0;
    const std::atomic<bool>* m_stop = nullptr;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};

} // namespace tarnview::media
