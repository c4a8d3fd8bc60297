#pragma once

#include <array>
#include <cstddef>

namespace tarnview::media {

// Brings HDR light into an SDR display's range, on each pixel's brightest
// component so that hue and the ratios between the components stay; then
// colours outside BT.709 are desaturated towards their own luminance until
// they fit. Light up to HDR reference white (BT.2408's 203 cd/m2, graphics
// white) is shown as SDR shows it, just under the display's white; the
// highlights above it are compressed into the headroom left, evenly in PQ's
// perceptual scale, as BT.2390's EETF does in its roll-off, so that
// 1000 and 4000 cd/m2 stay apart. (BT.2390's own knee would dim reference
// white to a light grey on a 4000 cd/m2 grade.) Works on linear BT.709
// light in units of the display's white: kDisplayWhiteNits.
class ToneMapper {
public:
    // What the display's white stands for: reference white lands at 88 %
    // of it, 239 of 255 once BT.709-encoded.
    static constexpr double kReferenceWhiteNits = 203.0;
    static constexpr double kDisplayWhiteNits = kReferenceWhiteNits / 0.88;

    // contentPeakNits: the brightest light of the stream.
    explicit ToneMapper(double contentPeakNits);

    // Maps count pixels in place, planes of red, green and blue; afterwards
    // every component lies in 0..1. Each plane has room for count rounded up
    // to a multiple of kBlock (as AlignedPlanes' lines have); what lies
    // beyond count is written but means nothing.
    void apply(float* red, float* green, float* blue, std::size_t count) const;

    static constexpr std::size_t kBlock = 4;

private:
    static constexpr std::size_t kSteps = 1024;

    float gainAt(float brightest) const;
    static void fitIntoBt709(float* red, float* green, float* blue);

    float m_contentPeak = 1.0f;
    float m_inversePeak = 1.0f;
    // The EETF as a gain over sqrt(brightest / content peak): fine steps near
    // black, where the curve leaves light alone anyway.
    std::array<float, kSteps + 1> m_gain{};
};

} // namespace tarnview::media
