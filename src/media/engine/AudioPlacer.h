#pragma once

#include "media/audio/AudioRing.h"
#include "media/engine/AudioDecoder.h"

namespace tarnview::media {

// Writes decoded sound into the ring where its times put it, so that sound
// and picture stay together when the sound starts late or has gaps: silence
// fills the time before a chunk that starts after the sound written so far
// ends, and what overlaps that sound is dropped. Used by the audio thread,
// or by the command thread while the workers are parked.
class AudioPlacer {
public:
    explicit AudioPlacer(AudioRing& ring) : m_ring(ring) {}

    // The sound written next belongs at |time| exactly: where playing starts.
    void restartAt(Microseconds time);
    // The sound written next continues sound that ends at |time| (in the
    // ring already), as it would continue sound it wrote itself.
    void continueAt(Microseconds time);
    // Writes as much of |chunk| (and of the silence before it) as fits and
    // trims that from it; true when all of it is written.
    bool place(AudioDecoder::Chunk& chunk);
    // Where the sound written so far ends.
    Microseconds end() const;

private:
    AudioRing& m_ring;
    Microseconds m_base{};
    int64_t m_frames = 0;     // written since m_base: counted, so that no rounding adds up
    bool m_continues = false; // sound ends at m_base: times near it join it
};

} // namespace tarnview::media
