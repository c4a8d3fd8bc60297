#pragma once

#include <cmath>

namespace tarnview::media::test {

// The PQ signal (SMPTE ST 2084's inverse EOTF, 0..1) of a luminance in cd/m².
inline double pqSignal(double nits)
{
    const double m1 = 2610.0 / 16384.0;
    const double m2 = 2523.0 / 4096.0 * 128.0;
    const double c1 = 3424.0 / 4096.0;
    const double c2 = 2413.0 / 4096.0 * 32.0;
    const double c3 = 2392.0 / 4096.0 * 32.0;
    const double y = std::pow(nits / 10000.0, m1);
    return std::pow((c1 + c2 * y) / (1.0 + c3 * y), m2);
}

} // namespace tarnview::media::test
