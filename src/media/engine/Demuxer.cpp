#include "media/engine/Demuxer.h"

#include "rtl/SaturatingMath.h"

#include <algorithm>

namespace tarnview::media {

namespace {

using namespace std::chrono_literals;

// Packets read ahead: this much time of each stream...
constexpr Microseconds kReadAhead = 1s;
// ...or this many bytes of one stream, or of both together.
constexpr std::size_t kReadAheadBytes = 8 * 1024 * 1024;
constexpr std::size_t kReadAheadTotalBytes = 16 * 1024 * 1024;
// Where the file ends this much or more before the length it stated, it was
// cut short.
constexpr Microseconds kCutShortSlack = 2s;
// A time stamp this far past the end of the file's span, or, when the file
// states none, this far ahead of the packet before it, is damage: playing
// would wait for it, idle, as long as it says. Well-formed files end within
// a frame or two of the length they state, and the streams played together
// are interleaved within a second or so of each other.
constexpr Microseconds kTimeStampJumpLimit = 10s;

// Formats whose times may jump (transport and program streams) find a time
// by searching the bytes, which may land a little after it: their start is
// their first byte.
void seekToStart(AVFormatContext* format)
{
    const int flags = format->iformat->flags;
    if ((flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
        return;
    av_seek_frame(format, -1, format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time,
                  AVSEEK_FLAG_BACKWARD);
}

std::string wholeSeconds(Microseconds time)
{
    return std::to_string(std::chrono::floor<std::chrono::milliseconds>(time).count() / 1000);
}

} // namespace

Demuxer::Demuxer(const std::filesystem::path& path, MediaFile file)
    : m_path(path), m_file(std::move(file)), m_length(m_file.length())
{
}

void Demuxer::useStreams(bool video, bool audio)
{
    m_readsVideo = video;
    m_readsAudio = audio;
    if (!video && m_file.videoStream()) {
        m_file.videoStream()->discard = AVDISCARD_ALL;
        m_videoPackets.clear();
    }
    if (!audio && m_file.audioStream()) {
        m_file.audioStream()->discard = AVDISCARD_ALL;
        m_audioPackets.clear();
    }
}

void Demuxer::passSubtitles(SubtitlePacketSink* sink)
{
    m_subtitles = sink;
    for (unsigned i = 0; i < m_file.format()->nb_streams; ++i) {
        AVStream* stream = m_file.format()->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            stream->discard = sink ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

std::optional<MediaError> Demuxer::readPacket()
{
    if (m_placeLost)
        return std::nullopt;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    if (const int code = av_read_frame(m_file.format(), packet.get()); code < 0) {
        // Whatever a demuxer makes of a read broken off under it (an error,
        // or an end that Matroska then keeps answering), the file goes on.
        if (code == AVERROR_EXIT || m_file.interrupt().tripped()) {
            m_placeLost = true;
            return std::nullopt;
        }
        const AVIOContext* input = m_file.format()->pb;
        // From a web server, FFmpeg has reconnected as often as it may.
        if (const int failure = input && input->error < 0 ? input->error : code;
            m_file.fromWeb() && failure != AVERROR_EOF && failure != AVERROR_EXIT)
            return MediaError{MediaErrorKind::NetworkFailure, m_path,
                              "the connection to the server is lost (" + averrorText(failure) +
                                  ")"};
        if (code != AVERROR_EOF || (input && input->error < 0))
            return MediaError{MediaErrorKind::CorruptData, m_path,
                              "is damaged or cut short: " +
                                  averrorText(input && input->error < 0 ? input->error : code)};
        if (endsBeforeItsLength())
            return MediaError{MediaErrorKind::CorruptData, m_path,
                              "is damaged or cut short: it ends at " + wholeSeconds(m_lastRead) +
                                  " s of " + wholeSeconds(m_length.value()) + " s"};
        endInput();
        return std::nullopt;
    }
    AVStream* stream = m_file.format()->streams[packet->stream_index];
    // An event's times say nothing of the file's length or damage.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        passSubtitle(*stream, *packet);
        return std::nullopt;
    }
    if (packet->pts != AV_NOPTS_VALUE) {
        const Microseconds time = m_file.mediaTime(stream, packet->pts);
        if (isDamagedTime(time)) {
            // Without its times the decoder places the packet after the one
            // before it.
            packet->pts = AV_NOPTS_VALUE;
            packet->dts = AV_NOPTS_VALUE;
        } else {
            m_lastRead = time;
            const int64_t end =
                rtl::saturatingAdd(packet->pts, std::max<int64_t>(packet->duration, 0));
            m_length.sawUntil(m_file.mediaTime(stream, end));
        }
        m_previousTime = time;
    }
    if (stream == m_file.videoStream() && m_readsVideo)
        m_videoPackets.push(std::move(packet));
    else if (stream == m_file.audioStream() && m_readsAudio)
        m_audioPackets.push(std::move(packet));
    return std::nullopt;
}

void Demuxer::passSubtitle(const AVStream& stream, AVPacket& packet)
{
    if (!m_subtitles || packet.pts == AV_NOPTS_VALUE)
        return;
    const Microseconds start = m_file.mediaTime(&stream, packet.pts);
    const Microseconds end = m_file.mediaTime(
        &stream, rtl::saturatingAdd(packet.pts, std::max<int64_t>(packet.duration, 0)));
    m_subtitles->takeSubtitlePacket(stream, packet, start, end - start);
}

PacketQueue::Popped Demuxer::videoPacketNow()
{
    for (;;) {
        auto popped = m_videoPackets.pop(PacketQueue::Wait::NonBlocking);
        if (popped.status != PacketQueue::PopStatus::Empty)
            return popped;
        if (m_placeLost)
            return {PacketQueue::PopStatus::Interrupted, nullptr};
        if (readPacket())
            endInput();
    }
}

int64_t Demuxer::readAheadOf(const AVStream* stream) const
{
    return m_file.streamTime(stream, kReadAhead) - m_file.streamTime(stream, 0us);
}

bool Demuxer::hasReadAhead() const
{
    const bool videoFull =
        !m_readsVideo || m_videoPackets.enough(readAheadOf(m_file.videoStream()), kReadAheadBytes);
    const bool audioFull =
        !m_readsAudio || m_audioPackets.enough(readAheadOf(m_file.audioStream()), kReadAheadBytes);
    return (videoFull && audioFull) ||
           m_videoPackets.bytes() + m_audioPackets.bytes() >= kReadAheadTotalBytes;
}

double Demuxer::readAheadFill() const
{
    if (m_ended || hasReadAhead())
        return 1.0;
    double fill = 1.0;
    if (m_readsVideo)
        fill =
            std::min(fill, m_videoPackets.fill(readAheadOf(m_file.videoStream()), kReadAheadBytes));
    if (m_readsAudio)
        fill =
            std::min(fill, m_audioPackets.fill(readAheadOf(m_file.audioStream()), kReadAheadBytes));
    return fill;
}

bool Demuxer::seek(const AVStream* stream, Microseconds target)
{
    AVFormatContext* format = m_file.format();
    // A read broken off leaves the input at its end with the error, until a
    // seek that moves its bytes (which not every demuxer's seek does); the
    // error would read as damage once the file ends.
    if (m_placeLost && format->pb && format->pb->error == AVERROR_EXIT) {
        format->pb->error = 0;
        format->pb->eof_reached = 0;
    }
    bool atStart = target <= 0us;
    if (atStart || av_seek_frame(format, stream->index, m_file.streamTime(stream, target),
                                 AVSEEK_FLAG_BACKWARD) < 0) {
        seekToStart(format);
        atStart = true;
    }
    m_videoPackets.clear();
    m_audioPackets.clear();
    m_ended = false;
    m_placeLost = m_file.interrupt().tripped(); // the seek may have been broken off
    m_lastRead = atStart ? 0us : target; // reading goes on from the keyframe at or before it
    m_previousTime = m_lastRead;
    return atStart;
}

void Demuxer::interrupt(bool interrupted)
{
    m_videoPackets.interrupt(interrupted);
    m_audioPackets.interrupt(interrupted);
}

void Demuxer::endInput()
{
    m_length.reachedEnd();
    m_ended = true;
    m_videoPackets.pushEndOfStream();
    m_audioPackets.pushEndOfStream();
}

bool Demuxer::isDamagedTime(Microseconds time) const
{
    if (statesItsSpan())
        return time > m_file.length() + kTimeStampJumpLimit;
    return time > m_previousTime + kTimeStampJumpLimit;
}

// Lengths estimated from the bit rate are no measure of where times end.
bool Demuxer::statesItsSpan() const
{
    return m_file.length() > 0us &&
           m_file.format()->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

// A file cut short after it opened ends without an error from the demuxer:
// its last packets fall short of the length it stated.
bool Demuxer::endsBeforeItsLength() const
{
    return statesItsSpan() && m_lastRead + kCutShortSlack < m_file.length();
}

} // namespace tarnview::media
