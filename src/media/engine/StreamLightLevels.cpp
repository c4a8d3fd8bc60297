/*
 * Keeps a stream's mastering display and content light level metadata and attaches it to decoded
 * pictures. The constructor copies each kind the stream has into a reference-counted buffer of its
 * own. addTo() then gives a picture a new reference to each buffer whose type it lacks, so no
 * metadata is copied per picture.
 */
#include "media/engine/StreamLightLevels.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

#include <cstring>

namespace tarnview::media {

namespace {

// The stream's side data of a type, with its size; null when it has none.
const std::uint8_t* streamSideData(const AVStream& stream, AVPacketSideDataType type,
                                   std::size_t& size)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData* data = av_packet_side_data_get(
        stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, type);
    size = data ? data->size : 0;
    return data ? data->data : nullptr;
#else
    size = 0;
    return av_stream_get_side_data(&stream, type, &size);
#endif
}

} // namespace

StreamLightLevels::StreamLightLevels(const AVStream& stream)
{
    struct Kind {
        AVPacketSideDataType stream;
        AVFrameSideDataType frame;
        std::size_t size;
    };
    const Kind kinds[] = {
        {AV_PKT_DATA_MASTERING_DISPLAY_METADATA, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA,
         sizeof(AVMasteringDisplayMetadata)},
        {AV_PKT_DATA_CONTENT_LIGHT_LEVEL, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL,
         sizeof(AVContentLightMetadata)},
    };
    for (const Kind& kind : kinds) {
        std::size_t size = 0;
        const std::uint8_t* data = streamSideData(stream, kind.stream, size);
        if (!data || size < kind.size)
            continue; // none, or too short to be what it claims
        // A copy of our own, so that pictures can hold references to it whatever becomes of the
        // stream's side data.
        Level level{kind.frame,
                    std::unique_ptr<AVBufferRef, BufferUnref>(av_buffer_alloc(kind.size))};
        if (!level.data)
            continue;
        // Side data longer than the struct passes the check above; only the part that fits the
        // buffer is copied.
        std::memcpy(level.data->data, data, kind.size);
        m_levels.push_back(std::move(level));
    }
}

void StreamLightLevels::addTo(AVFrame& picture) const
{
    for (const Level& level : m_levels) {
        // What the picture brought itself wins over the stream's values.
        if (av_frame_get_side_data(&picture, level.type))
            continue;
        // On success the picture owns this new reference; when attaching fails it is still ours
        // and must be released. Either way m_levels keeps its own, and a failure just leaves the
        // picture without that level.
        AVBufferRef* shared = av_buffer_ref(level.data.get());
        if (shared && !av_frame_new_side_data_from_buf(&picture, level.type, shared))
            av_buffer_unref(&shared);
    }
}

} // namespace tarnview::media
