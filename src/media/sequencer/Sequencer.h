#pragma once

#include "media/device/MediaDevice.h"
#include "media/audio/AudioOutput.h"
#include "media/audio/AudioRing.h"
#include "media/audio/PlaybackClock.h"
#include "media/audio/ThreadGate.h"
#include "media/sequencer/MidiSong.h"
#include "media/sequencer/SynthesizerPool.h"

#include <atomic>
#include <thread>

namespace tarnview::media {

using Microseconds = std::chrono::microseconds;

// Plays a Standard MIDI File: a render thread sends the song's events to a
// FluidSynth synthesizer at their time and renders its sound into the ring
// that the audio output (SDL2, or silent) drains, so that the output's clock
// gives the place as for any other sound. Commands come from one
// controlling thread and park the render thread first; a seek then resets
// the synthesizer and restores the controllers and programs of the target.
class Sequencer final : public MediaDevice {
public:
    // $TARNVIEW_SOUNDFONT when set, otherwise the system's General MIDI one.
    static std::filesystem::path chosenSoundFont();

    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     DeviceOptions options,
                                                     const std::filesystem::path& soundFont);
    // The same with an output of the caller's making (tests listen to it).
    static Result<std::unique_ptr<MediaDevice>> open(const std::filesystem::path& path,
                                                     DeviceListener& listener,
                                                     const std::filesystem::path& soundFont,
                                                     const AudioOutput::Opener& openOutput);
    ~Sequencer() override;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    Milliseconds length() const override;
    bool hasVideo() const override { return false; }
    VideoSize naturalSize() const override { return {}; }
    Milliseconds position() const override;
    bool playing() const override { return m_playing.load(); }
    void play() override;
    void halt() override;
    void seek(Milliseconds target) override;
    // No pictures: steps and sinks change nothing.
    void step(int) override {}
    void setVideoSink(VideoSink*) override {}

private:
    Sequencer(DeviceListener& listener, MidiSong song, SynthesizerPool::Lease synthesizer,
              const AudioOutput::Opener& openOutput);

    // Controlling thread, render thread parked.
    void parkRenderer();
    void moveTo(Microseconds time);
    bool soundGoesOnFrom(Microseconds time) const;

    // Render thread.
    void renderStep();
    void renderSome(int64_t frames);
    void finish();

    Milliseconds clockPlace() const;

    DeviceListener& m_listener;
    const MidiSong m_song;
    SynthesizerPool::Lease m_synthesizer;
    PlaybackClock m_clock;
    AudioRing m_ring;
    std::unique_ptr<AudioOutput> m_output;
    ThreadGate m_gate;

    std::atomic<bool> m_playing = false;
    std::atomic<int64_t> m_positionMs = 0; // the place while not playing
    std::mutex m_endMutex;                 // ends playing, by command or at the end

    // Owned by the render thread, or by the controlling thread while parked.
    std::size_t m_nextEvent = 0; // the first event not yet sent
    int64_t m_renderedFrame = 0; // the next frame to render
    std::vector<float> m_scratch;

    std::thread m_renderer; // last: started once everything above exists
};

} // namespace tarnview::media
