#include "media/engine/MediaFile.h"

#include "media/device/HeaderLimits.h"
#include "media/device/WebAddress.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <netdb.h>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

constexpr const char* kDamaged = "is damaged or cut short";

// How media from a web server is read. Opening runs on the thread that
// opens the device (the GUI thread in the player), so it is bounded as a
// whole; every wait on a socket (the connection, an answer, the next bytes)
// is bounded too, and a server silent that long counts as a lost connection.
// A lost connection is taken up again where reading stood, through a range
// request, after 0, 1 and 3 s; a server still gone after that is reported.
// A server that gives no ranges is not reconnected: it would start again
// from the first byte, which is not where playing stands.
constexpr auto kWebOpenLimit = 15s;
constexpr auto kSocketWaitLimit = 5s;
constexpr const char* kReconnectDelayMaxSeconds = "4";

AVDictionary* webOptions()
{
    const std::string socketWait =
        std::to_string(std::chrono::microseconds(kSocketWaitLimit).count());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", socketWait.c_str(), 0);
    av_dict_set(&options, "timeout", socketWait.c_str(), 0); // tcp: the connection too
    av_dict_set(&options, "reconnect", "1", 0);
    av_dict_set(&options, "reconnect_streamed", "0", 0);
    av_dict_set(&options, "reconnect_delay_max", kReconnectDelayMaxSeconds, 0);
    return options;
}

// Whether the host named in |address| is known to the resolver; true when
// the address names none, so that the error FFmpeg gave stands.
bool hostResolves(const std::string& address)
{
    char host[1024] = {};
    int port = -1;
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof(host), &port, nullptr, 0, address.c_str());
    if (!*host)
        return true;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host, nullptr, &hints, &found);
    if (found)
        freeaddrinfo(found);
    return code != EAI_NONAME && code != EAI_NODATA && code != EAI_FAIL;
}

MediaError error(MediaErrorKind kind, const std::filesystem::path& path, std::string reason)
{
    return MediaError{kind, path, std::move(reason)};
}

// Rejects what is not a readable, non-empty regular file before libavformat
// sees it, so that each case gets its own reason.
std::optional<MediaError> checkFile(const std::filesystem::path& path)
{
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (status.type() == std::filesystem::file_type::not_found)
        return error(MediaErrorKind::MissingFile, path, "no such file");
    if (code)
        return error(MediaErrorKind::DeviceFailure, path, "cannot be read: " + code.message());
    if (status.type() == std::filesystem::file_type::directory)
        return error(MediaErrorKind::NotAFile, path, "is a folder, not a file");
    if (status.type() != std::filesystem::file_type::regular)
        return error(MediaErrorKind::NotAFile, path, "is not a regular file");
    if (std::filesystem::file_size(path, code) == 0 && !code)
        return error(MediaErrorKind::EmptyFile, path, "the file is empty");
    return std::nullopt;
}

// The first bytes of the media: from the file, or from |input| when it reads
// through one.
std::vector<unsigned char> headOf(const std::filesystem::path& path, AVIOContext* input)
{
    constexpr int kHeadBytes = 64 * 1024;
    std::vector<unsigned char> head(kHeadBytes + AVPROBE_PADDING_SIZE, 0);
    int read = 0;
    if (input) {
        if (avio_seek(input, 0, SEEK_SET) == 0)
            read = std::max(avio_read(input, head.data(), kHeadBytes), 0);
    } else {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), kHeadBytes);
        read = static_cast<int>(in.gcount());
    }
    head.resize(static_cast<std::size_t>(read) + AVPROBE_PADDING_SIZE);
    return head;
}

// Whether the content, ignoring the file's name, looks like a format that
// libavformat knows: tells damaged data from data of no known format.
const AVInputFormat* recogniseContent(std::vector<unsigned char> head)
{
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(head.size() - AVPROBE_PADDING_SIZE);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    return score >= AVPROBE_SCORE_MAX / 4 ? format : nullptr;
}

