#include "media/sequencer/TempoMap.h"

#include <algorithm>
#include <limits>

namespace tarnview::media {

TempoMap TempoMap::metrical(int ticksPerQuarter)
{
    return TempoMap(kDefaultTempo, ticksPerQuarter);
}

TempoMap TempoMap::smpte(int framesPerSecond, int ticksPerFrame)
{
    // 29 stands for 30 drop-frame, which runs at 30000/1001 frames a second:
    // 1001 seconds hold 30000 frames. Otherwise one second holds fps frames.
    TempoMap map = framesPerSecond == 29
                       ? TempoMap(1'001'000'000, int64_t{30'000} * ticksPerFrame)
                       : TempoMap(1'000'000, int64_t{framesPerSecond} * ticksPerFrame);
    map.m_metrical = false;
    return map;
}

void TempoMap::changeTempo(int64_t tick, int64_t microsecondsPerQuarter)
{
    if (!m_metrical)
        return;
    const Segment& last = m_segments.back();
    if (tick == last.tick) {
        m_segments.back().tempo = microsecondsPerQuarter;
        return;
    }
    const Microseconds time = timeOf(tick);
    m_segments.push_back({tick, time, microsecondsPerQuarter});
}

TempoMap::Microseconds TempoMap::timeOf(int64_t tick) const
{
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                        [](int64_t t, const Segment& s) { return t < s.tick; });
    const Segment& segment = *std::prev(after);
    const Microseconds offset = span(tick - segment.tick, segment.tempo, m_ticksPerUnit);
    if (offset == kNever || segment.time == kNever ||
        offset.count() > kNever.count() - segment.time.count())
        return kNever;
    return segment.time + offset;
}

// |ticks| * |tempo| / |ticksPerUnit| microseconds without overflowing on the
// way: whole units and the remainder apart.
TempoMap::Microseconds TempoMap::span(int64_t ticks, int64_t tempo, int64_t ticksPerUnit)
{
    const int64_t units = ticks / ticksPerUnit;
    const int64_t rest = ticks % ticksPerUnit;
    int64_t whole = 0;
    if (__builtin_mul_overflow(units, tempo, &whole))
        return kNever;
    // rest < 2^32 and tempo < 2^31 for every valid division and tempo.
    const int64_t part = rest * tempo / ticksPerUnit;
    if (whole > std::numeric_limits<int64_t>::max() - part)
        return kNever;
    return Microseconds{whole + part};
}

} // namespace tarnview::media
