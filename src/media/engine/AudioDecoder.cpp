/*
 * Turns audio packets into timed chunks of interleaved float samples, in one output format fixed
 * at opening. open() sets up the codec and turns away unusable formats; decode() feeds it a packet
 * and passes each frame that comes out through convert(), which resamples and times it. The
 * resampler and the end time of the last chunk carry over between frames, so packets go in stream
 * order, with a flush() before decoding resumes elsewhere or after the end.
 */
#include "media/engine/AudioDecoder.h"

#include "media/device/HeaderLimits.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace tarnview::media {

Result<std::unique_ptr<AudioDecoder>> AudioDecoder::open(const MediaFile& file,
                                                         const std::filesystem::path& path,
                                                         std::optional<Output> output)
{
    AVStream* stream = file.audioStream();
    CodecContextPtr context(avcodec_alloc_context3(file.audioDecoder()));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return MediaError{MediaErrorKind::DeviceFailure, path, "cannot set up the audio decoder"};
    context->pkt_timebase = stream->time_base;
    if (const int code = avcodec_open2(context.get(), file.audioDecoder(), nullptr); code < 0)
        return MediaError{MediaErrorKind::UnsupportedCodec, path,
                          std::string("cannot open the ") + file.audioDecoder()->name +
                              " decoder: " + averrorText(code)};
    // Checked once the codec is open, since opening may fill in or change what the container
    // stated.
    if (context->sample_rate <= 0 || context->ch_layout.nb_channels <= 0)
        return MediaError{MediaErrorKind::CorruptData, path, "audio stream without a format"};
    if (!sampleRateFits(context->sample_rate))
        return MediaError{MediaErrorKind::CorruptData, path,
                          "its audio at " + std::to_string(context->sample_rate) +
                              " Hz is outside 1 kHz to 768 kHz"};
    if (!channelsFit(context->ch_layout.nb_channels))
        return MediaError{MediaErrorKind::CorruptData, path,
                          "its audio has " + std::to_string(context->ch_layout.nb_channels) +
                              " channels, more than 64"};
    // Mono stays mono and anything wider is mixed down to stereo: 6 channels give min(6, 2) = 2.
    if (!output)
        output = Output{std::min(context->ch_layout.nb_channels, 2), context->sample_rate};
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<AudioDecoder>(new AudioDecoder(file, std::move(context), *output));
}

// Keeps a reference to |file|, which must outlive the decoder.
AudioDecoder::AudioDecoder(const MediaFile& file, CodecContextPtr context, Output output)
    : m_file(file), m_stream(file.audioStream()), m_context(std::move(context)),
      m_channels(output.channels), m_sampleRate(output.sampleRate)
{
}

// Appends to |chunks| without clearing it; one packet may add none or several. A null packet
// starts draining, and the loop then collects the frames the codec still held back.
void AudioDecoder::decode(const AVPacket* packet, std::vector<Chunk>& chunks)
{
    if (avcodec_send_packet(m_context.get(), packet) < 0 && packet)
        return; // a damaged packet: its sound is lost, the next one may decode
    while (avcodec_receive_frame(m_context.get(), m_scratch.get()) == 0) {
        Chunk chunk;
        if (convert(m_scratch.get(), chunk))
            chunks.push_back(std::move(chunk));
        av_frame_unref(m_scratch.get());
    }
}

void AudioDecoder::flush()
{
    avcodec_flush_buffers(m_context.get());
    // Drops the samples held inside the resampler, which belong to the old place; convert() builds
    // a new one for the next frame.
    m_resampler.reset();
    m_nextTime.reset();
}

bool AudioDecoder::convert(const AVFrame* frame, Chunk& chunk)
{
    if (!sampleRateFits(frame->sample_rate) || !channelsFit(frame->ch_layout.nb_channels))
        return false; // a damaged frame: resampling it could take any amount of memory
    // The resampler follows the frames' format, which a stream may change.
    const InputFormat input{
        frame->format, frame->sample_rate, frame->ch_layout.nb_channels,
        frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0};
    // The channel mask counts too, so a layout with as many channels but other speakers also gets
    // a new resampler.
    if (!m_resampler || !(input == m_input)) {
        AVChannelLayout out{};
        av_channel_layout_default(&out, m_channels);
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, m_sampleRate,
                                const_cast<AVChannelLayout*>(&frame->ch_layout),
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0)
            return false;
        m_resampler.reset(resampler);
        if (swr_init(resampler) < 0) {
            // Without this the next frame of the same format could meet a resampler that was never
            // initialised.
            m_resampler.reset();
            return false;
        }
        m_input = input;
    }
    // Negative for an error, which no size may become.
    const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (capacity <= 0)
        return false;
    // |capacity| is an upper bound in frames per channel; the surplus is cut off after converting.
    chunk.samples.resize(static_cast<std::size_t>(capacity) * m_channels);
    auto* out = reinterpret_cast<uint8_t*>(chunk.samples.data());
    const int converted =
        swr_convert(m_resampler.get(), &out, capacity,
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted <= 0)
        return false;
    chunk.samples.resize(static_cast<std::size_t>(converted) * m_channels);
    const int64_t timestamp = frame->best_effort_timestamp;
    // A frame without a timestamp starts where the last chunk ended, or at 0 when there is none to
    // follow.
    chunk.time = timestamp != AV_NOPTS_VALUE ? m_file.mediaTime(m_stream, timestamp)
                                             : m_nextTime.value_or(Microseconds{0});
    // 1024 frames at 48000 Hz last 21333 µs. The product needs 64 bits: an int would overflow from
    // 2148 frames on.
    m_nextTime = chunk.time + Microseconds{int64_t{converted} * 1'000'000 / m_sampleRate};
    return true;
}

} // namespace tarnview::media
