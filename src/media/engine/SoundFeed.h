#pragma once

#include "media/audio/AudioRing.h"
#include "media/audio/ThreadGate.h"
#include "media/engine/AudioDecoder.h"
#include "media/engine/AudioPlacer.h"
#include "media/engine/Demuxer.h"
#include "media/engine/SoundStretch.h"

#include <deque>
#include <memory>

namespace tarnview::media {

// The sound on its way from the audio packets to the output: decoded, moved
// by the audio delay, stretched to the speed, then placed in the ring at its
// time. Times here are those the sound is heard at (its own plus the
// delay). While playing the audio thread feeds it; while the workers are
// parked the command thread settles it at the place positioning chose.
class SoundFeed {
public:
    SoundFeed(std::unique_ptr<AudioDecoder> decoder, Demuxer& demuxer);

    AudioRing& ring() { return m_ring; }

    // Audio thread: decodes or places a little; true once the sound has all
    // been played. Rests on |gate| while the ring is full or being drained.
    bool feed(ThreadGate& gate);

    // Controlling thread, workers parked.
    // Plays the file's audio track |track| from now on, into the same ring;
    // the demuxer is still to move to where it should start. False, with
    // nothing changed, when that track cannot be decoded.
    bool playTrack(int track, const std::filesystem::path& path);
    // Plays at |speed| with the pitch kept; the demuxer is still to move to
    // where the sound should start again, since what was decoded is dropped.
    void setSpeed(double speed);
    // Plays the sound |delay| later than its own time (earlier when
    // negative); as for setSpeed(), the demuxer is still to move.
    void setDelay(Microseconds delay);
    // The demuxer moved: what was decoded does not go on.
    void demuxerMoved() { m_mustReset = true; }
    // Brings the sound to |time| after the picture moved there: drops what
    // was decoded before it, or starts afresh when the demuxer moved.
    void settleAt(Microseconds time);
    // Whether the sound from |time| on is still to come: nothing after it
    // has been played or dropped yet.
    bool canResumeAt(Microseconds time) const;

private:
    std::unique_ptr<AudioDecoder> m_decoder;
    Demuxer& m_demuxer;
    AudioRing m_ring;
    AudioPlacer m_placer{m_ring};
    SoundStretch m_stretch{m_ring.channels(), m_ring.sampleRate()};

    std::deque<AudioDecoder::Chunk> m_chunks; // decoded, not in the ring
    Microseconds m_takenUntil{};              // sound before it is gone
    Microseconds m_delay{};                   // added to the time of every chunk decoded
    bool m_inputEnded = false;
    bool m_mustReset = false;
};

} // namespace tarnview::media
