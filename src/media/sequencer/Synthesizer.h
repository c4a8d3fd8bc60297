#pragma once

#include "media/device/MediaDevice.h"
#include "media/sequencer/MidiSong.h"

#include <fluidsynth/types.h>

#include <filesystem>
#include <memory>

namespace tarnview::media {

// A FluidSynth synthesizer with a soundfont loaded, rendering interleaved
// stereo floats. Loading a General MIDI soundfont takes long, so
// SynthesizerPool keeps them. Not thread-safe: one thread at a time.
class Synthesizer {
public:
    static constexpr int kSampleRate = 44'100;
    static constexpr int kChannels = 2;

    // Errors name the soundfont as their path.
    static Result<std::unique_ptr<Synthesizer>> load(const std::filesystem::path& soundFont);
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    const std::filesystem::path& soundFont() const { return m_soundFont; }

    // Every voice silenced at once, controllers and programs back to their
    // defaults, as at power-on.
    void reset();
    void send(const MidiEvent& event, const MidiSong& song);
    void render(float* out, std::size_t frames);

private:
    struct SettingsDelete {
        void operator()(fluid_settings_t* settings) const;
    };
    struct SynthDelete {
        void operator()(fluid_synth_t* synth) const;
    };
    using SettingsPtr = std::unique_ptr<fluid_settings_t, SettingsDelete>;
    using SynthPtr = std::unique_ptr<fluid_synth_t, SynthDelete>;

    Synthesizer(std::filesystem::path soundFont, SettingsPtr settings, SynthPtr synth);

    std::filesystem::path m_soundFont;
    SettingsPtr m_settings;
    SynthPtr m_synth; // declared after the settings it uses: deleted first
};

} // namespace tarnview::media
