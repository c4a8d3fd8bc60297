#include "media/video/ToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnview::media::test {
namespace {

// The 8-bit code a display light (a share of the display's white) is shown
// with, BT.1886-encoded as both surfaces encode it.
int codeOf(double light)
{
    return static_cast<int>(std::lround(255.0 * std::pow(light, 1.0 / 2.4)));
}

struct ToneCase {
    const char* name;
    double contentPeak;
    double nits;
    int lowest; // code range it must be shown at
    int highest;
};

// Graphics white reads as white (at least 0.9 of it) however high the
// grade; the grade's peak reaches the display's white; on a 4000 cd/m² grade
// 1000 cd/m² keeps far enough below it to tell apart (a CIEDE2000 of 2 needs
// 10 codes near white).
const ToneCase kToneCases[] = {
    {"graphics white, 1000 grade", 1000, 203, 230, 240},
    {"graphics white, 4000 grade", 4000, 203, 230, 240},
    {"graphics white, 10000 grade", 10000, 203, 230, 240},
    {"a grade's peak", 1000, 1000, 255, 255},
    {"a 4000 grade's peak", 4000, 4000, 255, 255},
    {"1000 on a 4000 grade", 4000, 1000, 236, 245},
    {"above a grade's peak", 1000, 4000, 255, 255},
    {"a grade no brighter than the display", 200, 200, 230, 240},
    {"shadows", 4000, 5, 50, 55},
};

TEST(ToneCurveTest, ShowsEachLightAtItsCode)
{
    for (const auto& c : kToneCases) {
        const int code = codeOf(ToneCurve(c.contentPeak).displayLight(c.nits));
        EXPECT_GE(code, c.lowest) << c.name;
        EXPECT_LE(code, c.highest) << c.name;
    }
}

// Below graphics white light is shown as SDR shows it, in proportion; above
// it every brighter light is shown brighter, up to the peak.
TEST(ToneCurveTest, KeepsLightBelowWhiteInProportionAndHighlightsInOrder)
{
    for (const double peak : {400.0, 1000.0, 4000.0, 10000.0}) {
        const ToneCurve curve(peak);
        EXPECT_NEAR(curve.displayLight(100) / curve.displayLight(50), 2.0, 1e-9) << peak;
        double last = curve.displayLight(ToneCurve::kReferenceWhiteNits);
        for (double nits = 210; nits <= peak; nits *= 1.05) {
            const double light = curve.displayLight(nits);
            EXPECT_GT(light, last) << peak << " cd/m² grade at " << nits;
            last = light;
        }
    }
}

} // namespace
} // namespace tarnview::media::test
