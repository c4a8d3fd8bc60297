// Seeks and steps land on the frame on screen at the target in the shapes of
// media people have: transport streams with a start offset, MPEG program
// streams (whose demuxers land on any packet, and whose packets do not all
// carry a time), Matroska, WebM, MP4 with B-frames and variable frame rates.

#include "EngineTestSupport.h"
#include "TestMedia.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tarnview::media::test {
namespace {

using namespace std::chrono_literals;

// 25 frames a second, except where the frame-time rule says otherwise.
Microseconds constantRate(int frame)
{
    return frame * 40ms;
}

// Ten frames 40 ms apart, then a pause of 200 ms more, and so on.
Microseconds pausedEveryTenth(int frame)
{
    return frame * 40ms + frame / 10 * 200ms;
}

struct Container {
    const char* name;
    const char* file;
    std::vector<std::string> encoding; // after the picture source
    int frames;
    Microseconds (*frameTime)(int frame) = constantRate;
    const char* filter = nullptr; // sets variable frame times
};

std::vector<std::string> source(const Container& c)
{
    std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                          "testsrc2=size=160x120:rate=25:duration=" +
                                              std::to_string(c.frames / 25.0)};
    if (c.filter) {
        for (const char* argument : {"-vf", c.filter, "-fps_mode", "passthrough"})
            arguments.emplace_back(argument);
    }
    arguments.insert(arguments.end(), c.encoding.begin(), c.encoding.end());
    return arguments;
}

const Container kContainers[] = {
    {"H.264 transport stream with a start offset, 2 s GOP",
     "offset.ts",
     {"-c:v", "libx264", "-g", "50", "-pix_fmt", "yuv420p", "-output_ts_offset", "1.459"},
     150},
    {"MPEG-2 program stream",
     "mpeg2.mpg",
     {"-c:v", "mpeg2video", "-g", "25", "-bf", "2", "-f", "mpeg"},
     150},
    {"MPEG-1 program stream",
     "mpeg1.mpg",
     {"-c:v", "mpeg1video", "-g", "25", "-bf", "2", "-f", "mpeg"},
     150},
    {"H.264 with B-frames in Matroska",
     "bframes.mkv",
     {"-c:v", "libx264", "-g", "50", "-bf", "3", "-pix_fmt", "yuv420p"},
     150},
    {"VP9 in WebM",
     "vp9.webm",
     {"-c:v", "libvpx-vp9", "-g", "50", "-deadline", "realtime", "-cpu-used", "8"},
     150},
    {"H.264 with B-frames in MP4",
     "bframes.mp4",
     {"-c:v", "libx264", "-g", "50", "-bf", "3", "-pix_fmt", "yuv420p"},
     150},
    {"variable frame rate with B-frames in Matroska",
     "vfr.mkv",
     {"-c:v", "libx264", "-g", "50", "-bf", "3", "-pix_fmt", "yuv420p"},
     100,
     pausedEveryTenth,
     "settb=1/1000,setpts=(N*0.04+floor(N/10)*0.2)/TB"},
};

void PrintTo(const Container& c, std::ostream* out)
{
    *out << c.name;
}

// The time of the frame on screen at |target|.
int64_t frameAt(const Container& c, Microseconds target)
{
    int frame = 0;
    while (frame + 1 < c.frames && c.frameTime(frame + 1) <= target)
        ++frame;
    return c.frameTime(frame).count();
}

class EngineContainerTest : public ::testing::TestWithParam<Container> {
protected:
    void SetUp() override
    {
        const Container& c = GetParam();
        m_device = openOrFail(makeMedia(c.file, source(c)), m_listener);
        ASSERT_TRUE(m_device);
        m_device->setVideoSink(&m_sink);
    }
    void TearDown() override
    {
        if (m_device)
            m_device->setVideoSink(nullptr);
    }

    Microseconds lastFrame() const { return GetParam().frameTime(GetParam().frames - 1); }

    RecordingListener m_listener;
    RecordingSink m_sink;
    std::unique_ptr<MediaDevice> m_device;
};

