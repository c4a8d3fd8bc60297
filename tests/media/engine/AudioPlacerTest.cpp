/*
 * Checks how AudioPlacer turns timed chunks of decoded sound into one unbroken row of samples in
 * an AudioRing. Each chunk repeats a single value, so runs() can drain the ring afterwards and
 * tell from the run lengths what was kept, dropped or filled with silence, which reads as 0. One
 * test walks a table of start times, gaps, overlaps and speeds; the other places a chunk that the
 * ring cannot take at once, again and again between reads.
 */
#include "media/engine/AudioPlacer.h"

#include <gtest/gtest.h>

#include <utility>

namespace tarnview::media {
namespace {

using namespace std::chrono_literals;

// Mono at 1 kHz: a frame is a millisecond.
constexpr int kRate = 1000;

AudioDecoder::Chunk chunk(std::chrono::milliseconds time, int frames, float value)
{
    return {std::vector<float>(static_cast<std::size_t>(frames), value), time};
}

// The ring's content as runs of equal samples: (value, frames).
std::vector<std::pair<float, int>> runs(AudioRing& ring, Microseconds expectedFront)
{
    // Larger than either ring used here (5000 and 300 frames), so one read empties the ring; the
    // full-ring test needs this to make room.
    std::vector<float> samples(10'000);
    const auto read = ring.read(samples.data(), samples.size());
    EXPECT_EQ(read.time, expectedFront);
    std::vector<std::pair<float, int>> result;
    for (std::size_t i = 0; i < read.frames; ++i) {
        // Neighbouring chunks need different values: equal ones would melt into one run and hide
        // the seam.
        if (result.empty() || result.back().first != samples[i])
            result.emplace_back(samples[i], 0);
        ++result.back().second;
    }
    return result;
}

struct PlaceCase {
    const char* name;
    std::chrono::milliseconds start;
    std::vector<AudioDecoder::Chunk> chunks;
    std::vector<std::pair<float, int>> expected;
    double speed = 1.0;     // of the sound in the ring: at 2 a frame stands for 2 ms
    bool continues = false; // |start| is where sound in the ring ends
};

TEST(AudioPlacerTest, PutsSoundWhereItsTimeSays)
{
    // Small differences from the end of the sound count as rounding: 105 ms against an end of 100
    // adds no silence, and 196 against 200 drops nothing. Right after restartAt the place is exact
    // instead: 205 ms against 200 puts in 5 frames of silence, and a chunk from 192 ms loses its
    // first 8 frames. At speed 2 a distance in media time halves in frames, so a chunk at 400 ms
    // after an end of 200 follows 100 frames of silence.
    const PlaceCase cases[] = {
        {"continuous", 0ms, {chunk(0ms, 100, 1), chunk(100ms, 100, 2)}, {{1, 100}, {2, 100}}},
        {"late start: silence first", 0ms, {chunk(500ms, 100, 1)}, {{0, 500}, {1, 100}}},
        {"a gap: silence in it",
         0ms,
         {chunk(0ms, 100, 1), chunk(1300ms, 100, 2)},
         {{1, 100}, {0, 1200}, {2, 100}}},
        {"an overlap: dropped",
         0ms,
         {chunk(0ms, 100, 1), chunk(50ms, 100, 2)},
         {{1, 100}, {2, 50}}},
        {"rounded times: continued",
         0ms,
         {chunk(0ms, 100, 1), chunk(105ms, 100, 2), chunk(196ms, 100, 3)},
         {{1, 100}, {2, 100}, {3, 100}}},
        {"before the start: dropped",
         200ms,
         {chunk(0ms, 100, 1), chunk(150ms, 100, 2), chunk(250ms, 10, 3)},
         {{2, 50}, {3, 10}}},
        {"restarted inside a chunk: exactly there",
         200ms,
         {chunk(192ms, 100, 1), chunk(292ms, 10, 2)},
         {{1, 92}, {2, 10}}},
        {"restarted just before a chunk: silence first",
         200ms,
         {chunk(205ms, 10, 1)},
         {{0, 5}, {1, 10}}},
        {"continuing the ring's sound: rounded times join it",
         200ms,
         {chunk(195ms, 10, 1)},
         {{1, 10}},
         1.0,
         true},
        {"stretched: continuous",
         0ms,
         {chunk(0ms, 100, 1), chunk(200ms, 100, 2)},
         {{1, 100}, {2, 100}},
         2.0},
        {"stretched: a gap",
         0ms,
         {chunk(0ms, 100, 1), chunk(400ms, 50, 2)},
         {{1, 100}, {0, 100}, {2, 50}},
         2.0},
        {"stretched: an overlap",
         0ms,
         {chunk(0ms, 100, 1), chunk(100ms, 100, 2)},
         {{1, 100}, {2, 50}},
         2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRing ring(1, kRate, 5000);
        ring.setSpeed(c.speed);
        AudioPlacer placer(ring);
        // Continuing keeps all 10 frames of a chunk timed 195 ms at 200, where a restart would cut
        // the first 5.
        if (c.continues)
            placer.continueAt(c.start);
        else
            placer.restartAt(c.start);
        for (auto piece : c.chunks)
            EXPECT_TRUE(placer.place(piece));
        EXPECT_EQ(runs(ring, c.start), c.expected);
    }
}

TEST(AudioPlacerTest, GoesOnWhereItStoppedWhenTheRingIsFull)
{
    AudioRing ring(1, kRate, 300);
    AudioPlacer placer(ring);
    placer.restartAt(0ms);
    auto first = chunk(0ms, 100, 1);
    // Due 400 ms after the first chunk ends: 400 frames of silence and 200 of sound must pass
    // through a ring of 300 that already holds 100.
    auto second = chunk(500ms, 200, 2);
    EXPECT_TRUE(placer.place(first));
    EXPECT_FALSE(placer.place(second)); // 200 frames of silence fit
    EXPECT_EQ(runs(ring, 0ms), (std::vector<std::pair<float, int>>{{1, 100}, {0, 200}}));
    // False means part of the chunk still waits, so the same chunk is given again once the ring
    // has been read.
    EXPECT_FALSE(placer.place(second)); // the rest of the silence, 100 frames of sound
    EXPECT_EQ(runs(ring, 300ms), (std::vector<std::pair<float, int>>{{0, 200}, {2, 100}}));
    EXPECT_TRUE(placer.place(second));
    EXPECT_EQ(runs(ring, 600ms), (std::vector<std::pair<float, int>>{{2, 100}}));
    EXPECT_EQ(placer.end(), 700ms);
}

} // namespace
} // namespace tarnview::media
