#include "media/audio/SdlAudioOutput.h"

#include <SDL2/SDL.h>

namespace tarnview::media {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(AudioRing& ring, PlaybackClock& clock)
{
    // What the ring asks for is read before anything that may block: a
    // device may be closed while its output still opens (ClockedPlayback),
    // and its ring is gone then.
    SDL_AudioSpec wanted{};
    wanted.freq = ring.sampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(ring.channels());
    wanted.samples = 1024; // about 21 ms at 48 kHz: small enough for a tight clock
    wanted.callback = &SdlAudioOutput::callback;
    // SDL would otherwise take SIGINT and SIGTERM for its own quit event, which
    // nobody reads here: the player handles these signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL keeps an error text per thread and frees it only on threads it made:
    // devices open their output on a short-lived thread of their own.
    struct ThreadDataFreed {
        ~ThreadDataFreed() { SDL_TLSCleanup(); }
    } freedOnReturn;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(ring, clock));
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    output->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->m_device == 0)
        return nullptr; // the destructor gives the subsystem back
    output->m_latency =
        std::chrono::microseconds{int64_t{obtained.samples} * 1'000'000 / obtained.freq};
    return output;
}

SdlAudioOutput::~SdlAudioOutput()
{
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::start()
{
    SDL_PauseAudioDevice(m_device, 0);
}

void SdlAudioOutput::pause()
{
    SDL_PauseAudioDevice(m_device, 1);
    // Pausing takes the device lock, so a callback that was running has ended.
    SDL_LockAudioDevice(m_device);
    SDL_UnlockAudioDevice(m_device);
}

void SdlAudioOutput::callback(void* self, Uint8* stream, int bytes)
{
    auto* output = static_cast<SdlAudioOutput*>(self);
    const auto frames = static_cast<std::size_t>(bytes) /
                        (sizeof(float) * static_cast<std::size_t>(output->m_ring.channels()));
    output->render(reinterpret_cast<float*>(stream), frames, output->m_latency);
}

} // namespace tarnview::media