// The codec's name, or its tag when libavcodec does not know it at all.
std::string codecName(const AVCodecParameters* parameters)
{
    if (parameters->codec_id == AV_CODEC_ID_NONE && parameters->codec_tag != 0) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        return av_fourcc_make_string(tag, parameters->codec_tag);
    }
    return avcodec_get_name(parameters->codec_id);
}

bool isAttachedPicture(const AVStream* stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

} // namespace

class MediaFile::WebLimits {
public:
    WebLimits(const InputInterrupt& interrupt, std::chrono::steady_clock::time_point openBy,
              OpenBreak breakOff)
        : m_interrupt(interrupt), m_openBy(openBy.time_since_epoch().count()),
          m_breakOff(std::move(breakOff))
    {
    }
    // Opening is over: reading takes as long as playing lasts.
    void opened() { m_openBy.store(kNever, std::memory_order_relaxed); }
    bool tooLate() const
    {
        return std::chrono::steady_clock::now().time_since_epoch().count() >=
               m_openBy.load(std::memory_order_relaxed);
    }
    AVIOInterruptCB callback() { return AVIOInterruptCB{&WebLimits::poll, this}; }
    // Whether reading stopped because someone asked it to, not for the server.
    bool brokenOff() const { return m_interrupt.tripped() || m_breakOff.brokenOff(); }

private:
    static constexpr auto kNever = std::chrono::steady_clock::rep{INT64_MAX};
    static int poll(void* self)
    {
        const auto* limits = static_cast<const WebLimits*>(self);
        return limits->brokenOff() || limits->tooLate() ? 1 : 0;
    }

    const InputInterrupt& m_interrupt;
    std::atomic<std::chrono::steady_clock::rep> m_openBy;
    OpenBreak m_breakOff; // whoever waits for the open gave it up
};

Result<MediaFile> MediaFile::open(const std::filesystem::path& path, OpenBreak breakOff)
{
    if (isWebAddress(path.string()))
        return openWebAddress(path, std::move(breakOff));
    if (auto failure = checkFile(path))
        return *failure;
    // "file:" keeps a name with a colon from being taken for a protocol.
    return open(path, "file:" + path.string(), MediaFile{});
}

Result<MediaFile> MediaFile::openWebAddress(const std::filesystem::path& address,
                                            OpenBreak breakOff)
{
    MediaFile file;
    file.m_webLimits = std::make_shared<WebLimits>(
        *file.m_interrupt, std::chrono::steady_clock::now() + kWebOpenLimit, std::move(breakOff));
    return open(address, address.string(), std::move(file));
}

// What went wrong, in the words of someone who opened a web page.
MediaError MediaFile::webOpenError(const std::filesystem::path& address, int code, bool brokenOff)
{
    const auto failure = [&](std::string reason) {
        return error(MediaErrorKind::NetworkFailure, address, std::move(reason));
    };
    if (brokenOff)
        return failure("opening was broken off");
    if (code == AVERROR_INVALIDDATA)
        return error(MediaErrorKind::UnknownFormat, address,
                     "is not a media file this player knows");
    if (code == AVERROR(ECONNREFUSED))
        return failure("the server refuses the connection");
    if (code == AVERROR(ETIMEDOUT))
        return failure("the server does not answer");
    if (code == AVERROR_EXIT)
        return failure("the server took longer than " +
                       std::to_string(std::chrono::seconds(kWebOpenLimit).count()) +
                       " s to send the start of the media");
    for (const int refusal :
         {AVERROR_HTTP_BAD_REQUEST, AVERROR_HTTP_UNAUTHORIZED, AVERROR_HTTP_FORBIDDEN,
          AVERROR_HTTP_NOT_FOUND, AVERROR_HTTP_OTHER_4XX}) {
        if (code == refusal)
            return failure("the server refuses it (" + averrorText(code) + ")");
    }
    if (code == AVERROR_HTTP_SERVER_ERROR)
        return failure("the server fails (" + averrorText(code) + ")");
    if (!hostResolves(address.string()))
        return failure("the server's name is not known");
    return failure("cannot be read: " + averrorText(code));
}

Result<MediaFile> MediaFile::open(const std::filesystem::path& name, IoContextPtr input)
{
    MediaFile file;
    file.m_input = std::move(input);
    return open(name, "", std::move(file));
}

