#pragma once

#include "media/audio/AudioOutput.h"
#include "media/audio/AudioRing.h"
#include "media/audio/ClockedPlayback.h"
#include "media/device/MediaDevice.h"
#include "media/sequencer/MidiSong.h"
#include "media/sequencer/SynthesizerPool.h"

namespace tarnview::media {

using Microseconds = std::chrono::microseconds;

// Plays a Standard MIDI File: a render thread sends the song's events to a
// FluidSynth synthesizer at their time and renders its sound into the ring
// that the audio output (SDL2, or silent) drains, so that the output's clock
// gives the place as for any other sound. Commands come from one
// controlling thread and park the render thread first; a seek then resets
// the synthesizer and restores the controllers and programs of the target.
// Place, halt, the end and the render thread's guard are ClockedPlayback's.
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
    Milliseconds position() const override { return m_playback.position(); }
    bool playing() const override { return m_playback.playing(); }
    void play() override;
    void halt() override;
    void seek(Milliseconds target) override;
    // No pictures: steps and sinks change nothing.
    void step(int) override {}
    void setVideoSink(VideoSink*) override {}
    void setVolume(Volume volume) override { m_playback.setVolume(volume); }
    void setSpeed(double speed) override;
    double speed() const override { return m_speed; }
    MediaTags tags() const override { return MediaTags{m_song.title, {}, {}}; }

private:
    Sequencer(const std::filesystem::path& path, DeviceListener& listener, MidiSong song,
              SynthesizerPool::Lease synthesizer, const AudioOutput::Opener& openOutput);

    // Controlling thread, render thread parked.
    void parkRenderer();
    void moveTo(Microseconds time);
    int64_t frameAt(Microseconds time) const;
    Microseconds timeOfFrame(int64_t frame) const;
    int64_t framesToCover(Microseconds time) const;
    bool soundGoesOnFrom(Microseconds time) const;

    // Render thread.
    void renderStep();
    void renderSome(int64_t frames);

    const MidiSong m_song;
    SynthesizerPool::Lease m_synthesizer;
    double m_speed = 1.0; // changed with the render thread parked; before the ring it sizes
    AudioRing m_ring;

    // Owned by the render thread, or by the controlling thread while parked.
    std::size_t m_nextEvent = 0; // the first event not yet sent
    int64_t m_renderedFrame = 0; // the next frame to render
    std::vector<float> m_scratch;

    // Last: its output drains the ring, its render thread uses everything.
    ClockedPlayback m_playback;
};

} // namespace tarnview::media
