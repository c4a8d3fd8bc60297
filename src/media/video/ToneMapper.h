#pragma once

#include "media/video/ToneCurve.h"

#include <array>
#include <cstddef>

namespace tarnview::media {

// Brings HDR light into an SDR display's range by ToneCurve, on each
// pixel's brightest component so that hue and the ratios between the
// components stay; then the components that BT.2020's wider gamut leaves
// below zero in BT.709 are clipped. For the small excursions of real colours
// that moves them less (by CIEDE2000) than desaturating them towards grey of
// their luminance, which loses much of their chroma. Works on linear BT.709
// light in units of the display's white: kDisplayWhiteNits.
class ToneMapper {
public:
    static constexpr double kDisplayWhiteNits = ToneCurve::kDisplayWhiteNits;

    // contentPeakNits: the brightest light of the stream.
    explicit ToneMapper(double contentPeakNits);

    // Maps count pixels in place, planes of red, green and blue; afterwards
    // every component lies in 0..1.
    void apply(float* red, float* green, float* blue, std::size_t count) const;

private:
    static constexpr std::size_t kSteps = 1024;

    float gainAt(float brightest) const;

    float m_contentPeak = 1.0f;
    float m_inversePeak = 1.0f;
    // The curve as a gain over sqrt(brightest / content peak): fine steps
    // near black, where the curve leaves light alone anyway.
    std::array<float, kSteps + 1> m_gain{};
};

} // namespace tarnview::media