Result<MediaFile> MediaFile::open(const std::filesystem::path& path, const std::string& url,
                                  MediaFile file)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return error(MediaErrorKind::DeviceFailure, path, "cannot be read: out of memory");
    raw->pb = file.m_input.get(); // none: libavformat opens the url itself
    raw->interrupt_callback =
        file.m_webLimits ? file.m_webLimits->callback() : file.m_interrupt->callback();
    AVDictionary* options = file.m_webLimits ? webOptions() : nullptr;
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (const int code = opened; code < 0) {
        if (file.m_webLimits)
            return webOpenError(path, code, file.m_webLimits->brokenOff());
        if (code == AVERROR(EACCES) || code == AVERROR(ENOMEM))
            return error(MediaErrorKind::DeviceFailure, path,
                         "cannot be read: " + averrorText(code));
        // Whatever else a demuxer says (invalid data, an argument, an input
        // error at a cut), the content tells damaged media from no media.
        if (const AVInputFormat* format = recogniseContent(headOf(path, file.m_input.get())))
            return error(MediaErrorKind::CorruptData, path,
                         std::string(kDamaged) + " (" + format->long_name + ": " +
                             averrorText(code) + ")");
        return error(MediaErrorKind::UnknownFormat, path, "is not a media file this player knows");
    }
    file.m_format.reset(raw);
    if (const int code = avformat_find_stream_info(raw, nullptr); code < 0) {
        if (file.m_webLimits &&
            (code == AVERROR_EXIT || code == AVERROR(EIO) || code == AVERROR(ETIMEDOUT)))
            return webOpenError(path, code, file.m_webLimits->brokenOff());
        return error(MediaErrorKind::CorruptData, path,
                     std::string(kDamaged) + " (" + averrorText(code) + ")");
    }
    if (file.m_webLimits)
        file.m_webLimits->opened();

    std::string missingDecoder;
    int64_t bestPixels = -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        AVStream* stream = raw->streams[i];
        stream->discard = AVDISCARD_ALL;
        const AVCodecParameters* parameters = stream->codecpar;
        const bool video =
            parameters->codec_type == AVMEDIA_TYPE_VIDEO && !isAttachedPicture(stream);
        const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!video && !audio)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        if (!decoder) {
            if (missingDecoder.empty())
                missingDecoder = codecName(parameters);
            continue;
        }
        if (video) {
            const int64_t pixels = int64_t{parameters->width} * parameters->height;
            if (pixels > bestPixels) {
                bestPixels = pixels;
                file.m_videoIndex = static_cast<int>(i);
                file.m_videoDecoder = decoder;
            }
        } else {
            file.m_audioChoices.push_back({static_cast<int>(i), decoder});
        }
    }
    if (file.m_videoIndex < 0 && file.m_audioChoices.empty()) {
        if (!missingDecoder.empty())
            return error(MediaErrorKind::UnsupportedCodec, path,
                         "no decoder for '" + missingDecoder + "'");
        return error(MediaErrorKind::NoPlayableStream, path, "no audio or video stream");
    }
    if (file.videoStream())
        file.videoStream()->discard = AVDISCARD_DEFAULT;
    if (!file.m_audioChoices.empty())
        file.chooseAudioTrack(file.defaultAudioTrack());

    file.m_startTime = raw->start_time == AV_NOPTS_VALUE ? 0 : raw->start_time;
    // A length past what a device plays is damage: it is learnt from the
    // packets instead, as for a file that states none.
    int64_t length = lengthFits(raw->duration) ? raw->duration : 0;
    if (length == 0) {
        for (AVStream* chosen : {file.videoStream(), file.audioStream()}) {
            if (!chosen || chosen->duration <= 0)
                continue;
            const int64_t stated =
                av_rescale_q(chosen->duration, chosen->time_base, AVRational{1, AV_TIME_BASE});
            if (lengthFits(stated))
                length = std::max(length, stated);
        }
    }
    file.m_length = Microseconds{length};
    return file;
}

