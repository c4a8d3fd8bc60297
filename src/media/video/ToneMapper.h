#pragma once

#include <array>
#include <cstddef>

namespace tarnview::media {

// Brings HDR light into an SDR display's range: the BT.2390 EETF on each
// pixel's brightest component, so that hue and the ratios between the
// components stay, then colours outside BT.709 desaturated towards their own
// luminance until they fit. Works on linear BT.709 light in units of the
// display's peak (1.0 is the display's white).
class ToneMapper {
public:
    // contentPeak: the brightest light of the stream, in units of the
    // display's peak.
    explicit ToneMapper(double contentPeak);

    // Maps count pixels in place, planes of red, green and blue; afterwards
    // every component lies in 0..1.
    void apply(float* red, float* green, float* blue, std::size_t count) const;

private:
    static constexpr std::size_t kSteps = 1024;

    float gainAt(float brightest) const;

    float m_contentPeak = 1.0f;
    // The EETF as a gain over sqrt(brightest / content peak): fine steps near
    // black, where the curve leaves light alone anyway.
    std::array<float, kSteps + 1> m_gain{};
};

} // namespace tarnview::media
