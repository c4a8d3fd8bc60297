#pragma once

// libplacebo's helpers that take a decoded AVFrame to the GPU are written in
// C that a C++ compiler does not accept; these wrap them in a C file of
// their own.

#include <libplacebo/gpu.h>
#include <libplacebo/renderer.h>

#include <libavutil/pixfmt.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AVFrame;

// With the GL context of gpu current: uploads picture's planes into
// textures (four, each NULL or one made by an earlier call, remade when its
// size or format does not fit) and describes them in frame with the
// picture's colour tags, HDR metadata and chroma siting. The frame holds a
// reference to picture until tarnview_placebo_unmap_frame. An untagged
// picture gets the matrix untaggedMatrix, and a full-range pixel format
// (yuvj420p) full range. False when the GPU cannot take the picture's format.
bool tarnview_placebo_map_frame(pl_gpu gpu, struct pl_frame* frame, pl_tex textures[4],
                                const struct AVFrame* picture, enum AVColorSpace untaggedMatrix,
                                bool fullRange);
// Whether gpu has textures for every plane of the AVPixelFormat format.
bool tarnview_placebo_takes_format(pl_gpu gpu, int format);
void tarnview_placebo_unmap_frame(pl_gpu gpu, struct pl_frame* frame);

#ifdef __cplusplus
}
#endif
