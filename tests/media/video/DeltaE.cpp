/*
 * Measures how different two sRGB colours look. Each colour is linearised, turned into XYZ
 * relative to the D65 white and then into Lab; the Lab overload does the CIEDE2000 arithmetic, and
 * the QColor overload only feeds it. Hues are held in degrees and go back to radians just for the
 * trigonometric calls. Nothing is kept between calls.
 */
#include "DeltaE.h"

#include <cmath>
#include <numbers>

namespace tarnview::media::test {

namespace {

double linearFromSrgb(double value)
{
    // The linear piece also takes any negative input, so the power never sees a negative base.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degreesValue)
{
    return degreesValue * std::numbers::pi / 180.0;
}

} // namespace

Lab labOfSrgb(double red, double green, double blue)
{
    const double r = linearFromSrgb(red);
    const double g = linearFromSrgb(green);
    const double b = linearFromSrgb(blue);
    // sRGB to XYZ, then relative to D65's white.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) {
        // The two pieces meet here: at 216/24389 the cube root is 6/29, and (8 + 16) / 116 is the
        // same.
        constexpr double kEpsilon = 216.0 / 24389.0;
        constexpr double kKappa = 24389.0 / 27.0;
        return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double deltaE2000(QColor first, QColor second)
{
    return deltaE2000(labOfSrgb(first.redF(), first.greenF(), first.blueF()),
                      labOfSrgb(second.redF(), second.greenF(), second.blueF()));
}

// Sharma, Wu and Dalal's statement of the formula (2005), step by step.
double deltaE2000(const Lab& first, const Lab& second)
{
    const double c1 = std::hypot(first.a, first.b);
    const double c2 = std::hypot(second.a, second.b);
    const double meanC = (c1 + c2) / 2.0;
    const double meanC7 = std::pow(meanC, 7.0);
    // Near grey g approaches 0.5 and stretches a by half; at high chroma it falls towards 0. The
    // 25^7 term keeps the division defined when both colours are grey.
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1p = std::hypot(a1, first.b);
    const double c2p = std::hypot(a2, second.b);
    const auto hue = [](double b, double a) {
        // A grey has no hue; 0 lets the sums below pass over it.
        if (a == 0.0 && b == 0.0)
            return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(first.b, a1);
    const double h2 = hue(second.b, a2);

    const double deltaL = second.lightness - first.lightness;
    const double deltaC = c2p - c1p;
    double deltaHue = 0.0;
    if (c1p * c2p != 0.0) {
        // Takes the short way round the circle: from 350 to 10 degrees gives -340, which becomes
        // 20.
        deltaHue = h2 - h1;
        if (deltaHue > 180.0)
            deltaHue -= 360.0;
        else if (deltaHue < -180.0)
            deltaHue += 360.0;
    }
    const double deltaH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(deltaHue / 2.0));

    const double meanL = (first.lightness + second.lightness) / 2.0;
    const double meanCp = (c1p + c2p) / 2.0;
    // If either colour is grey its hue is 0, so the plain sum is the other's hue. Otherwise 350
    // and 10 average to 0, not 180.
    double meanH = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::abs(h1 - h2) <= 180.0)
            meanH = (h1 + h2) / 2.0;
        else if (h1 + h2 < 360.0)
            meanH = (h1 + h2 + 360.0) / 2.0;
        else
            meanH = (h1 + h2 - 360.0) / 2.0;
    }
    const double t =
        1.0 - 0.17 * std::cos(radians(meanH - 30.0)) + 0.24 * std::cos(radians(2.0 * meanH)) +
        0.32 * std::cos(radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(radians(4.0 * meanH - 63.0));
    const double deltaTheta = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2.0));
    const double meanCp7 = std::pow(meanCp, 7.0);
    const double rc = 2.0 * std::sqrt(meanCp7 / (meanCp7 + std::pow(25.0, 7.0)));
    const double meanL50 = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * meanL50 / std::sqrt(20.0 + meanL50);
    const double sc = 1.0 + 0.045 * meanCp;
    const double sh = 1.0 + 0.015 * meanCp * t;
    // Couples chroma and hue differences, chiefly for blues around 275 degrees, so c and h must
    // keep their signs.
    const double rt = -std::sin(radians(2.0 * deltaTheta)) * rc;
    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

} // namespace tarnview::media::test
