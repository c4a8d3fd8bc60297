// HDR light levels that a container keeps for the whole stream reach the
// pictures, which the video surfaces tone-map by.

#include "EngineTestSupport.h"
#include "TestMedia.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

#include <stdexcept>

namespace tarnview::media::test {
namespace {

// Deleter for a demuxer from avformat_open_input: the call closes the file as well as freeing the
// context, and the pointer it sets to null is only this operator's own copy.
struct InputClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Deleter for a muxer whose file this code opened itself. avformat_free_context leaves pb open, so
// the file is closed first, while the context can still be read; a pb that is still null, as after
// a throw before avio_open, is no problem.
struct OutputFree {
    void operator()(AVFormatContext* context) const
    {
        avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// Room for `size` bytes of side data that the stream owns, or null when out of memory. Newer
// libavcodec keeps such data in the codec parameters, older in the stream itself. The bytes come
// uninitialised, so the caller must fill in the whole struct.
std::uint8_t* newStreamSideData(AVStream& stream, AVPacketSideDataType type, std::size_t size)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    AVPacketSideData* data = av_packet_side_data_new(
        &stream.codecpar->coded_side_data, &stream.codecpar->nb_coded_side_data, type, size, 0);
    return data ? data->data : nullptr;
#else
    return av_stream_new_side_data(&stream, type, size);
#endif
}

// `from`'s video remuxed into Matroska with a mastering display and content
// light levels of peakNits on the stream alone, as a container keeps them:
// ffmpeg's command line has no way to set them there.
std::filesystem::path withStreamLightLevels(const std::filesystem::path& from,
                                            const std::string& name, unsigned peakNits)
{
    const auto to = mediaFolder() / name;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, from.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + from.string());
    std::unique_ptr<AVFormatContext, InputClose> input(opened);
    AVFormatContext* made = nullptr;
    if (avformat_find_stream_info(input.get(), nullptr) < 0 ||
        avformat_alloc_output_context2(&made, nullptr, "matroska", to.c_str()) < 0)
        throw std::runtime_error("cannot remux " + from.string());
    // Nothing leaks if the check above throws: when reading the stream info fails, no output has
    // been allocated yet.
    std::unique_ptr<AVFormatContext, OutputFree> output(made);
    const AVStream* source = input->streams[0];
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        throw std::runtime_error("cannot make the stream of " + to.string());
    // The tag copied from MP4 need not be valid in Matroska; with 0 the muxer picks its own.
    stream->codecpar->codec_tag = 0;
    // Only a wish: avformat_write_header may replace it, so the packets below are rescaled to what
    // the stream holds by then.
    stream->time_base = source->time_base;
    auto* mastering = reinterpret_cast<AVMasteringDisplayMetadata*>(newStreamSideData(
        *stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)));
    auto* content = reinterpret_cast<AVContentLightMetadata*>(newStreamSideData(
        *stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata)));
    if (!mastering || !content)
        throw std::runtime_error("no memory for light levels");
    *mastering = AVMasteringDisplayMetadata{};
    // Luminances are fractions in candelas per square metre: 4000/1 at most and 5/1000 = 0.005 at
    // least. has_primaries stays 0, so the colour primaries count as not given.
    mastering->max_luminance = av_make_q(static_cast<int>(peakNits), 1);
    mastering->min_luminance = av_make_q(5, 1000);
    mastering->has_luminance = 1;
    *content = AVContentLightMetadata{peakNits, 400};
    // Matroska stores the light levels in the track's header, so they must be on the stream before
    // it is written.
    if (avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(output.get(), nullptr) < 0)
        throw std::runtime_error("cannot write " + to.string());
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input.get(), packet) >= 0) {
        if (packet->stream_index == 0) {
            av_packet_rescale_ts(packet, source->time_base, stream->time_base);
            packet->stream_index = 0;
            // Takes over the packet's data and leaves the packet blank; the unref below matters
            // for packets of other streams, which are skipped.
            av_interleaved_write_frame(output.get(), packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (av_write_trailer(output.get()) < 0)
        throw std::runtime_error("cannot finish " + to.string());
    // The file is closed as `output` goes out of scope, so it is complete once the caller has the
    // path.
    return to;
}

// The picture's MaxCLL, or 0 without side data, which no case expects, so missing levels fail the
// comparison.
unsigned contentLightOf(const VideoFrame& frame)
{
    const AVFrameSideData* data =
        av_frame_get_side_data(frame.picture.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
    return data ? reinterpret_cast<const AVContentLightMetadata*>(data->data)->MaxCLL : 0;
}

double masteringPeakOf(const VideoFrame& frame)
{
    const AVFrameSideData* data =
        av_frame_get_side_data(frame.picture.get(), AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
    return data
               ? av_q2d(
                     reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data)->max_luminance)
               : 0.0;
}

struct LightLevelsCase {
    const char* name;
    // Element 1 must be the encoder's name: the test builds its file names from it.
    std::vector<std::string> encoding;
    unsigned contentLight; // what the pictures must carry
    double masteringPeak;
};

// Both files get 4000 on the stream, so the number read tells its source: 4000 came from the
// container, 1000 from the picture. x265 takes luminance in units of 0.0001, hence L(10000000,...)
// is a peak of 1000.
TEST(EngineLightLevelsTest, PicturesCarryTheStreamsLightLevelsWhereTheyHaveNone)
{
    const std::vector<std::string> pq = {"-color_primaries", "bt2020",      "-color_trc",
                                         "smpte2084",        "-colorspace", "bt2020nc"};
    const LightLevelsCase kCases[] = {
        {"only the stream has them", {"-c:v", "libx264"}, 4000, 4000},
        // HEVC's own SEI, repeated before each keyframe, is the picture's.
        {"the pictures have their own",
         {"-c:v", "libx265", "-x265-params",
          "log-level=error:hdr10=1:repeat-headers=1:max-cll=1000,300:"
          "master-display=G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)"
          "L(10000000,50)"},
         1000,
         1000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {
            "-f",       "lavfi",      "-i", "testsrc2=size=64x64:rate=25:duration=0.4",
            "-pix_fmt", "yuv420p10le"};
        arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
        arguments.insert(arguments.end(), pq.begin(), pq.end());
        const std::string stem = std::string("light-levels-") + c.encoding[1];
        const auto path =
            withStreamLightLevels(makeMedia(stem + ".mp4", arguments), stem + ".mkv", 4000);
        RecordingListener listener;
        RecordingSink sink;
        auto device = openOrFail(path, listener);
        ASSERT_TRUE(device);
        device->setVideoSink(&sink);
        // Read with no seek or play before it: the test counts on the sink having a picture once
        // it is set.
        const auto frame = sink.shownFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(contentLightOf(*frame), c.contentLight);
        EXPECT_DOUBLE_EQ(masteringPeakOf(*frame), c.masteringPeak);
        device->setVideoSink(nullptr);
    }
}

} // namespace
} // namespace tarnview::media::test
