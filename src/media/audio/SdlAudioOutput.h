#pragma once

#include "media/audio/AudioOutput.h"

#include <SDL2/SDL_audio.h>

namespace tarnview::media {

// Audio through an SDL2 device; SDL's own thread calls the callback.
class SdlAudioOutput final : public AudioOutput {
public:
    // nullptr when SDL has no device to give (no sound card, no server).
    static std::unique_ptr<SdlAudioOutput> open(AudioRing& ring, PlaybackClock& clock);
    ~SdlAudioOutput() override;

    void start() override;
    void pause() override;

private:
    SdlAudioOutput(AudioRing& ring, PlaybackClock& clock) : AudioOutput(ring, clock) {}
    static void callback(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID m_device = 0;
    std::chrono::microseconds m_latency{};
};

} // namespace tarnview::media
