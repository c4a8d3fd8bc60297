/*
 * Reads subtitle packets with libavformat, from a file or web address or from text held in memory,
 * and hands them to a callback with their media times. openFile() and openText() build the
 * demuxer, and readAll() or readSpan() then choose the streams to keep, loop over the packets and
 * send them through pass(). mediaTime() makes times count from the start of the media, and
 * readSpan() does the reverse to seek. The stop flag given to openFile() is consulted between
 * packets and, through the interrupt callback, during blocking reads.
 */
#include "media/subtitles/SubtitleInput.h"

#include "media/device/HeaderLimits.h"
#include "media/device/WebAddress.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarnview::media {

namespace {

constexpr int kTextBufferBytes = 64 * 1024;
// A stretch read for subtitles ends after this many bytes whatever its
// times say: a few seconds of the highest bit rates a film has (a 4K remux
// runs at some 10 MB/s), never the rest of a file whose times are damaged.
constexpr int64_t kMaxSpanBytes = 256 * 1024 * 1024;

int64_t rescaled(int64_t timestamp, AVRational from, AVRational to)
{
    const int64_t time = av_rescale_q(timestamp, from, to);
    // av_rescale_q answers INT64_MIN to a result that overflows either way.
    if (time == std::numeric_limits<int64_t>::min() && timestamp > 0)
        return std::numeric_limits<int64_t>::max();
    return time;
}

bool isSubtitle(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
}

} // namespace

std::unique_ptr<SubtitleInput> SubtitleInput::openFile(const std::filesystem::path& path,
                                                       const std::atomic<bool>& stop)
{
    std::unique_ptr<SubtitleInput> input(new SubtitleInput);
    input->m_stop = &stop;
    input->m_format = avformat_alloc_context();
    if (!input->m_format)
        return nullptr;
    // Set before opening, as opening and probing can block too. The callback keeps a pointer to
    // the input, which therefore must stay at its address.
    input->m_format->interrupt_callback = {&SubtitleInput::interrupted, input.get()};
    // "file:" keeps a name with a colon from being taken for a protocol. A
    // web address is read through a connection of its own, which a silent
    // server ends after a few seconds as it ends the device's.
    const bool fromWeb = isWebAddress(path.string());
    const std::string url = fromWeb ? path.string() : "file:" + path.string();
    AVDictionary* options = nullptr;
    if (fromWeb)
        av_dict_set(&options, "rw_timeout", "5000000", 0);
    const int opened = avformat_open_input(&input->m_format, url.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // whether opening worked or not.
    av_dict_free(&options);
    // On failure avformat_open_input has already freed the context and set the pointer to null, so
    // the destructor does not free it again.
    if (opened < 0)
        return nullptr;
    if (avformat_find_stream_info(input->m_format, nullptr) < 0)
        return nullptr;
    // Given in AV_TIME_BASE units, microseconds, the same as mediaTime() subtracts.
    if (input->m_format->start_time != AV_NOPTS_VALUE)
        input->m_startTime = input->m_format->start_time;
    return input;
}

std::unique_ptr<SubtitleInput> SubtitleInput::openText(std::string text, const char* formatName)
{
    const AVInputFormat* demuxer = av_find_input_format(formatName);
    if (!demuxer)
        return nullptr;
    std::unique_ptr<SubtitleInput> input(new SubtitleInput);
    input->m_text = std::move(text);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kTextBufferBytes));
    if (!buffer)
        return nullptr;
    // Read-only and without a seek function: the demuxer gets the text from front to back through
    // readText.
    input->m_io = avio_alloc_context(buffer, kTextBufferBytes, 0, input.get(),
                                     &SubtitleInput::readText, nullptr, nullptr);
    if (!input->m_io) {
        // The I/O context takes over the buffer only once it exists, so here it has to be freed by
        // hand.
        av_free(buffer);
        return nullptr;
    }
    input->m_format = avformat_alloc_context();
    if (!input->m_format)
        return nullptr;
    input->m_format->pb = input->m_io;
    if (avformat_open_input(&input->m_format, nullptr, demuxer, nullptr) < 0)
        return nullptr;
    return input;
}

