#include "media/engine/VideoDecoder.h"

#include "media/device/HeaderLimits.h"
#include "media/engine/DisposablePacket.h"

#include <algorithm>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/display.h>
}

namespace tarnview::media {

namespace {

// Damaged packets are skipped; this many in a row means the stream is lost.
constexpr int kMaxFailuresInARow = 50;

// The picture's size with its sample aspect ratio applied. A ratio that would
// make it wider than any picture we show, or narrower than a pixel, is damage:
// the pixels are taken as square.
VideoSize displaySizeOf(AVFormatContext* format, AVStream* stream)
{
    const AVCodecParameters* parameters = stream->codecpar;
    const VideoSize coded{parameters->width, parameters->height};
    const AVRational aspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
    if (aspect.num <= 0 || aspect.den <= 0)
        return coded;
    // Exact in 64 bits: the coded width fits (checked at open), the ratio is ints.
    const int64_t width = (int64_t{coded.width} * aspect.num + aspect.den / 2) / aspect.den;
    if (width < 1 || width > kMaxPictureSide)
        return coded;
    return {static_cast<int>(width), coded.height};
}

// The display matrix's turn, clockwise and to the nearest quarter.
int rotationOf(const AVStream* stream)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData* data =
        av_packet_side_data_get(stream->codecpar->coded_side_data,
                                stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    const auto* matrix = data && data->size >= 9 * sizeof(int32_t)
                             ? reinterpret_cast<const int32_t*>(data->data)
                             : nullptr;
#else
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (size < 9 * sizeof(int32_t))
        matrix = nullptr;
#endif
    if (!matrix)
        return 0;
    const double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise))
        return 0;
    const long quarters = std::lround(-counterclockwise / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

Microseconds frameDurationOf(AVStream* stream)
{
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return Microseconds{40'000};
    return boundedMediaTime(av_rescale(1'000'000, rate.den, rate.num));
}

bool flaggedInterlaced(const AVFrame& picture)
{
#ifdef AV_FRAME_FLAG_INTERLACED
    return (picture.flags & AV_FRAME_FLAG_INTERLACED) != 0;
#else
    return picture.interlaced_frame != 0;
#endif
}

} // namespace

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::open(const MediaFile& file, FrameCache& cache,
                                                         const std::filesystem::path& path,
                                                         DecoderProfile profile)
{
    AVStream* stream = file.videoStream();
    if (!pictureFits(stream->codecpar->width, stream->codecpar->height))
        return MediaError{MediaErrorKind::CorruptData, path,
                          "its pictures of " + std::to_string(stream->codecpar->width) + "x" +
                              std::to_string(stream->codecpar->height) +
                              " are outside 1 to 16384 on a side"};
    CodecContextPtr context(avcodec_alloc_context3(file.videoDecoder()));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return MediaError{MediaErrorKind::DeviceFailure, path, "cannot set up the video decoder"};
    context->pkt_timebase = stream->time_base;
    // Frame threads for throughput while playing; a paused step costs one
    // frame's decoding once the pipeline is full, so their latency is no cost.
    // One a core: FFmpeg's own choice adds one more, whose picture in flight
    // (12 MB at 4K) buys no speed when the cores are busy anyway.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    context->thread_count =
        static_cast<int>(profile.threads > 0 ? std::min(profile.threads, cores) : cores);
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (profile.skipLoopFilter)
        context->skip_loop_filter = AVDISCARD_ALL;
    if (const int code = avcodec_open2(context.get(), file.videoDecoder(), nullptr); code < 0)
        return MediaError{MediaErrorKind::UnsupportedCodec, path,
                          std::string("cannot open the ") + file.videoDecoder()->name +
                              " decoder: " + averrorText(code)};
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(file, std::move(context), cache));
}

VideoDecoder::VideoDecoder(const MediaFile& file, CodecContextPtr context, FrameCache& cache)
    : m_file(file), m_stream(file.videoStream()), m_context(std::move(context)), m_cache(cache),
      m_displaySize(displaySizeOf(file.format(), file.videoStream())),
      m_rotation(rotationOf(file.videoStream())),
      m_frameDuration(frameDurationOf(file.videoStream())), m_lightLevels(*file.videoStream())
{
}

VideoDecoder::Next VideoDecoder::peek(const PacketSource& source)
{
    while (!m_peeked) {
        if (m_ended)
            return {Status::EndOfStream, nullptr};
        if (m_deinterlacer) {
            const int pulled = m_deinterlacer->pull(m_scratch.get());
            if (pulled == 0) {
                m_peeked = wrap(m_scratch.get());
                continue;
            }
            if (pulled != AVERROR(EAGAIN)) {
                // Emptied: at the end of the stream, or for pictures of a new size.
                m_deinterlacer.reset();
                if (m_held->buf[0])
                    pass(m_held.get());
                continue;
            }
        }
        const int received = avcodec_receive_frame(m_context.get(), m_scratch.get());
        if (received == 0) {
            m_failuresInARow = 0;
            ++m_framesDecoded;
            pass(m_scratch.get());
        } else if (received == AVERROR_EOF) {
            if (m_deinterlacer) {
                m_deinterlacer->finish(); // its last picture comes out
                continue;
            }
            m_ended = true;
            if (m_lastDecoded && !m_endedAtTarget)
                m_cache.markLast(*m_lastDecoded);
        } else if (received == AVERROR(EAGAIN)) {
            auto popped = source();
            switch (popped.status) {
            case PacketQueue::PopStatus::Packet:
                if (m_endsAtTarget && liesPastTarget(*popped.packet)) {
                    m_endedAtTarget = true;
                    drain();
                    break;
                }
                m_lastPacket = PacketMark{popped.packet->dts, popped.packet->pos};
                send(std::move(popped.packet));
                break;
            case PacketQueue::PopStatus::EndOfStream:
                drain();
                break;
            case PacketQueue::PopStatus::Interrupted:
            case PacketQueue::PopStatus::Empty:
                return {Status::Interrupted, nullptr};
            }
        } else if (++m_failuresInARow > kMaxFailuresInARow) {
            return {Status::Failed, nullptr};
        }
    }
    return {Status::Frame, m_peeked};
}

// A decoded picture goes to the frame it becomes, or into the deinterlacer,
// whose pictures peek() takes out.
void VideoDecoder::pass(AVFrame* picture)
{
    if (!deinterlaces(*picture)) {
        m_peeked = wrap(picture); // nullptr for a frame it cannot place or show
        return;
    }
    if (m_deinterlacer && !m_deinterlacer->accepts(*picture)) {
        // The pictures held go out first, through the filter made for them.
        av_frame_move_ref(m_held.get(), picture);
        m_deinterlacer->finish();
        return;
    }
    if (!m_deinterlacer) {
        m_deinterlacer = Deinterlacer::create(*picture, m_stream->time_base, m_deinterlace);
        if (!m_deinterlacer) {
            m_cannotDeinterlace = true; // shown as decoded rather than not at all
            m_peeked = wrap(picture);
            return;
        }
    }
    m_deinterlacer->push(picture);
}

// Once a filter is there every picture passes it, so that none overtakes the
// one it holds back.
bool VideoDecoder::deinterlaces(const AVFrame& picture) const
{
    if (m_deinterlacer)
        return true;
    if (m_cannotDeinterlace || m_deinterlace == DeinterlaceMode::Off)
        return false;
    return m_deinterlace == DeinterlaceMode::On || flaggedInterlaced(picture);
}

void VideoDecoder::setDeinterlace(DeinterlaceMode mode)
{
    m_deinterlace = mode;
    m_cannotDeinterlace = false;
}

VideoDecoder::FramePtr VideoDecoder::take()
{
    m_previous = std::move(m_peeked);
    m_peeked = nullptr;
    return m_previous;
}

void VideoDecoder::setTarget(Microseconds target, Microseconds keepFrom, bool endsThere)
{
    if (m_latestToTarget && *m_latestToTarget > target)
        m_latestToTarget.reset();
    m_target = target;
    m_keepFrom = keepFrom;
    m_endsAtTarget = endsThere;
}

void VideoDecoder::drain()
{
    if (m_draining)
        return;
    m_draining = true;
    avcodec_send_packet(m_context.get(), nullptr);
}

// Decoding times only grow and no frame shows before it is decoded: every
// packet after one decoded after the target shows after it too. Both times
// must say so; a packet without them proves nothing. Until a frame at or
// before the target was sent, the first one after it is the one to show.
bool VideoDecoder::liesPastTarget(const AVPacket& packet) const
{
    return m_target && m_latestToTarget && packet.dts != AV_NOPTS_VALUE &&
           packet.pts != AV_NOPTS_VALUE && m_file.mediaTime(m_stream, packet.dts) > *m_target &&
           m_file.mediaTime(m_stream, packet.pts) > *m_target;
}

void VideoDecoder::flush(bool atStart)
{
    avcodec_flush_buffers(m_context.get());
    m_peeked = nullptr;
    m_previous = nullptr;
    m_lastDecoded.reset();
    m_atStart = atStart;
    m_awaitingKeyframe = !atStart;
    m_target.reset();
    m_latestToTarget.reset();
    m_maybeSkipped.clear();
    m_draining = false;
    m_endsAtTarget = false;
    m_endedAtTarget = false;
    m_ended = false;
    m_failuresInARow = 0;
    m_deinterlacer.reset(); // its pictures lie before the place the demuxer moved from
    av_frame_unref(m_held.get());
    m_lastPacket.reset();
}

void VideoDecoder::exchangeState(VideoDecoder& other)
{
    std::swap(m_context, other.m_context);
    std::swap(m_scratch, other.m_scratch);
    std::swap(m_peeked, other.m_peeked);
    std::swap(m_previous, other.m_previous);
    std::swap(m_lastDecoded, other.m_lastDecoded);
    std::swap(m_lastDuration, other.m_lastDuration);
    std::swap(m_atStart, other.m_atStart);
    std::swap(m_awaitingKeyframe, other.m_awaitingKeyframe);
    std::swap(m_target, other.m_target);
    std::swap(m_keepFrom, other.m_keepFrom);
    std::swap(m_latestToTarget, other.m_latestToTarget);
    std::swap(m_maybeSkipped, other.m_maybeSkipped);
    std::swap(m_draining, other.m_draining);
    std::swap(m_endsAtTarget, other.m_endsAtTarget);
    std::swap(m_endedAtTarget, other.m_endedAtTarget);
    std::swap(m_deinterlace, other.m_deinterlace);
    std::swap(m_deinterlacer, other.m_deinterlacer);
    std::swap(m_held, other.m_held);
    std::swap(m_cannotDeinterlace, other.m_cannotDeinterlace);
    std::swap(m_ended, other.m_ended);
    std::swap(m_failuresInARow, other.m_failuresInARow);
    std::swap(m_lastPacket, other.m_lastPacket);
}

void VideoDecoder::send(PacketPtr packet)
{
    // Transport and program streams seek to any packet: what comes before
    // the next keyframe cannot be decoded.
    if (m_awaitingKeyframe && !(packet->flags & AV_PKT_FLAG_KEY))
        return;
    m_awaitingKeyframe = false;
    bool skip = false;
    if (packet->pts != AV_NOPTS_VALUE) {
        const Microseconds time = m_file.mediaTime(m_stream, packet->pts);
        skip = skippable(time);
        if (skip) {
            Microseconds& shownBefore = m_maybeSkipped[time];
            shownBefore = std::max(shownBefore, *m_latestToTarget);
        }
        if (m_target && time <= *m_target && (!m_latestToTarget || time > *m_latestToTarget))
            m_latestToTarget = time;
    }
    if (skip && isDisposable(*packet, *m_stream->codecpar))
        return;
    m_context->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (avcodec_send_packet(m_context.get(), packet.get()) < 0)
        ++m_failuresInARow; // a damaged packet: the next one may decode
}

// A frame left out can be the one on screen at |time| unless the packet it
// was left out for, sent after it and shown later, lies at or before |time|.
bool VideoDecoder::mayMissFrameAt(Microseconds time) const
{
    auto skipped =
        m_previous ? m_maybeSkipped.upper_bound(m_previous->time) : m_maybeSkipped.begin();
    for (; skipped != m_maybeSkipped.end() && skipped->first <= time; ++skipped)
        if (skipped->second > time)
            return true;
    return false;
}

// A frame at |packetTime| cannot be the one on screen at the target when a
// frame sent already lies after it and not after the target. Only the time
// between frames counts, never a nominal rate: with a variable rate the
// frame before a long pause shows long after its own time.
bool VideoDecoder::skippable(Microseconds packetTime) const
{
    return m_target && packetTime < m_keepFrom && m_latestToTarget &&
           packetTime < *m_latestToTarget;
}

VideoDecoder::FramePtr VideoDecoder::wrap(AVFrame* picture)
{
    if (!pictureFits(picture->width, picture->height)) {
        av_frame_unref(picture); // a damaged frame that no surface could take
        return nullptr;
    }
    m_lightLevels.addTo(*picture);
    int64_t timestamp = picture->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = picture->pts;
    Microseconds time{};
    if (timestamp != AV_NOPTS_VALUE)
        time = m_file.mediaTime(m_stream, timestamp);
    else if (m_lastDecoded)
        time = *m_lastDecoded + m_lastDuration;
    else if (!m_atStart) {
        // Nothing tells where this frame lies until one with a time has come.
        av_frame_unref(picture);
        return nullptr;
    }
    auto frame = std::make_shared<VideoFrame>();
    frame->picture.reset(av_frame_alloc());
    av_frame_move_ref(frame->picture.get(), picture);
    frame->time = time;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    const int64_t duration = frame->picture->duration;
#else
    const int64_t duration = frame->picture->pkt_duration;
#endif
    frame->duration = duration > 0 ? boundedMediaTime(av_rescale_q(duration, m_stream->time_base,
                                                                   AVRational{1, 1'000'000}))
                                   : m_frameDuration;
    frame->displaySize = m_displaySize;
    frame->rotation = m_rotation;

    // A frame links to the one decoded before it only when no frame left out
    // could lie between them; the cache trusts nothing across a gap.
    const bool linked = m_lastDecoded && *m_lastDecoded < frame->time &&
                        m_maybeSkipped.lower_bound(*m_lastDecoded + Microseconds{1}) ==
                            m_maybeSkipped.lower_bound(frame->time);
    m_cache.insert(frame, linked ? m_lastDecoded : std::nullopt);
    m_maybeSkipped.erase(m_maybeSkipped.begin(), m_maybeSkipped.upper_bound(frame->time));
    m_lastDecoded = frame->time;
    m_lastDuration = frame->duration;
    m_atStart = false;
    return frame;
}

} // namespace tarnview::media
