// The volume as the output applies it: measured on the samples a device
// takes, one period after another from a ring filled ahead.

#include "media/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnview::media {
namespace {

// Hands out what a device would be given, on the test's call.
class TakingOutput final : public AudioOutput {
public:
    TakingOutput(AudioRing& ring, PlaybackClock& clock) : AudioOutput(ring, clock) {}
    void start() override {}
    void pause() override {}
    std::vector<float> take(std::size_t frames)
    {
        std::vector<float> samples(frames * static_cast<std::size_t>(m_ring.channels()));
        render(samples.data(), frames, std::chrono::microseconds{0});
        return samples;
    }
};

TEST(AudioOutputTest, VolumeScalesEveryPeriodTakenAfterTheChange)
{
    struct Case {
        Volume volume;
        float factor; // on the amplitude
    };
    const Case kCases[] = {
        {{100, false}, 1.0f}, {{50, false}, 0.125f}, {{10, false}, 0.001f},
        {{0, false}, 0.0f},   {{80, true}, 0.0f},    {{100, true}, 0.0f},
        {{180, false}, 1.0f}, {{-20, false}, 0.0f},  {{100, false}, 1.0f},
    };
    constexpr std::size_t kPeriod = 480;
    constexpr float kLevel = 0.5f;
    // Every period the cases take is in the ring before the first change:
    // a change must not wait for the sound queued at the old volume.
    AudioRing ring(2, 48'000, kPeriod * std::size(kCases));
    PlaybackClock clock;
    const std::vector<float> level(kPeriod * std::size(kCases) * 2, kLevel);
    ASSERT_EQ(ring.write(level.data(), kPeriod * std::size(kCases), {}),
              kPeriod * std::size(kCases));
    TakingOutput output(ring, clock);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.volume.percent << " %" << (c.volume.muted ? ", muted" : ""));
        output.setVolume(c.volume);
        const std::vector<float> taken = output.take(kPeriod);
        for (float sample : taken)
            ASSERT_NEAR(sample, kLevel * c.factor, 1e-6f);
    }
}

} // namespace
} // namespace tarnview::media