MediaTags MediaFile::tags() const
{
    // Containers such as Ogg and FLAC-in-Ogg keep the tags on the stream.
    const auto tag = [this](const char* key) -> std::string {
        for (const AVDictionary* metadata :
             {m_format->metadata, audioStream() ? audioStream()->metadata : nullptr}) {
            if (const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0))
                return entry->value;
        }
        return {};
    };
    return MediaTags{tag("title"), tag("artist"), tag("album")};
}

std::vector<MediaChapter> MediaFile::chapters() const
{
    std::vector<MediaChapter> chapters;
    for (unsigned i = 0; i < m_format->nb_chapters; ++i) {
        const AVChapter* chapter = m_format->chapters[i];
        if (chapter->time_base.num <= 0 || chapter->time_base.den <= 0)
            continue; // a damaged header: no time can be told
        // Up, so that a seek to the start shows the chapter's first frame,
        // not the last one of the chapter before.
        int64_t time = av_rescale_q_rnd(chapter->start, chapter->time_base,
                                        AVRational{1, AV_TIME_BASE}, AV_ROUND_UP);
        if (time == std::numeric_limits<int64_t>::min())
            continue; // beyond any time a file can hold
        const Microseconds start =
            std::max(Microseconds{}, boundedMediaTime(rtl::saturatingSubtract(time, m_startTime)));
        if (m_length > Microseconds{} && start > m_length)
            continue;
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        chapters.push_back(
            MediaChapter{std::chrono::ceil<Milliseconds>(start), title ? title->value : ""});
    }
    std::ranges::stable_sort(chapters, {}, &MediaChapter::start);
    return chapters;
}

std::vector<MediaTrack> MediaFile::audioTracks() const
{
    std::vector<MediaTrack> tracks;
    for (const AudioChoice& choice : m_audioChoices) {
        const AVStream* stream = m_format->streams[choice.stream];
        const auto tag = [stream](const char* key) -> std::string {
            const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
            return entry ? entry->value : "";
        };
        // "und", ISO 639's undetermined, is what MP4 says of an untagged track.
        const std::string language = tag("language");
        tracks.push_back(MediaTrack{language == "und" ? "" : language, tag("title"),
                                    (stream->disposition & AV_DISPOSITION_DEFAULT) != 0,
                                    (stream->disposition & AV_DISPOSITION_FORCED) != 0});
    }
    return tracks;
}

bool MediaFile::chooseAudioTrack(int track)
{
    if (track < 0 || track >= static_cast<int>(m_audioChoices.size()))
        return false;
    if (AVStream* played = audioStream())
        played->discard = AVDISCARD_ALL;
    const AudioChoice& choice = m_audioChoices[static_cast<std::size_t>(track)];
    m_audioTrack = track;
    m_audioIndex = choice.stream;
    m_audioDecoder = choice.decoder;
    audioStream()->discard = AVDISCARD_DEFAULT;
    return true;
}

int MediaFile::defaultAudioTrack() const
{
    const auto tracks = audioTracks();
    const auto flagged =
        std::find_if(tracks.begin(), tracks.end(), [](const MediaTrack& t) { return t.isDefault; });
    return flagged == tracks.end() ? 0 : static_cast<int>(flagged - tracks.begin());
}

Microseconds MediaFile::mediaTime(const AVStream* stream, int64_t timestamp) const
{
    int64_t time = av_rescale_q(timestamp, stream->time_base, AVRational{1, AV_TIME_BASE});
    // av_rescale_q answers INT64_MIN to a result that overflows either way.
    if (time == std::numeric_limits<int64_t>::min() && timestamp > 0)
        time = std::numeric_limits<int64_t>::max();
    return boundedMediaTime(rtl::saturatingSubtract(time, m_startTime));
}

int64_t MediaFile::streamTime(const AVStream* stream, Microseconds time) const
{
    // Rounded down: a seek to the stream time must not pass the time asked.
    return av_rescale_q_rnd(rtl::saturatingAdd(time.count(), m_startTime),
                            AVRational{1, AV_TIME_BASE}, stream->time_base, AV_ROUND_DOWN);
}

} // namespace tarnview::media
