#include "media/subtitles/SubtitleInput.h"

#include <algorithm>
#include <cstring>

namespace tarnview::media {

namespace {

constexpr int kTextBufferBytes = 64 * 1024;

Microseconds timeOf(const AVStream& stream, int64_t timestamp)
{
    return Microseconds(av_rescale_q(timestamp, stream.time_base, AVRational{1, AV_TIME_BASE}));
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
    input->m_format->interrupt_callback = {&SubtitleInput::interrupted, input.get()};
    // "file:" keeps a name with a colon from being taken for a protocol.
    const std::string url = "file:" + path.string();
    if (avformat_open_input(&input->m_format, url.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(input->m_format, nullptr) < 0)
        return nullptr;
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
    input->m_io = avio_alloc_context(buffer, kTextBufferBytes, 0, input.get(),
                                     &SubtitleInput::readText, nullptr, nullptr);
    if (!input->m_io) {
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
    avformat_close_input(&m_format);
    if (m_io)
        av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

int SubtitleInput::readText(void* opaque, std::uint8_t* buffer, int wanted)
{
    auto& input = *static_cast<SubtitleInput*>(opaque);
    const std::size_t left = input.m_text.size() - input.m_offset;
    if (left == 0)
        return AVERROR_EOF;
    const std::size_t count = std::min(left, static_cast<std::size_t>(wanted));
    std::memcpy(buffer, input.m_text.data() + input.m_offset, count);
    input.m_offset += count;
    return static_cast<int>(count);
}

int SubtitleInput::interrupted(void* opaque)
{
    const auto& input = *static_cast<const SubtitleInput*>(opaque);
    return input.m_stop && input.m_stop->load() ? 1 : 0;
}

void SubtitleInput::readAll(Microseconds startTime, const PacketHandler& handle)
{
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVStream& stream = *m_format->streams[i];
        stream.discard = stream.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE ? AVDISCARD_DEFAULT
                                                                              : AVDISCARD_ALL;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return;
    while (!(m_stop && m_stop->load()) && av_read_frame(m_format, packet) >= 0) {
        const AVStream& stream = *m_format->streams[packet->stream_index];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && packet->pts != AV_NOPTS_VALUE) {
            const Microseconds start = timeOf(stream, packet->pts) - startTime;
            const Microseconds duration =
                packet->duration > 0 ? timeOf(stream, packet->duration) : Microseconds::zero();
            handle(stream, *packet, start, duration);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

} // namespace tarnview::media
