#include "media/video/ToneMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    m_inversePeak = 1.0f / m_contentPeak;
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
    const float place = std::sqrt(brightest * m_inversePeak) * kSteps;
    const auto below = static_cast<std::size_t>(place);
    const float weight = place - static_cast<float>(below);
    return m_gain[below] + (m_gain[std::min(below + 1, kSteps)] - m_gain[below]) * weight;
}

void ToneMapper::apply(float* red, float* green, float* blue, std::size_t count) const
{
    constexpr auto kKnee = static_cast<float>(kReferenceWhiteNits / kDisplayWhiteNits);
    for (std::size_t i = 0; i < count; ++i) {
        const float brightest = std::max(red[i], std::max(green[i], blue[i]));
        if (brightest > kKnee) { // a highlight; the rest stays as it is
            const float gain = gainAt(brightest);
            red[i] *= gain;
            green[i] *= gain;
            blue[i] *= gain;
        }
    }
    // Four at a time, without branches.
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    for (std::size_t block = 0; block < blocks; ++block)
        fitIntoBt709(red + block * kBlock, green + block * kBlock, blue + block * kBlock);
}

namespace {

// kBlock floats as one value: GCC and Clang turn the operators on it into
// the vector instructions every x86-64 has (SSE2).
using Lanes = float __attribute__((vector_size(ToneMapper::kBlock * sizeof(float))));

Lanes load(const float* from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void store(float* to, Lanes lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

Lanes lowest(Lanes a, Lanes b)
{
    return a < b ? a : b;
}

Lanes unit(Lanes value)
{
    const Lanes zero = value - value;
    const Lanes one = zero + 1.0f;
    return lowest(value > zero ? value : zero, one);
}

} // namespace

// Outside BT.709 (a component below zero): towards grey of the same
// luminance, just far enough that none is; then nothing above the peak.
void ToneMapper::fitIntoBt709(float* red, float* green, float* blue)
{
    // BT.709's luminance weights: the light a desaturated colour keeps.
    constexpr float kRed = 0.2126f;
    constexpr float kGreen = 0.7152f;
    constexpr float kBlue = 0.0722f;
    const Lanes r = load(red);
    const Lanes g = load(green);
    const Lanes b = load(blue);
    const Lanes darkest = lowest(r, lowest(g, b));
    const Lanes luminance = unit(kRed * r + kGreen * g + kBlue * b);
    const Lanes room = luminance - darkest;
    const Lanes tiny = room - room + 1e-6f;
    const Lanes desaturation = luminance / (room > tiny ? room : tiny);
    const Lanes keep = darkest < 0.0f ? desaturation : darkest - darkest + 1.0f;
    store(red, unit(luminance + (r - luminance) * keep));
    store(green, unit(luminance + (g - luminance) * keep));
    store(blue, unit(luminance + (b - luminance) * keep));
}

} // namespace tarnview::media
