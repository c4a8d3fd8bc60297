#pragma once

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

struct AVStream;

namespace tarnview::media {

// The HDR light levels a container keeps for the whole stream (Matroska's
// and MP4's mastering display and content light level), handed to every
// picture that carries none of its own: the video surfaces read them off the
// picture to tone-map it, and a stream whose codec repeats no SEI would
// otherwise be tone-mapped as if it had told nothing.
class StreamLightLevels {
public:
    explicit StreamLightLevels(const AVStream& stream);

    // Adds to picture, shared rather than copied, what it lacks.
    void addTo(AVFrame& picture) const;

private:
    struct BufferUnref {
        void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
    };
    struct Level {
        AVFrameSideDataType type;
        std::unique_ptr<AVBufferRef, BufferUnref> data;
    };
    std::vector<Level> m_levels;
};

} // namespace tarnview::media
