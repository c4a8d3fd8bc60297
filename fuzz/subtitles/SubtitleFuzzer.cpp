// libFuzzer target for the subtitles. The first byte chooses the path: the
// text of a subtitle file (SubRip, ASS, WebVTT) through the loader, or an
// embedded track of one of the subtitle codecs, its header and packets (times
// of any size) through the decoder into a track. Either is then asked for its
// events and drawn at a few times and sizes on the renderer's thread.
#include "media/subtitles/SubtitleRenderer.h"
#include "media/subtitles/SubtitleSet.h"
#include "media/subtitles/SubtitleText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace tarnview::media;
using Microseconds = std::chrono::microseconds;

constexpr std::array<const char*, 3> kTextFormats = {"srt", "ass", "webvtt"};
constexpr std::array<AVCodecID, 8> kCodecs = {
    AV_CODEC_ID_SUBRIP,       AV_CODEC_ID_ASS,          AV_CODEC_ID_WEBVTT,
    AV_CODEC_ID_MOV_TEXT,     AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_HDMV_PGS_SUBTITLE,
    AV_CODEC_ID_DVB_SUBTITLE, AV_CODEC_ID_TEXT};
constexpr int kMaxPackets = 64;
constexpr int kDrawings = 4;
constexpr int kMaxSide = 2048;

// Waits until every job posted to the renderer before it has run.
void waitForRenderer()
{
    std::promise<void> done;
    SubtitleRenderer::process().post([&done](AssPainter*) { done.set_value(); });
    done.get_future().wait();
}

VideoSize sizeFrom(FuzzedDataProvider& data)
{
    return {data.ConsumeIntegralInRange(1, kMaxSide), data.ConsumeIntegralInRange(1, kMaxSide)};
}

Microseconds timeFrom(FuzzedDataProvider& data)
{
    return Microseconds(data.ConsumeIntegral<int64_t>());
}

// Asks for the events and drawings at times and sizes from |data|, waiting
// for each drawing.
struct Drawing {
    Microseconds time;
    VideoSize area;
};

std::vector<Drawing> drawingsFrom(FuzzedDataProvider& data)
{
    std::vector<Drawing> drawings;
    for (int i = 0; i < kDrawings; ++i)
        drawings.push_back({timeFrom(data), sizeFrom(data)});
    return drawings;
}

void draw(SubtitleSet& set, const std::vector<Drawing>& drawings)
{
    for (const Drawing& drawing : drawings) {
        (void)set.eventAt(drawing.time);
        (void)set.drawingFor(drawing.time, drawing.area);
        waitForRenderer();
    }
}

void drawFileText(FuzzedDataProvider& data)
{
    const char* format = data.PickValueInArray(kTextFormats);
    const auto drawings = drawingsFrom(data);
    const auto set = SubtitleSet::make("fuzzed.mkv", sizeFrom(data));
    const std::string text = data.ConsumeRemainingBytesAsString();
    ASS_Library* library = SubtitleRenderer::process().library();
    if (!library)
        std::abort();
    auto loaded = loadSubtitleText(text, format, {}, *library);
    if (!loaded)
        return;
    set->addFileTrack(std::move(loaded->track));
    draw(*set, drawings);
}

void drawEmbeddedTrack(FuzzedDataProvider& data)
{
    AVFormatContext* format = avformat_alloc_context();
    AVStream* stream = format ? avformat_new_stream(format, nullptr) : nullptr;
    if (!stream)
        std::abort();
    stream->time_base = {1, data.ConsumeIntegralInRange(1, 90'000)};
    stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
    stream->codecpar->codec_id = data.PickValueInArray(kCodecs);
    stream->codecpar->width = data.ConsumeIntegralInRange(0, kMaxSide);
    stream->codecpar->height = data.ConsumeIntegralInRange(0, kMaxSide);
    const std::string header = data.ConsumeRandomLengthString(4096);
    if (!header.empty()) {
        stream->codecpar->extradata =
            static_cast<std::uint8_t*>(av_mallocz(header.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::copy(header.begin(), header.end(), stream->codecpar->extradata);
        stream->codecpar->extradata_size = static_cast<int>(header.size());
    }
    stream->disposition = AV_DISPOSITION_DEFAULT;
    const auto drawings = drawingsFrom(data);
    const auto set = SubtitleSet::make("fuzzed.mkv", sizeFrom(data));
    set->addStreams(*format);
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; i < kMaxPackets && data.remaining_bytes() > 0; ++i) {
        const Microseconds start = timeFrom(data);
        const Microseconds duration = timeFrom(data);
        const std::string bytes = data.ConsumeRandomLengthString(16 * 1024);
        if (av_new_packet(packet, static_cast<int>(bytes.size())) < 0)
            std::abort();
        std::copy(bytes.begin(), bytes.end(), packet->data);
        packet->pts = packet->dts = start.count();
        set->take(stream->index, *packet, start, duration);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    draw(*set, drawings);
    avformat_free_context(format);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool())
        drawFileText(data);
    else
        drawEmbeddedTrack(data);
    return 0;
}
