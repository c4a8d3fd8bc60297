#pragma once

#include "media/audio/ClockedPlayback.h"
#include "media/engine/Demuxer.h"
#include "media/engine/FrameCache.h"
#include "media/engine/LoopWatch.h"
#include "media/engine/ShownFrame.h"
#include "media/engine/SoundFeed.h"
#include "media/engine/VideoDecoder.h"
#include "media/engine/WebBuffering.h"

namespace tarnview::media {

// The engine's threads while it plays: the demuxer thread reads ahead, the
// video thread shows each picture at its time, the audio thread feeds the
// ring that the output drains. While halted the video thread may decode a
// few frames ahead of the one shown, alone.
//
// Threads: the command thread calls every public function, with the
// workers parked (park() parks them); everything else runs on the workers,
// each on the state its comment names.
class PlaybackWorkers {
public:
    // |video| and |sound| are null for a stream the engine does not play.
    // |listener| hears how full the read-ahead is while playing waits for
    // media from a web server; |loop| where playing jumps back.
    PlaybackWorkers(ClockedPlayback& playback, Demuxer& demuxer, FrameCache& cache,
                    ShownFrame& shown, VideoDecoder* video, SoundFeed* sound,
                    const std::filesystem::path& path, DeviceListener& listener,
                    const LoopWatch& loop);

    // The streams finishStream() counts: every one played has to end.
    static constexpr unsigned kVideoStream = 1;
    static constexpr unsigned kAudioStream = 2;
    unsigned streams() const;

    void start();
    void park();
    void shutdown();
    // Playing starts: the video thread shows the cached frames up to the
    // decoder's first when |replayFromCache|.
    void prepareToPlay(bool replayFromCache);
    // Lets the video thread decode on until |end| while halted.
    void lookAheadUntil(Microseconds end);

private:
    void demuxStep();
    void videoStep();
    bool replayCachedFrame();
    void presentNextFrame();
    void audioStep();
    void lookAheadStep();
    bool waitForClock(Microseconds time);
    bool loopEndsBefore(Microseconds time);

    ClockedPlayback& m_playback;
    const LoopWatch& m_loop;
    Demuxer& m_demuxer;
    FrameCache& m_cache;
    ShownFrame& m_shown;
    VideoDecoder* const m_video;
    SoundFeed* const m_sound;
    const std::filesystem::path m_path;
    WebBuffering m_buffering; // updated by the demuxer thread
    // Asked just before a picture is shown: a halt stops the pictures at once.
    const std::function<bool()> m_stillPlaying = [this] { return m_playback.playing(); };

    bool m_lookingAhead = false;     // set while parked: the gate is open to decode ahead
    Microseconds m_lookAheadUntil{}; // video thread while looking ahead
    bool m_videoReported = false;    // video thread
    int m_framesPassedOver = 0;      // video thread: late frames in a row
    bool m_replayFromCache = false;  // video thread: shows cached frames first
    bool m_audioReported = false;    // audio thread
};

} // namespace tarnview::media
