#pragma once

#include "media/audio/AudioOutput.h"
#include "media/audio/ClockedPlayback.h"
#include "media/device/MediaDevice.h"
#include "media/device/OpenBreak.h"
#include "media/engine/CommandQueue.h"
#include "media/engine/Demuxer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/LoopHead.h"
#include "media/engine/LoopWatch.h"
#include "media/engine/PlaybackWorkers.h"
#include "media/engine/Positioner.h"
#include "media/engine/ScrubPictures.h"
#include "media/engine/ShownFrame.h"
#include "media/engine/SoundFeed.h"
#include "media/engine/VideoDecoder.h"
#include "media/subtitles/Subtitles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tarnview::media {

// The FFmpeg playback device: opens the file and its decoders, and carries
// out the device's commands. Commands come from one controlling thread and
// return at once (CommandQueue); the engine's command thread carries them out
// in order: every command but play() first parks the workers
// (PlaybackWorkers), then finds the place (Positioner). A seek that a newer
// one overtakes stops at the latest picture it decoded (ScrubPictures); any
// command stops short once overtaken, and closing breaks off every read and
// wait, so that it never waits for decoding or input.
class Engine final : public MediaDevice {
public:
    // Opening a web address gives up soon once |breakOff| is set.
    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     DeviceOptions options = {},
                                                     OpenBreak breakOff = {});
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
    bool playing() const override;
    void play() override;
    void halt() override;
    void seek(Milliseconds target) override;
    void step(int frames) override;
    void setDeinterlace(DeinterlaceMode mode) override;
    void setVideoSink(VideoSink* sink) override { m_shown.setSink(sink); }
    void setVolume(Volume volume) override { m_playback.setVolume(volume); }
    MediaTags tags() const override { return m_tags; }
    std::vector<MediaChapter> chapters() const override { return m_chapters; }
    std::vector<MediaTrack> audioTracks() const override { return m_audioTracks; }
    int audioTrack() const override { return m_audioTrack.load(); }
    void selectAudioTrack(int index) override;
    std::vector<MediaTrack> subtitleTracks() const override;
    int subtitleTrack() const override;
    void selectSubtitleTrack(int index) override;
    std::shared_ptr<SubtitleSource> subtitles() const override { return m_subtitles; }
    void setSpeed(double speed) override;
    double speed() const override { return m_speed.load(); }
    void setAudioDelay(Milliseconds delay) override;
    Milliseconds audioDelay() const override { return Milliseconds{m_audioDelay.load()}; }
    void setSubtitleDelay(Milliseconds delay) override;
    Milliseconds subtitleDelay() const override { return Milliseconds{m_subtitleDelay.load()}; }
    void setLoop(std::optional<LoopSpan> span) override;
    void prepareLoopStart(Milliseconds start) override;
    std::optional<LoopSpan> loop() const override { return m_loop.span(); }
    void setLoopFile(bool on) override { m_loop.setWholeFile(on); }
    bool loopsFile() const override { return m_loop.wholeFile(); }

    // For programs that drive the engine without a window (tests, benchmarks):
    // waits up to |timeout| until every command given has been carried out.
    bool waitForCommands(Milliseconds timeout) const;
    // How many pictures the video decoder has produced: what seeks cost.
    std::uint64_t framesDecoded() const;

private:
    Engine(const std::filesystem::path& path, DeviceListener& listener, MediaFile file,
           bool picturesOnly);
    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& name,
                                                     MediaFile file, DeviceListener& listener,
                                                     const AudioOutput::Opener& openOutput,
                                                     bool picturesOnly);
    std::optional<MediaError> openDecoders(const AudioOutput::Opener& openOutput);
    std::optional<MediaError> showFirstPicture();
    void startWorkers();
    Milliseconds clampedToLength(Milliseconds place) const;
    void runCommands();
    void carryOut(const CommandQueue::Command& command);
    void parkWorkers();
    void playNow(std::optional<std::uint64_t> haltsSeen = {});
    void haltNow(bool wasPlaying);
    void keepPlaceAtPicture(const VideoFrame& frame);
    void seekNow(Milliseconds target);
    ShownFrame::FramePtr loopHeadAt(Microseconds place);
    void stepNow(int frames);
    void selectAudioNow(int track);
    void deinterlaceNow(DeinterlaceMode mode);
    void setSpeedNow(double speed);
    void setAudioDelayNow(Milliseconds delay);
    void changeAtPlaceNow(const std::function<void()>& change, bool rereads);
    void rereadAtPlace();
    void lookAhead();

    // Tells the command queue when playing ends on a worker, before the
    // device's listener hears of it.
    class PlayingEnds final : public DeviceListener {
    public:
        PlayingEnds(CommandQueue& commands, DeviceListener& listener, const LoopWatch& loop)
            : m_commands(commands), m_listener(listener), m_loop(loop)
        {
        }
        void deviceReachedEnd() override;
        void deviceFailed(MediaError error) override;

    private:
        CommandQueue& m_commands;
        DeviceListener& m_listener;
        const LoopWatch& m_loop;
    };

    const std::filesystem::path m_path;
    const bool m_picturesOnly; // DeviceOptions::picturesOnly
    DeviceListener& m_listener;
    Demuxer m_demuxer;
    CommandQueue m_commands{m_demuxer.file().interrupt()};
    // The jump back: an exact seek and a play that a halt given meanwhile keeps from starting.
    LoopWatch m_loop{[this](Milliseconds start) {
        const auto halts = m_playback.halts();
        m_commands.push(CommandQueue::Seek{start});
        m_commands.push(CommandQueue::Play{halts});
    }};
    PlayingEnds m_playingEnds{m_commands, m_listener, m_loop};
    FrameCache m_cache; // the video thread's while playing, else the command thread's
    std::unique_ptr<VideoDecoder> m_video;
    std::unique_ptr<SoundFeed> m_sound;
    ShownFrame m_shown{m_cache};
    ScrubPictures m_scrub{m_shown, m_picturesOnly}; // the command thread's
    std::unique_ptr<Positioner> m_positioner;
    std::unique_ptr<LoopHead> m_loopHead; // none without video, or for media read once only
    // Read once the decoders are open, before any thread starts.
    MediaTags m_tags;
    std::vector<MediaChapter> m_chapters;
    std::vector<MediaTrack> m_audioTracks;    // none when no sound plays
    std::atomic<int> m_audioTrack = -1;       // the choice given last, or the one that plays
    std::atomic<double> m_speed = 1.0;        // the speed given last
    std::atomic<int64_t> m_audioDelay = 0;    // milliseconds, the delay given last
    std::atomic<int64_t> m_subtitleDelay = 0; // milliseconds
    // Last: its output drains the sound's ring, its workers use everything.
    ClockedPlayback m_playback;
    std::unique_ptr<PlaybackWorkers> m_workers;
    std::thread m_commandThread;            // joined by ~Engine() before the workers end
    std::shared_ptr<Subtitles> m_subtitles; // none without video
};

} // namespace tarnview::media
