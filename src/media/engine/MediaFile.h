#pragma once

#include "media/device/MediaDevice.h"
#include "media/device/OpenBreak.h"
#include "media/engine/FfmpegHandles.h"
#include "media/engine/InputInterrupt.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace tarnview::media {

using Microseconds = std::chrono::microseconds;

// A file opened by libavformat with the streams the engine plays chosen: the
// best video stream (cover art is not video) and the audio track flagged
// default (else the first), each with a decoder. Media times are
// microseconds from the container's start, saturated at the limits of
// media/device/HeaderLimits.h.
class MediaFile {
public:
    // |path| is a file's path, or a web address (media/device/WebAddress.h)
    // read through FFmpeg's http and https protocols, HLS playlists included.
    // Opening a web address gives up soon once |breakOff| is set.
    static Result<MediaFile> open(const std::filesystem::path& path, OpenBreak breakOff = {});
    // The same for media read through |input| instead of a file; |name| names
    // it in error texts.
    static Result<MediaFile> open(const std::filesystem::path& name, IoContextPtr input);

    AVFormatContext* format() const { return m_format.get(); }
    // Whether the media comes from a web server rather than a file.
    bool fromWeb() const { return m_webLimits != nullptr; }
    // Breaks off a read under way on any thread (see InputInterrupt).
    InputInterrupt& interrupt() const { return *m_interrupt; }
    AVStream* videoStream() const { return stream(m_videoIndex); }
    AVStream* audioStream() const { return stream(m_audioIndex); }
    const AVCodec* videoDecoder() const { return m_videoDecoder; }
    const AVCodec* audioDecoder() const { return m_audioDecoder; }
    Microseconds length() const { return m_length; }
    MediaTags tags() const;
    // The container's chapters (Matroska, MP4 and its chapter tracks, Ogg),
    // in media time, ordered by start; those starting past the end are left out.
    std::vector<MediaChapter> chapters() const;

    // The audio streams that can be decoded, in the file's order, and the
    // index of the one played in that list; -1 without any.
    std::vector<MediaTrack> audioTracks() const;
    int audioTrack() const { return m_audioTrack; }
    // Plays |track| instead: the stream played before is no longer read.
    // False for an index out of range.
    bool chooseAudioTrack(int track);

    // Converts a time stamp of |stream| to media time and back.
    Microseconds mediaTime(const AVStream* stream, int64_t timestamp) const;
    int64_t streamTime(const AVStream* stream, Microseconds time) const;

private:
    // What libavformat polls for media from a web server: the interrupt, and
    // until the media is open, the time opening may take.
    class WebLimits;

    static Result<MediaFile> openWebAddress(const std::filesystem::path& address,
                                            OpenBreak breakOff);
    static Result<MediaFile> open(const std::filesystem::path& name, const std::string& url,
                                  MediaFile file);
    static MediaError webOpenError(const std::filesystem::path& address, int code, bool brokenOff);
    AVStream* stream(int index) const { return index < 0 ? nullptr : m_format->streams[index]; }
    int defaultAudioTrack() const;

    // Polled by libavformat: its address stays when the file is moved.
    std::unique_ptr<InputInterrupt> m_interrupt = std::make_unique<InputInterrupt>();
    std::shared_ptr<WebLimits> m_webLimits; // none for a file; polled where m_interrupt is
    IoContextPtr m_input; // before m_format, which reads through it until it is closed
    FormatContextPtr m_format;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    const AVCodec* m_videoDecoder = nullptr;
    const AVCodec* m_audioDecoder = nullptr;
    struct AudioChoice {
        int stream = -1;
        const AVCodec* decoder = nullptr;
    };
    std::vector<AudioChoice> m_audioChoices;
    int m_audioTrack = -1;   // in m_audioChoices
    int64_t m_startTime = 0; // AV_TIME_BASE units
    Microseconds m_length{};
};

} // namespace tarnview::media
