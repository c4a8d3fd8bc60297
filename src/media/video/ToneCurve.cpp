#include "media/video/ToneCurve.h"

#include <algorithm>
#include <cmath>

namespace tarnview::media {

namespace {

// SMPTE ST 2084, for light in cd/m².
constexpr double kM1 = 2610.0 / 16384.0;
constexpr double kM2 = 2523.0 / 4096.0 * 128.0;
constexpr double kC1 = 3424.0 / 4096.0;
constexpr double kC2 = 2413.0 / 4096.0 * 32.0;
constexpr double kC3 = 2392.0 / 4096.0 * 32.0;

// How far the roll-off bends from even steps in PQ: its slope is 1 - kBend
// of the even one at reference white and 1 + kBend at the peak.
constexpr double kBend = 0.3;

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

} // namespace

ToneCurve::ToneCurve(double contentPeakNits)
    : m_knee(pqFromNits(kReferenceWhiteNits)), m_room(pqFromNits(kDisplayWhiteNits) - m_knee)
{
    if (contentPeakNits > kDisplayWhiteNits)
        m_range = pqFromNits(contentPeakNits) - m_knee;
}

double ToneCurve::displayLight(double nits) const
{
    if (nits <= kReferenceWhiteNits || m_range <= 0.0)
        return std::clamp(nits / kDisplayWhiteNits, 0.0, 1.0);
    const double place = std::min((pqFromNits(nits) - m_knee) / m_range, 1.0);
    const double bent = place * (1.0 - kBend + kBend * place);
    return std::min(nitsFromPq(m_knee + m_room * bent) / kDisplayWhiteNits, 1.0);
}

} // namespace tarnview::media
