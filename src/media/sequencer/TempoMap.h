#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace tarnview::media {

// Turns the ticks of a Standard MIDI File into time. With metrical division
// (ticks per quarter note) the tempo changes along the song; with SMPTE
// division a tick is a fixed fraction of a second and tempo changes do not
// apply. Times saturate at kNever rather than overflow on absurd files.
class TempoMap {
public:
    using Microseconds = std::chrono::microseconds;

    static constexpr Microseconds kNever = Microseconds::max();
    static constexpr int64_t kDefaultTempo = 500'000; // microseconds per quarter: 120 bpm

    static TempoMap metrical(int ticksPerQuarter);
    // |framesPerSecond| is 24, 25, 29 (30 drop-frame: 29.97) or 30.
    static TempoMap smpte(int framesPerSecond, int ticksPerFrame);

    // From |tick| on a quarter note lasts |microsecondsPerQuarter|. Changes
    // come in tick order; a later change at the same tick wins.
    void changeTempo(int64_t tick, int64_t microsecondsPerQuarter);

    Microseconds timeOf(int64_t tick) const;

private:
    struct Segment {
        int64_t tick = 0;
        Microseconds time{};
        int64_t tempo = kDefaultTempo; // microseconds per quarter, or per tick unit below
    };

    TempoMap(int64_t tempo, int64_t ticksPerUnit) : m_ticksPerUnit(ticksPerUnit)
    {
        m_segments.push_back({0, Microseconds{0}, tempo});
    }
    static Microseconds span(int64_t ticks, int64_t tempo, int64_t ticksPerUnit);

    bool m_metrical = true;
    // A segment's tempo lasts this many ticks: ticks per quarter, or for
    // SMPTE the ticks in 1001 or 1000 frames' worth of a second.
    int64_t m_ticksPerUnit = 1;
    std::vector<Segment> m_segments; // by tick, the first at tick 0
};

} // namespace tarnview::media
