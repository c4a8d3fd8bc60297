#pragma once

#include "media/device/VideoFrame.h"

#include <QImage>
#include <QSize>

#include <array>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarnview::media::test {

// How a made picture is tagged.
struct FrameTags {
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_MPEG;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;
};

// The code of a sample at the format's depth, at (x, y) of plane 0 (Y), 1
// (Cb) or 2 (Cr) in that plane's own resolution.
using SampleAt = std::function<int(int plane, int x, int y)>;

// A planar YUV picture made in memory, as a decoder's buffers are aligned.
AVFramePtr makeFrame(AVPixelFormat format, QSize size, const FrameTags& tags,
                     const SampleAt& sample);

// Flat patches side by side, patchWidth wide each, with the codes given.
AVFramePtr makePatchFrame(AVPixelFormat format, int patchWidth, int height, const FrameTags& tags,
                          const std::vector<std::array<int, 3>>& codes);

// Y, Cb, Cr codes at depth bits for gamma-encoded R'G'B' in 0..1, with the
// luma weights of space (BT.601, BT.709 or BT.2020), as an encoder writes them.
std::array<int, 3> encodeYuv(std::array<double, 3> rgb, AVColorSpace space, bool fullRange,
                             int depth);

// The raster path's picture of frame at size, in format (Format_RGB32 or
// Format_RGBA8888); null when it could not convert it.
QImage rasterPicture(const AVFrame& frame, QSize size,
                     QImage::Format format = QImage::Format_RGB32);

} // namespace tarnview::media::test