SubtitleInput::~SubtitleInput()
{
    // The demuxer goes first because it uses the I/O context. It does not close one supplied by
    // the caller, so that is freed afterwards, starting with its buffer: libavformat may have
    // replaced the one allocated in openText(), which is why the context's pointer is used.
    avformat_close_input(&m_format);
    if (m_io)
        av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

int SubtitleInput::readText(void* opaque, std::uint8_t* buffer, int wanted)
{
    auto& input = *static_cast<SubtitleInput*>(opaque);
    const std::size_t left = input.m_text.size() - input.m_offset;
    // The end must be told by AVERROR_EOF, as a read callback is not to return 0 for it.
    if (left == 0)
        return AVERROR_EOF;
    const std::size_t count = std::min(left, static_cast<std::size_t>(wanted));
    std::memcpy(buffer, input.m_text.data() + input.m_offset, count);
    input.m_offset += count;
    return static_cast<int>(count);
}

int SubtitleInput::interrupted(void* opaque)
{
    return static_cast<const SubtitleInput*>(opaque)->stopped() ? 1 : 0;
}

// With a time base of 1/1000 and a start time of 1400000, timestamp 12000 becomes 12000000 -
// 1400000 microseconds, 10.6 s into the media.
Microseconds SubtitleInput::mediaTime(const AVStream& stream, int64_t timestamp) const
{
    return boundedMediaTime(rtl::saturatingSubtract(
        rescaled(timestamp, stream.time_base, AVRational{1, AV_TIME_BASE}), m_startTime));
}

void SubtitleInput::pass(AVPacket& packet, const PacketHandler& handle) const
{
    const AVStream& stream = *m_format->streams[packet.stream_index];
    if (!isSubtitle(stream) || packet.pts == AV_NOPTS_VALUE)
        return;
    const Microseconds start = mediaTime(stream, packet.pts);
    // The end is converted as a time of its own and the duration taken as the difference, so start
    // plus duration stays within the bounds. A missing or negative duration gives zero.
    const Microseconds end =
        mediaTime(stream, rtl::saturatingAdd(packet.pts, std::max<int64_t>(packet.duration, 0)));
    handle(stream, packet, start, end - start);
}

void SubtitleInput::readAll(const PacketHandler& handle)
{
    // Set on every call, since readSpan() leaves a different choice of streams behind. Discarding
    // lets the demuxer skip sound and picture data where the format allows it.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        m_format->streams[i]->discard =
            isSubtitle(*m_format->streams[i]) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return;
    while (!stopped() && av_read_frame(m_format, packet) >= 0) {
        pass(*packet, handle);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// One stream besides the subtitles is read, for its times: subtitle packets
// alone may lie minutes apart. The sound's take the fewest bytes.
bool SubtitleInput::readSpan(Microseconds from, Microseconds until, const PacketHandler& handle)
{
    int clock = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (clock < 0)
        clock = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVStream& stream = *m_format->streams[i];
        stream.discard =
            isSubtitle(stream) || static_cast<int>(i) == clock ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // Stream -1 below means the target is in AV_TIME_BASE units on the file's own clock, so the
    // start time is added back.
    const int64_t target = rtl::saturatingAdd(std::max(from, Microseconds{0}).count(), m_startTime);
    // The seek lands at or before the target, so the handler may also get subtitles from before
    // |from|. If the plain seek fails, any position up to the target is accepted.
    if (av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(m_format, -1, std::numeric_limits<int64_t>::min(), target, target, 0) <
            0)
        return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    const auto position = [this] { return m_format->pb ? avio_tell(m_format->pb) : 0; };
    const int64_t first = position();
    bool whole = false;
    for (;;) {
        if (stopped() || position() - first > kMaxSpanBytes)
            break;
        const int code = av_read_frame(m_format, packet);
        if (code < 0) {
            // Only the end of the file counts as having read the span whole; other errors, like
            // the byte limit and a stop, leave it false.
            whole = code == AVERROR_EOF;
            break;
        }
        const AVStream& stream = *m_format->streams[packet->stream_index];
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Only packets of other streams end the span; a subtitle later than |until| is still
        // passed on. Without a sound or video stream, reading goes on to the end of the file, the
        // byte limit or a stop.
        if (!isSubtitle(stream) && stamp != AV_NOPTS_VALUE && mediaTime(stream, stamp) > until) {
            whole = true;
            av_packet_unref(packet);
            break;
        }
        pass(*packet, handle);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // A stop can also interrupt the last read, so an end reached while stopping is not reported as
    // whole.
    return whole && !stopped();
}

} // namespace tarnview::media
