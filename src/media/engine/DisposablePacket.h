#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tarnview::media {

// Whether |packet| holds a picture that no other picture refers to, known
// from the packet alone: the demuxer says so, or every H.264 slice in it has
// nal_ref_idc 0 and it carries no parameter sets. Such a packet need not
// reach the decoder at all when its picture is not wanted; with frame threads
// that matters, since each packet sent takes a thread's turn whether its
// picture is decoded or skipped.
bool isDisposable(const AVPacket& packet, const AVCodecParameters& stream);

} // namespace tarnview::media
