#pragma once

#include "media/device/MediaDevice.h"
#include "media/engine/AudioDecoder.h"
#include "media/audio/AudioOutput.h"
#include "media/engine/AudioPlacer.h"
#include "media/audio/AudioRing.h"
#include "media/engine/FrameCache.h"
#include "media/engine/MediaFile.h"
#include "media/engine/MediaLength.h"
#include "media/engine/PacketQueue.h"
#include "media/audio/PlaybackClock.h"
#include "media/audio/ThreadGate.h"
#include "media/engine/VideoDecoder.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace tarnview::media {

// The FFmpeg playback device. While playing, a demuxer thread fills the packet
// queues, a video thread decodes and presents pictures at their time, and an
// audio thread decodes into the ring that the audio output drains. Commands
// come from one controlling thread; every command but play() first parks the
// workers (ThreadGate), then seeks and steps on the caller's thread with the
// decoders as they stand: a small forward seek decodes on from there, a step
// back or a seek to a place just decoded comes from the frame cache.
class Engine final : public MediaDevice {
public:
    static Result<std::unique_ptr<MediaDevice>>
    open(const std::filesystem::path& path, DeviceListener& listener, DeviceOptions options = {});
    // The same with an output of the caller's making.
    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     const AudioOutput::Opener& openOutput);
    // The same for media opened already; |name| names it in error texts.
    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& name,
                                                     MediaFile file, DeviceListener& listener,
                                                     const AudioOutput::Opener& openOutput);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Milliseconds length() const override;
    bool hasVideo() const override { return m_video != nullptr; }
    VideoSize naturalSize() const override;
    Milliseconds position() const override;
    bool playing() const override { return m_playing.load(); }
    void play() override;
    void halt() override;
    void seek(Milliseconds target) override;
    void step(int frames) override;
    void setVideoSink(VideoSink* sink) override;

private:
    using FramePtr = std::shared_ptr<const VideoFrame>;
    enum StreamBit : unsigned { kVideoBit = 1, kAudioBit = 2 };

    Engine(const std::filesystem::path& path, DeviceListener& listener, MediaFile file);
    std::optional<MediaError> openDecoders(const AudioOutput::Opener& openOutput);
    void dropVideo();
    void startWorkers();

    // Controlling thread, workers parked.
    void parkWorkers();
    void lookAhead();
    FramePtr decodeTo(Microseconds target, Microseconds fullDecodeSpan);
    FramePtr decodeFromKeyframe(Microseconds target, Microseconds fullDecodeSpan);
    FramePtr decodeForwardTo(Microseconds target);
    bool canDecodeForwardTo(Microseconds target) const;
    bool seekDemuxer(AVStream* stream, Microseconds target);
    FramePtr stepForwardFrom(const FramePtr& current);
    FramePtr stepBackFrom(const FramePtr& current);
    void settleAudioAt(Microseconds time);
    bool audioCanResumeAt(Microseconds time) const;
    void prepareVideoForPlay();
    PacketQueue::Popped videoPacketNow();
    std::optional<MediaError> demuxOnePacket();
    void endInput();
    bool endsBeforeItsLength() const;

    // Either side.
    Milliseconds clockPlace() const;
    void show(const FramePtr& frame);
    FramePtr shown() const;
    void finishStream(StreamBit stream);
    void failPlaying(MediaError error);

    // Worker steps.
    void demuxStep();
    void videoStep();
    void audioStep();
    void lookAheadStep();
    bool waitForClock(Microseconds time);
    bool pictureOnScreen() const;
    void runWorker(void (Engine::*work)());

    const std::filesystem::path m_path;
    DeviceListener& m_listener;
    MediaFile m_file;
    MediaLength m_length;
    FrameCache m_cache; // the video thread's while playing, else the controlling thread's
    std::unique_ptr<VideoDecoder> m_video;
    std::unique_ptr<AudioDecoder> m_audio;
    PacketQueue m_videoPackets;
    PacketQueue m_audioPackets;
    PlaybackClock m_clock;
    std::unique_ptr<AudioRing> m_ring;
    std::unique_ptr<AudioPlacer> m_placer;
    std::unique_ptr<AudioOutput> m_output;
    ThreadGate m_gate;

    std::atomic<bool> m_playing = false;
    std::atomic<int64_t> m_positionMs = 0; // the place while not playing

    std::mutex m_endMutex;   // ends playing, by command or by a worker; only the clock's inside
    unsigned m_finished = 0; // guarded by m_endMutex: streams played to their end

    mutable std::mutex m_sinkMutex; // leaf lock; the sink only stores the frame
    VideoSink* m_sink = nullptr;    // guarded by m_sinkMutex
    FramePtr m_shown;               // guarded by m_sinkMutex

    // Owned by the worker named, or by the controlling thread while parked.
    bool m_demuxEnded = false;                     // demuxer
    Microseconds m_lastDemuxed{};                  // demuxer: time of the packet read last
    bool m_audioMustReset = false;                 // controlling thread: the demuxer moved
    bool m_videoReported = false;                  // video thread
    int m_framesPassedOver = 0;                    // video thread: late frames in a row
    bool m_replayFromCache = false;                // video thread: shows cached frames first
    bool m_lookingAhead = false;                   // set while parked: the gate is open to decode ahead
    Microseconds m_lookAheadUntil{};               // controlling thread, then video thread
    std::deque<AudioDecoder::Chunk> m_audioChunks; // audio thread: decoded, not in the ring
    Microseconds m_audioTakenUntil{};              // audio thread: sound before it is gone
    bool m_audioInputEnded = false;                // audio thread
    bool m_audioReported = false;                  // audio thread

    // Last: started once everything above exists, joined first.
    std::vector<std::jthread> m_workers;
};

} // namespace tarnview::media
