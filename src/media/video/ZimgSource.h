#pragma once

#include <zimg.h>

#include <optional>

struct AVFrame;

namespace tarnview::media {

// A decoded picture as zimg reads it in place: its layout, matrix, range
// and chroma siting, and its planes. No light (transfer, primaries): SDR
// pictures are shown in the light they were made in.
struct ZimgSource {
    zimg_image_format format;
    zimg_image_buffer_const planes;
};

// Null for layouts zimg cannot read in place (packed, semi-planar, big-endian,
// paletted, greyscale, hardware frames) and for planes not aligned as zimg
// needs them: libswscale converts those.
std::optional<ZimgSource> zimgSourceOf(const AVFrame& picture);

} // namespace tarnview::media
