/*
 * Compresses HDR highlights through a gain table sampled from ToneCurve at construction. For each
 * pixel above the knee, apply scales all three components by the gain that gainAt interpolates,
 * then clips them. It only reads the table, so ZimgConverter's two bands share one mapper.
 */
#include "media/video/ToneMapper.h"

#include <algorithm>
#include <cmath>

namespace tarnview::media {

ToneMapper::ToneMapper(double contentPeakNits)
    : m_contentPeak(static_cast<float>(std::max(contentPeakNits / kDisplayWhiteNits, 1.0)))
{
    m_inversePeak = 1.0f / m_contentPeak;
    const ToneCurve curve(static_cast<double>(m_contentPeak) * kDisplayWhiteNits);
    m_gain[0] = 1.0f;
    for (std::size_t step = 1; step <= kSteps; ++step) {
        const double fraction = static_cast<double>(step) / kSteps;
        // Squared to undo gainAt's square root: with a peak of 4, step 512 is 0.25 * 4 = 1.0.
        const double light = fraction * fraction * m_contentPeak;
        m_gain[step] = static_cast<float>(curve.displayLight(light * kDisplayWhiteNits) / light);
    }
}

float ToneMapper::gainAt(float brightest) const
{
    // Also keeps the index below within the table. With a peak of 4 and a last gain of 0.25, 8
    // gets 0.125 and becomes 1.0.
    if (brightest >= m_contentPeak)
        return m_gain[kSteps] * m_contentPeak / brightest; // as bright as the content's peak
    const float place = std::sqrt(brightest * m_inversePeak) * kSteps;
    const auto below = static_cast<std::size_t>(place);
    const float weight = place - static_cast<float>(below);
    // Just under the peak, place can round to kSteps, hence the cap.
    return m_gain[below] + (m_gain[std::min(below + 1, kSteps)] - m_gain[below]) * weight;
}

void ToneMapper::apply(float* red, float* green, float* blue, std::size_t count) const
{
    constexpr auto kKnee = static_cast<float>(ToneCurve::kReferenceWhiteShare);
    for (std::size_t i = 0; i < count; ++i) {
        const float brightest = std::max(red[i], std::max(green[i], blue[i]));
        if (brightest > kKnee) { // a highlight; the rest stays as it is
            const float gain = gainAt(brightest);
            red[i] *= gain;
            green[i] *= gain;
            blue[i] *= gain;
        }
    }
    // A loop of its own, without branches, which the compiler vectorises.
    for (std::size_t i = 0; i < count; ++i) {
        red[i] = std::clamp(red[i], 0.0f, 1.0f);
        green[i] = std::clamp(green[i], 0.0f, 1.0f);
        blue[i] = std::clamp(blue[i], 0.0f, 1.0f);
    }
}

} // namespace tarnview::media
