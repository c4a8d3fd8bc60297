#include "media/audio/TimeStretcher.h"

#include "TonePitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarnview::media::test {
namespace {

constexpr int kRate = 48000;

// Two seconds of a 440 Hz tone in stereo, fed in pieces as decoded sound comes.
std::vector<float> stretchedTone(TimeStretcher& stretcher)
{
    constexpr std::size_t kFrames = 2 * kRate;
    constexpr std::size_t kPiece = 1000;
    std::vector<float> tone(kFrames * 2);
    for (std::size_t i = 0; i < kFrames; ++i)
        tone[2 * i] = tone[2 * i + 1] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
    std::vector<float> out;
    for (std::size_t at = 0; at < kFrames; at += kPiece)
        stretcher.process(tone.data() + 2 * at, kPiece, out);
    stretcher.finish(out);
    return out;
}

std::vector<float> leftOf(const std::vector<float>& stereo)
{
    std::vector<float> left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// Every speed of the range, those below a half through a chain of filters.
TEST(TimeStretcherTest, ChangesTheLengthByTheSpeedAndKeepsThePitch)
{
    for (const double speed : {0.25, 0.4, 0.5, 1.5, 2.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << speed << "x");
        TimeStretcher stretcher(2, kRate, speed);
        const auto out = stretchedTone(stretcher);
        const double expected = 2.0 * kRate / speed;
        // The last window, flushed at the end, may add up to 10 ms.
        EXPECT_NEAR(static_cast<double>(out.size() / 2), expected, 0.01 * expected + 480);
        EXPECT_NEAR(tonePitch(leftOf(out), kRate), 440.0, 5.0);
    }
}

// After a reset the sound starts afresh: the same input gives the same output.
TEST(TimeStretcherTest, StartsAfreshAfterAReset)
{
    TimeStretcher stretcher(2, kRate, 1.5);
    const auto first = stretchedTone(stretcher);
    stretcher.reset();
    std::vector<float> half;
    const std::vector<float> silence(2 * 4800, 0.0f);
    stretcher.process(silence.data(), 4800, half); // left unfinished
    stretcher.reset();
    EXPECT_EQ(stretchedTone(stretcher), first);
}

} // namespace
} // namespace tarnview::media::test
