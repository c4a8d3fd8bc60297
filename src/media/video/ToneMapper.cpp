#include "media/video/ToneMapper.h"

#include <algorithm>
#include <cmath>

namespace tarnview::media {

namespace {

// SMPTE ST 2084, for light in cd/m2.
constexpr double kM1 = 2610.0 / 16384.0;
constexpr double kM2 = 2523.0 / 4096.0 * 128.0;
constexpr double kC1 = 3424.0 / 4096.0;
constexpr double kC2 = 2413.0 / 4096.0 * 32.0;
constexpr double kC3 = 2392.0 / 4096.0 * 32.0;

double pqFromNits(double nits)
{
    const double y = std::pow(std::max(nits, 0.0) / 10000.0, kM1);
    return std::pow((kC1 + kC2 * y) / (1.0 + kC3 * y), kM2);
}

double nitsFromPq(double pq)
{
    const double p = std::pow(std::clamp(pq, 0.0, 1.0), 1.0 / kM2);
    return std::pow(std::max(p - kC1, 0.0) / (kC2 - kC3 * p), 1.0 / kM1) * 10000.0;
}

// Light in units of the display's white, mapped.
double mapped(double light, double contentPeakNits)
{
    const double nits = light * ToneMapper::kDisplayWhiteNits;
    if (nits <= ToneMapper::kReferenceWhiteNits)
        return light;
    const double knee = pqFromNits(ToneMapper::kReferenceWhiteNits);
    const double room = pqFromNits(ToneMapper::kDisplayWhiteNits) - knee;
    const double range = pqFromNits(contentPeakNits) - knee;
    const double slope = std::min(1.0, room / range);
    return std::min(
        nitsFromPq(knee + (pqFromNits(nits) - knee) * slope) / ToneMapper::kDisplayWhiteNits, 1.0);
}

} // namespace

ToneMapper::ToneMapper(double contentPeakNits)
    : m_contentPeak(static_cast<float>(std::max(contentPeakNits / kDisplayWhiteNits, 1.0)))
{
    const double peakNits = static_cast<double>(m_contentPeak) * kDisplayWhiteNits;
    m_gain[0] = 1.0f;
    for (std::size_t step = 1; step <= kSteps; ++step) {
        const double fraction = static_cast<double>(step) / kSteps;
        const double light = fraction * fraction * m_contentPeak;
        m_gain[step] = static_cast<float>(mapped(light, peakNits) / light);
    }
}

float ToneMapper::gainAt(float brightest) const
{
    if (brightest >= m_contentPeak)
        return m_gain[kSteps] * m_contentPeak / brightest; // as bright as the content's peak
    const float place = std::sqrt(brightest / m_contentPeak) * kSteps;
    const auto below = static_cast<std::size_t>(place);
    const float weight = place - static_cast<float>(below);
    return m_gain[below] + (m_gain[std::min(below + 1, kSteps)] - m_gain[below]) * weight;
}

void ToneMapper::apply(float* red, float* green, float* blue, std::size_t count) const
{
    // BT.709's luminance weights: the light a desaturated colour keeps.
    constexpr float kRed = 0.2126f;
    constexpr float kGreen = 0.7152f;
    constexpr float kBlue = 0.0722f;
    for (std::size_t i = 0; i < count; ++i) {
        float r = red[i];
        float g = green[i];
        float b = blue[i];
        const float brightest = std::max({r, g, b});
        if (brightest > 0.0f) {
            const float gain = gainAt(brightest);
            r *= gain;
            g *= gain;
            b *= gain;
        }
        const float darkest = std::min({r, g, b});
        if (darkest < 0.0f) {
            // Outside BT.709: towards grey of the same luminance, just far
            // enough that no component is negative.
            const float luminance = std::clamp(kRed * r + kGreen * g + kBlue * b, 0.0f, 1.0f);
            const float keep = luminance / (luminance - darkest);
            r = luminance + (r - luminance) * keep;
            g = luminance + (g - luminance) * keep;
            b = luminance + (b - luminance) * keep;
        }
        red[i] = std::clamp(r, 0.0f, 1.0f);
        green[i] = std::clamp(g, 0.0f, 1.0f);
        blue[i] = std::clamp(b, 0.0f, 1.0f);
    }
}

} // namespace tarnview::media
