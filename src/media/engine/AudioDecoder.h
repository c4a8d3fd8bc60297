#pragma once

#include "media/engine/MediaFile.h"
#include "media/device/VideoFrame.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnview::media {

// Decodes the audio stream to interleaved float samples at the stream's own
// rate, in mono or stereo. Used by the audio thread, or by the controlling
// thread while the workers are parked.
class AudioDecoder {
public:
    struct Chunk {
        std::vector<float> samples;
        Microseconds time{}; // of the first frame
    };

    // The format decoded sound is converted to.
    struct Output {
        int channels = 0;
        int sampleRate = 0;
    };

    // For the file's audio stream as it stands; the sound comes in the
    // stream's own rate, mono or stereo, unless |output| says otherwise (a
    // track chosen later plays into the ring the first one set up).
    static Result<std::unique_ptr<AudioDecoder>> open(const MediaFile& file,
                                                      const std::filesystem::path& path,
                                                      std::optional<Output> output = {});

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

    // Decodes |packet| (nullptr at the end of the stream) into |chunks|.
    void decode(const AVPacket* packet, std::vector<Chunk>& chunks);
    void flush();

private:
    AudioDecoder(const MediaFile& file, CodecContextPtr context, Output output);
    bool convert(const AVFrame* frame, Chunk& chunk);

    struct InputFormat {
        int sampleFormat = -1;
        int sampleRate = 0;
        int channels = 0;
        uint64_t channelMask = 0;
        friend bool operator==(const InputFormat&, const InputFormat&) = default;
    };

    const MediaFile& m_file;
    AVStream* m_stream;
    CodecContextPtr m_context;
    ResamplerPtr m_resampler;
    InputFormat m_input; // what m_resampler converts from
    const int m_channels;
    const int m_sampleRate;
    AVFramePtr m_scratch{av_frame_alloc()};
    std::optional<Microseconds> m_nextTime; // where the last chunk ended
};

} // namespace tarnview::media