TEST_P(EngineContainerTest, SeeksLandOnTheFrameOnScreenAtTheTarget)
{
    const Container& c = GetParam();
    // Far and near, forward and back, onto and around keyframes, at both ends
    // and in the pauses of the variable rate.
    std::vector<Microseconds> targets = {1000ms, 0ms,    2100ms, 4100ms, 4150ms, 4190ms, 1990ms,
                                         2000ms, 5500ms, 10ms,   3330ms, 2448ms, 5990ms, 20s,
                                         0ms,    700ms,  3000ms, 1900ms, 119ms,  4999ms};
    for (int frame = 9; frame < c.frames; frame += 10) // just before the next frame
        targets.push_back(c.frameTime(std::min(frame + 1, c.frames - 1)) - 5ms);
    const Microseconds end = lastFrame();
    for (const Microseconds target : targets) {
        SCOPED_TRACE(testing::Message() << "seek to " << target.count() << " us");
        m_device->seek(std::chrono::floor<Milliseconds>(target));
        const Milliseconds place =
            std::min(std::chrono::floor<Milliseconds>(target), m_device->length());
        EXPECT_EQ(m_device->position(), place);
        settle(*m_device);
        EXPECT_EQ(m_sink.shownTime(), frameAt(c, std::min(target, end + 1ms)));
    }
}

TEST_P(EngineContainerTest, StepsGoFrameByFrameAcrossKeyframes)
{
    const Container& c = GetParam();
    // From just after a keyframe, back over it one frame at a time, then
    // forward again; then from the end back, as after playing to the end.
    for (const Microseconds start : {Microseconds{2050ms}, Microseconds{20s}}) {
        m_device->seek(std::chrono::floor<Milliseconds>(start));
        int frame = 0;
        while (frame + 1 < c.frames && c.frameTime(frame + 1) <= start)
            ++frame;
        for (const int move : {-1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, -1}) {
            frame = std::clamp(frame + move, 0, c.frames - 1);
            m_device->step(move);
            settle(*m_device);
            SCOPED_TRACE(testing::Message()
                         << "from " << start.count() << " us to frame " << frame);
            EXPECT_EQ(m_sink.shownTime(), c.frameTime(frame).count());
            EXPECT_EQ(m_device->position(), std::chrono::ceil<Milliseconds>(c.frameTime(frame)));
        }
    }
}

// The picture's pixels as one string, plane by plane and row by row, without
// the padding at the end of each row.
std::string pixelsOf(const AVFrame& picture)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    std::string pixels;
    for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(picture.format));
         ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(picture.height, format->log2_chroma_h) : picture.height;
        const int width =
            av_image_get_linesize(static_cast<AVPixelFormat>(picture.format), picture.width, plane);
        for (int row = 0; row < rows; ++row) {
            const auto* line = picture.data[plane] + std::ptrdiff_t{row} * picture.linesize[plane];
            pixels.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(width));
        }
    }
    return pixels;
}

// Every picture of |path| in order, decoded one after another by a decoder of
// FFmpeg's own with nothing left out: what a seek must show.
std::vector<std::string> picturesInOrder(const std::filesystem::path& path)
{
    std::vector<std::string> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return pictures;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder, picture) == 0) {
            pictures.push_back(pixelsOf(*picture));
            av_frame_unref(picture);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return pictures;
}

TEST_P(EngineContainerTest, SeeksShowThePicturesPlayingShows)
{
    // Frames left out on the way to a target must be those nothing refers to:
    // the picture shown is the one decoded in order, pixel for pixel.
    const Container& c = GetParam();
    const std::vector<std::string> inOrder = picturesInOrder(makeMedia(c.file, source(c)));
    ASSERT_EQ(inOrder.size(), static_cast<std::size_t>(c.frames));
    for (const int frame : {c.frames - 1, 37, 99, 12, 61, 88}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        m_device->seek(std::chrono::ceil<Milliseconds>(c.frameTime(frame)));
        settle(*m_device);
        const auto shown = m_sink.shownFrame();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->time, c.frameTime(frame));
        EXPECT_TRUE(pixelsOf(*shown->picture) == inOrder[static_cast<std::size_t>(frame)]);
    }
}

std::string testName(const ::testing::TestParamInfo<Container>& param)
{
    std::string name = param.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EngineContainerTest, ::testing::ValuesIn(kContainers), testName);

} // namespace
} // namespace tarnview::media::test
