/*
 * Loads a soundfont into a FluidSynth synthesizer, feeds it MIDI events and draws interleaved
 * stereo floats from it. load() tests the file in steps, so that different failures get reasons of
 * their own, and hands both FluidSynth objects to the constructor once the soundfont is in. An
 * event sent affects the frames rendered after it, so a caller has to render up to an event's time
 * before sending it. reset() uses render() as well, to drain what the previous song left behind.
 * FluidSynth's errors arrive through a log callback, and load() picks them up from a thread-local
 * string.
 */
#include "media/sequencer/Synthesizer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>

namespace tarnview::media {

namespace {

// After a reset, frames are rendered and dropped in steps of this many until
// a step is below kInaudible (-100 dB) throughout, for kLongestTail at most.
constexpr std::size_t kSilenceCheckFrames = 512;
constexpr float kInaudible = 1e-5f;
constexpr std::size_t kLongestTail = Synthesizer::kSampleRate / 2;

// FluidSynth reports through a process-wide log; its errors are kept for the
// thread that caused them, to go into the error Tarnview shows, and nothing
// is printed.
thread_local std::string t_lastFluidError;

void keepError(int, const char* message, void*)
{
    t_lastFluidError = message ? message : "";
}

void ignore(int, const char*, void*) {}

// Must run before the first FluidSynth call whose error text is wanted. The handlers are
// process-wide, so they are set once even when several threads load at the same time.
void routeFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, keepError, nullptr);
        fluid_set_log_function(FLUID_ERR, keepError, nullptr);
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, ignore, nullptr);
    });
}

} // namespace

void Synthesizer::SettingsDelete::operator()(fluid_settings_t* settings) const
{
    delete_fluid_settings(settings);
}

void Synthesizer::SynthDelete::operator()(fluid_synth_t* synth) const
{
    delete_fluid_synth(synth);
}

Result<std::unique_ptr<Synthesizer>> Synthesizer::load(const std::filesystem::path& soundFont)
{
    routeFluidLog();
    auto failure = [&](std::string reason) -> MediaError {
        return MediaError{MediaErrorKind::DeviceFailure, soundFont, std::move(reason)};
    };
    // With an error code these checks answer false instead of throwing, so a path that cannot be
    // examined ends as a failure too.
    std::error_code error;
    if (!std::filesystem::exists(soundFont, error))
        return failure("no such soundfont (install fluid-soundfont-gm, or name a soundfont "
                       "in TARNVIEW_SOUNDFONT)");
    if (!std::filesystem::is_regular_file(soundFont, error))
        return failure("the soundfont is not a regular file");
    if (!std::ifstream(soundFont, std::ios::binary))
        return failure("the soundfont cannot be read");
    if (!fluid_is_soundfont(soundFont.c_str()))
        return failure("not a SoundFont 2 file");

    SettingsPtr settings(new_fluid_settings());
    if (!settings)
        throw std::bad_alloc();
    // The synthesizer takes its sample rate from the settings when it is made, so this has to come
    // before new_fluid_synth.
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kSampleRate);
    SynthPtr synth(new_fluid_synth(settings.get()));
    if (!synth)
        return failure("FluidSynth cannot make a synthesizer: " + t_lastFluidError);
    // Emptied so that the reason below can only hold what this load reported, not an earlier
    // message on the same thread.
    t_lastFluidError.clear();
    if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED)
        return failure("the soundfont cannot be loaded: " + t_lastFluidError);
    return std::unique_ptr<Synthesizer>(
        new Synthesizer(soundFont, std::move(settings), std::move(synth)));
}

Synthesizer::Synthesizer(std::filesystem::path soundFont, SettingsPtr settings, SynthPtr synth)
    : m_soundFont(std::move(soundFont)), m_settings(std::move(settings)), m_synth(std::move(synth))
{
}

void Synthesizer::reset()
{
    fluid_synth_t* synth = m_synth.get();
    // A system reset only releases the voices, and some ring on for seconds:
    // they are cut at once. What the synthesizer still holds of its last
    // block, rendered before, is dropped.
    fluid_synth_system_reset(synth);
    fluid_synth_all_sounds_off(synth, -1);
    std::array<float, kSilenceCheckFrames * kChannels> dropped;
    // 22050 frames in steps of 512 make at most 44 passes, about half a second of sound; a
    // synthesizer that is already quiet leaves after the first.
    for (std::size_t rendered = 0; rendered < kLongestTail; rendered += kSilenceCheckFrames) {
        render(dropped.data(), kSilenceCheckFrames);
        const bool silent = std::all_of(dropped.begin(), dropped.end(),
                                        [](float sample) { return std::abs(sample) < kInaudible; });
        if (silent)
            return;
    }
}

void Synthesizer::send(const MidiEvent& event, const MidiSong& song)
{
    fluid_synth_t* synth = m_synth.get();
    const int channel = event.channel();
    switch (event.command()) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, event.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, event.data1, event.data2); // velocity 0 is an off
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, event.data1, event.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, event.data1, event.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, event.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, event.data1);
        break;
    case 0xE0:
        // A bend has 14 bits, the low seven in the first data byte: 0 and 64 give 64 << 7 = 8192,
        // the centre.
        fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7));
        break;
    // The event does not carry the message bytes itself; |song| must be the song it came from. No
    // reply is asked for, hence the null buffers.
    case 0xF0: {
        const auto data = song.sysExOf(event);
        fluid_synth_sysex(synth, reinterpret_cast<const char*>(data.data()),
                          static_cast<int>(data.size()), nullptr, nullptr, nullptr, 0);
        break;
    }
    }
}

void Synthesizer::render(float* out, std::size_t frames)
{
    // Both channels go to the same buffer: left from index 0, right from index 1, each advancing
    // by two. |out| must have room for frames * 2 floats.
    fluid_synth_write_float(m_synth.get(), static_cast<int>(frames), out, 0, kChannels, out, 1,
                            kChannels);
}

} // namespace tarnview::media
