/*
 * Makes YUV pictures with known sample codes and turns them into images through FrameConverter.
 * Colours become codes in encodeYuv, makePatchFrame sets such codes side by side, and makeFrame
 * writes the samples and colour tags into an AVFrame. That frame then goes to rasterPicture, which
 * returns the converted image.
 */
#include "TestFrames.h"

#include "media/video/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <stdexcept>

namespace tarnview::media::test {

// Asks sample for the code at each plane, column and row, counted in that plane's own samples. The
// format must have three separate planes, since every plane is written one sample per column.
AVFramePtr makeFrame(AVPixelFormat format, QSize size, const FrameTags& tags,
                     const SampleAt& sample)
{
    AVFramePtr frame(av_frame_alloc());
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    frame->format = format;
    frame->width = size.width();
    frame->height = size.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::runtime_error("no memory for a test picture");
    frame->colorspace = tags.space;
    frame->color_range = tags.range;
    frame->color_trc = tags.transfer;
    frame->color_primaries = tags.primaries;
    frame->chroma_location = tags.chroma;
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    const bool wide = description->comp[0].depth > 8;
    for (int plane = 0; plane < 3; ++plane) {
        const int shiftX = plane == 0 ? 0 : description->log2_chroma_w;
        const int shiftY = plane == 0 ? 0 : description->log2_chroma_h;
        // Negating around the shift rounds up: 33 luma columns at shift 1 give 17 chroma columns,
        // not 16.
        const int width = -((-size.width()) >> shiftX);
        const int height = -((-size.height()) >> shiftY);
        for (int y = 0; y < height; ++y) {
            // Steps by linesize because lines may be padded beyond their width.
            std::uint8_t* line = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < width; ++x) {
                const int code = sample(plane, x, y);
                if (wide)
                    reinterpret_cast<std::uint16_t*>(line)[x] = static_cast<std::uint16_t>(code);
                else
                    line[x] = static_cast<std::uint8_t>(code);
            }
        }
    }
    return frame;
}

AVFramePtr makePatchFrame(AVPixelFormat format, int patchWidth, int height, const FrameTags& tags,
                          const std::vector<std::array<int, 3>>& codes)
{
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
    const int count = static_cast<int>(codes.size());
    return makeFrame(format, {patchWidth * count, height}, tags, [&](int plane, int x, int) {
        // Brings a chroma column back to luma columns before picking the patch: with 33-pixel
        // patches, chroma column 16 is luma 32, still patch 0, and 17 is 34, patch 1.
        const int shift = plane == 0 ? 0 : description->log2_chroma_w;
        return codes[static_cast<std::size_t>((x << shift) / patchWidth)][plane];
    });
}

std::array<int, 3> encodeYuv(std::array<double, 3> rgb, AVColorSpace space, bool fullRange,
                             int depth)
{
    // BT.601 weights, kept for every space but the two below.
    double kr = 0.299;
    double kb = 0.114;
    if (space == AVCOL_SPC_BT709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (space == AVCOL_SPC_BT2020_NCL) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double y = kr * rgb[0] + (1.0 - kr - kb) * rgb[1] + kb * rgb[2];
    // The divisor bounds cb to -0.5..0.5: pure blue has y = kb and gives exactly 0.5.
    const double cb = (rgb[2] - y) / (2.0 * (1.0 - kb));
    const double cr = (rgb[0] - y) / (2.0 * (1.0 - kr));
    const double scale = std::ldexp(1.0, depth - 8);
    const double most = std::ldexp(1.0, depth) - 1.0;
    const double middle = std::ldexp(1.0, depth - 1);
    const auto code = [&](double value) {
        // Full-range chroma can overshoot: 8-bit pure blue gives 128 + 127.5 = 255.5, held to 255.
        return static_cast<int>(std::lround(std::clamp(value, 0.0, most)));
    };
    if (fullRange)
        return {code(y * most), code(middle + cb * most), code(middle + cr * most)};
    // Limited range scales the 8-bit codes: 75 % white is 180.25, so 180 in 8 bits and 721 in 10.
    return {code((16.0 + 219.0 * y) * scale), code((128.0 + 224.0 * cb) * scale),
            code((128.0 + 224.0 * cr) * scale)};
}

// Uses a new converter each time, so no state passes between pictures. A failed conversion returns
// a null image, which callers must check; any format but RGBA8888 is written as RGB32.
QImage rasterPicture(const AVFrame& frame, QSize size, QImage::Format format)
{
    QImage image(size, format);
    FrameConverter converter(format == QImage::Format_RGBA8888 ? AV_PIX_FMT_RGBA
                                                               : AV_PIX_FMT_RGB32);
    if (!converter.convert(frame, size, image.bits(), static_cast<int>(image.bytesPerLine())))
        return {};
    return image;
}

} // namespace tarnview::media::test
