// The raster path's cost per picture: CPU time of converting one decoded
// picture to the packed RGB the window shows, at the sizes users' windows
// have, by the converter the surface uses and by the bilinear libswscale
// path it replaced.
//
//   tarnview-picture-bench [--frames N]

#include "media/device/VideoFrame.h"
#include "media/video/FrameConverter.h"

#include <QImage>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using tarnview::media::AVFramePtr;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A picture shaped as films are: smooth gradients, a little grain, chroma
// near grey; an HDR one mostly below reference white, its highlights up to
// about 400 cd/m2. The scalers' cost does not depend on what a picture
// shows; the tone mapping's does, a little.
AVFramePtr makePicture(AVPixelFormat format, int width, int height, bool pq)
{
    AVFramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no memory for the picture");
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    const int depth = description->comp[0].depth;
    std::mt19937 random(7);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : width >> description->log2_chroma_w;
        const int h = plane == 0 ? height : height >> description->log2_chroma_h;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* line = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < w; ++x) {
                const int grain = static_cast<int>(random() % 8);
                const int value = plane == 0 ? 24 + (x + y) * (pq ? 136 : 200) / (w + h) + grain
                                             : 88 + (plane == 1 ? x * 80 / w : y * 80 / h);
                if (depth > 8)
                    reinterpret_cast<std::uint16_t*>(line)[x] =
                        static_cast<std::uint16_t>(value << (depth - 8));
                else
                    line[x] = static_cast<std::uint8_t>(value);
            }
        }
    }
    frame->colorspace = pq ? AVCOL_SPC_BT2020_NCL : AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (pq) {
        frame->color_trc = AVCOL_TRC_SMPTE2084;
        frame->color_primaries = AVCOL_PRI_BT2020;
        AVMasteringDisplayMetadata* mastering =
            av_mastering_display_metadata_create_side_data(frame.get());
        mastering->max_luminance = av_make_q(1000, 1);
        mastering->has_luminance = 1;
    }
    return frame;
}

// The path before: libswscale's bilinear scaler straight to packed RGB, told
// the picture's matrix and range before each picture.
class BilinearSwscale {
public:
    bool convert(const AVFrame& picture, QImage& into)
    {
        m_context = sws_getCachedContext(
            m_context, picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
            into.width(), into.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_context)
            return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_context, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* const planes[4] = {into.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {static_cast<int>(into.bytesPerLine()), 0, 0, 0};
        return sws_scale(m_context, picture.data, picture.linesize, 0, picture.height, planes,
                         strides) > 0;
    }
    ~BilinearSwscale() { sws_freeContext(m_context); }

private:
    SwsContext* m_context = nullptr;
};

struct Cost {
    double cpuMs;  // of every thread
    double wallMs; // how long a picture waits for its conversion
};

Cost costPerPicture(int frames, const std::function<bool()>& convert)
{
    if (!convert()) // builds what is cached, as the first picture of a film does
        throw std::runtime_error("the picture could not be converted");
    const double start = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        convert();
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wallStart;
    return {(processSeconds() - start) * 1000.0 / frames, wall.count() / frames};
}

struct Case {
    const char* name;
    AVPixelFormat format;
    int width;
    int height;
    int shownWidth;
    int shownHeight;
    bool pq = false;
};

// 1272x716 is the picture of a 1280x720 film in the 1272x777 window that
// openbox fits on a 1280x1024 screen; 2560x1440 is X 2.
const Case kCases[] = {
    {"720p at its own size", AV_PIX_FMT_YUV420P, 1280, 720, 1280, 720},
    {"720p fitted", AV_PIX_FMT_YUV420P, 1280, 720, 1272, 716},
    {"720p X 2", AV_PIX_FMT_YUV420P, 1280, 720, 2560, 1440},
    {"1080p at its own size", AV_PIX_FMT_YUV420P, 1920, 1080, 1920, 1080},
    {"1080p fitted", AV_PIX_FMT_YUV420P, 1920, 1080, 1272, 716},
    {"1080p X 2", AV_PIX_FMT_YUV420P, 1920, 1080, 3840, 2160},
    {"1080p 10-bit fitted", AV_PIX_FMT_YUV420P10LE, 1920, 1080, 1272, 716},
    {"1080p 10-bit PQ fitted", AV_PIX_FMT_YUV420P10LE, 1920, 1080, 1272, 716, true},
    {"1080p 10-bit PQ X 2", AV_PIX_FMT_YUV420P10LE, 1920, 1080, 3840, 2160, true},
    {"2160p 10-bit PQ in 1280x720", AV_PIX_FMT_YUV420P10LE, 3840, 2160, 1280, 720, true},
    {"2160p 10-bit PQ at its own size", AV_PIX_FMT_YUV420P10LE, 3840, 2160, 3840, 2160, true},
};

} // namespace

int main(int argc, char** argv)
{
    int frames = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, std::stoi(argv[i + 1]));
    }
    std::printf("%-32s %10s %10s %10s\n", "picture", "before_ms", "now_ms", "now_wall_ms");
    for (const Case& c : kCases) {
        const AVFramePtr picture = makePicture(c.format, c.width, c.height, c.pq);
        QImage image(c.shownWidth, c.shownHeight, QImage::Format_RGB32);
        BilinearSwscale before;
        tarnview::media::FrameConverter now(AV_PIX_FMT_RGB32);
        const Cost beforeCost =
            costPerPicture(frames, [&] { return before.convert(*picture, image); });
        const Cost nowCost = costPerPicture(frames, [&] {
            return now.convert(*picture, image.size(), image.bits(),
                               static_cast<int>(image.bytesPerLine()));
        });
        std::printf("%-32s %10.2f %10.2f %10.2f\n", c.name, beforeCost.cpuMs, nowCost.cpuMs,
                    nowCost.wallMs);
    }
    return 0;
}
